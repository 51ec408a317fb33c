#pragma once

#include <QPointer>
#include <QWidget>

namespace tamlo {

class CompactFocusScore;
class FocusScoreService;

// Yesterday's score as the score service publishes it, at gauge size 70. The view
// follows the service; it neither owns it nor asks it to compute.
class FocusScoreView : public QWidget
{
    Q_OBJECT
public:
    explicit FocusScoreView(FocusScoreService *service, QWidget *parent = nullptr);

    static constexpr double kGaugeSize = 70;

    CompactFocusScore *compactScore() const { return m_compact; }

private:
    void follow();

    QPointer<FocusScoreService> m_service;
    CompactFocusScore *m_compact;
};

} // namespace tamlo
