/*
 * Draws the one-pixel hairline between list rows, and holds the small helpers the friends lists
 * share to empty a list, add to it, and head a side card.
 */
#include "ui/friends/RowDivider.h"

#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>

#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

RowDivider::RowDivider(QWidget *parent)
    : QWidget(parent)
{
    // One pixel high and expanding in width, so any vertical layout stretches it across the row.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Faint: it separates the rows without boxing them in.
    painter.fillRect(rect(), withOpacity(Theme::divider(), 0.6));
}

void clearRows(QVBoxLayout *layout)
{
    // Taking item 0 until none is left empties the layout. Each row's widget is deleted with its
    // item; a spacing has no widget, so only its item goes.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void addRow(QVBoxLayout *layout, QWidget *row)
{
    layout->addWidget(row);
    // A widget added to a layout that is already on screen stays hidden until shown.
    row->show();
}

QHBoxLayout *cardHeader(const QString &symbol, const QColor &symbolColor, const QString &title, QWidget *trailing,
                        QWidget *owner)
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new SymbolIcon(symbol, 10, symbolColor, owner), 0, Qt::AlignVCenter);
    header->addWidget(new TextLabel(title, systemFont(11, FontWeight::medium), Theme::textMuted(), owner), 0,
                      Qt::AlignVCenter);
    // The stretch pushes the trailing widget to the right edge.
    header->addStretch(1);
    header->addWidget(trailing, 0, Qt::AlignVCenter);
    return header;
}

} // namespace tamlo
