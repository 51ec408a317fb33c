#pragma once

#include <QColor>
#include <QLineEdit>

namespace tamlo {

// A one-line text field in the views' colours: plain text on an optional rounded
// fill, the placeholder in the muted text colour. Its accessible name is the
// placeholder unless one is set.
class TextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextField(const QString &placeholder, const QFont &font, QWidget *parent = nullptr);

    // A rounded rectangle behind the text; an invalid colour draws none.
    void setFill(const QColor &fill, double cornerRadius);
    // Room between the fill's edge and the text.
    void setPadding(int horizontal, int vertical);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    double m_cornerRadius = 0;
};

} // namespace tamlo
