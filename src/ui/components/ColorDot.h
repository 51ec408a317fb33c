#pragma once

#include <QColor>
#include <QWidget>

namespace tamlo {

// A filled circle of one colour at a fixed size: status and category dots.
class ColorDot : public QWidget
{
    Q_OBJECT
public:
    ColorDot(double side, QColor color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace tamlo
