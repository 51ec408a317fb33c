#pragma once

#include <QColor>
#include <QWidget>

namespace tamlo {

class TextLabel;

// One count of the title block: a coloured symbol, the number and its label on a
// rounded surface. Screen readers read "Friends: 5".
class CountPill : public QWidget
{
    Q_OBJECT
public:
    CountPill(const QString &symbol, const QColor &symbolColor, const QString &label, QWidget *parent = nullptr);

    void setValue(int value);
    QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    TextLabel *m_value;
};

} // namespace tamlo
