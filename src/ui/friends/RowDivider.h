#pragma once

#include <QWidget>

class QColor;
class QHBoxLayout;
class QVBoxLayout;

namespace tamlo {

// The hairline under every row of a list but the last.
class RowDivider : public QWidget
{
public:
    explicit RowDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Deletes every widget and spacing of a list's layout.
void clearRows(QVBoxLayout *layout);
// Adds a row to a list and shows it at once, also in a list already on screen.
void addRow(QVBoxLayout *layout, QWidget *row);

// The header of a side card: a small symbol, the title in 11-point medium muted text,
// and the trailing widget (a count, a button) at the right.
QHBoxLayout *cardHeader(const QString &symbol, const QColor &symbolColor, const QString &title, QWidget *trailing,
                        QWidget *owner);

} // namespace tamlo
