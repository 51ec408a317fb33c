#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace tamlo {

class SymbolIcon;

// What a section shows without data: its symbol pulsing softly on a dark disc over a
// title and a line of text, centred with 60 points above and below.
class SectionEmptyState : public QWidget
{
    Q_OBJECT
public:
    SectionEmptyState(const QString &symbol, const QString &title, const QString &message, QWidget *parent = nullptr);

    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SymbolIcon *m_symbol;
    // Runs only while the state is on screen.
    QVariantAnimation m_pulse;
};

} // namespace tamlo
