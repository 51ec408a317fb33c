#include "ui/friends/RowDivider.h"

#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

RowDivider::RowDivider(QWidget *parent)
    : QWidget(parent)
{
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
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void addRow(QVBoxLayout *layout, QWidget *row)
{
    layout->addWidget(row);
    row->show();
}

} // namespace tamlo
