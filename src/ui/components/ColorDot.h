#pragma once

#include <QColor>
#include <QWidget>

namespace tamlo {

// A filled circle, 6 by 6 unless sized otherwise (level, category and status dots).
// Screen readers hear its accessible name.
class ColorDot : public QWidget
{
    Q_OBJECT
public:
    explicit ColorDot(const QColor &color, int diameter = 6, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace tamlo
