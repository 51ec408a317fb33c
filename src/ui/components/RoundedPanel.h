#pragma once

#include <QColor>
#include <QWidget>

namespace tamlo {

// A rounded surface behind its children (tracks, panels, the cells of a grid),
// optionally outlined on its inner edge.
class RoundedPanel : public QWidget
{
    Q_OBJECT
public:
    RoundedPanel(double cornerRadius, const QColor &fill, QWidget *parent = nullptr);

    void setStroke(const QColor &color, double width = 1);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    QColor m_fill;
    QColor m_stroke;
    double m_strokeWidth = 0;
};

} // namespace tamlo
