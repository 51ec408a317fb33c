#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace tamlo {

// The indeterminate circular progress indicator: twelve fading spokes turning.
class ActivitySpinner : public QWidget
{
    Q_OBJECT
public:
    // The side of the spinner at the desktop's control sizes.
    enum class ControlSize { mini, small, regular };
    static int side(ControlSize size);

    explicit ActivitySpinner(ControlSize size = ControlSize::small, QColor tint = QColor(), QWidget *parent = nullptr);

    // No tint draws in the secondary label colour.
    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ControlSize m_size;
    QColor m_tint;
    QVariantAnimation m_turn;
    int m_step = 0;
};

} // namespace tamlo
