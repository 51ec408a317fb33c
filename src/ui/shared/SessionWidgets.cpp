/*
 * Small widgets and helpers that the session cards and their pages share. RowButton paints only a
 * focus ring, and FoldHeader builds on it with a title and a chevron. FlowRow wraps its children
 * onto new lines from the width it was last given and reports the height back to its layout.
 * QueuedRefresh merges a burst of requests into one queued call of a view's refresh. The free
 * functions skip unchanged label texts, paint rounded backgrounds and build one-pixel dividers.
 */
#include "ui/shared/SessionWidgets.h"

#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tamlo {

RowButton::RowButton(QWidget *parent)
    : PlainButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void RowButton::paintEvent(QPaintEvent *)
{
    // Only keyboard focus draws anything; the children paint the label, so without focus this
    // paints nothing at all.
    if (!showsFocusRing())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(painter, QRectF(rect()), m_ringRadius);
}

FoldHeader::FoldHeader(const QString &title, const Look &look, QWidget *parent)
    : RowButton(parent)
    , m_look(look)
    , m_title(new TextLabel(title, look.titleFont, look.titleColor, this))
    , m_chevron(new SymbolIcon(look.openSymbol, look.symbolSize, look.symbolColor, this))
{
    // The accessible expanded state is set once here and again by setExpanded(true) below, after
    // the chevron and title exist.
    setExpandedState(this, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // The label already holds the title; this call also gives the button the title as its
    // accessible name.
    setTitle(title);
    setExpanded(true);
}

void FoldHeader::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // Only the chevron's symbol changes; the layout and the title stay as they are.
    m_chevron->setSymbol(expanded ? m_look.openSymbol : m_look.closedSymbol);
    setExpandedState(this, expanded);
}

QString FoldHeader::title() const
{
    return m_title->text();
}

void FoldHeader::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(title);
}

FlowRow::FlowRow(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacing)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FlowRow::addWidget(QWidget *widget)
{
    // Reparenting is needed because there is no layout; arrange() positions each child itself.
    widget->setParent(this);
    m_items << widget;
    updateGeometry();
}

// Measuring and placing share one pass, so sizeHint() and resizeEvent() cannot disagree about the
// height.
int FlowRow::arrange(int width, bool place) const
{
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (QWidget *item : m_items) {
        const QSize size = item->sizeHint();
        // The x > 0 test keeps the first item of a line from wrapping onto an empty line; an item
        // wider than the row is clipped to the width instead. With width 100, spacing 8 and two
        // 60×20 items, the second wraps to y = 28, and the height is 48.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(x, y, std::min(size.width(), width), size.height());
        x += size.width() + m_spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight;
}

// The height follows the width the row was given last (one line until it has one);
// the box layouts around it know no height-for-width, which the pager does not take.
QSize FlowRow::sizeHint() const
{
    int width = 0;
    for (QWidget *item : m_items)
        width += item->sizeHint().width() + (width > 0 ? m_spacing : 0);
    return {width, arrange(testAttribute(Qt::WA_Resized) ? this->width() : width, false)};
}

QSize FlowRow::minimumSizeHint() const
{
    int width = 0;
    for (QWidget *item : m_items)
        width = std::max(width, item->sizeHint().width());
    // The minimum width is the widest single item, so each item can still get a line of its own.
    return {width, sizeHint().height()};
}

void FlowRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int height = arrange(width(), true);
    // Only a changed height asks the parent layout again, which re-reads sizeHint() for the new
    // width.
    if (height != this->height())
        updateGeometry();
}

void setTextIfChanged(TextLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

QueuedRefresh::QueuedRefresh(QWidget *view, std::function<void()> refresh)
    : QObject(view)
    , m_view(view)
    , m_refresh(std::move(refresh))
{}

void QueuedRefresh::request()
{
    // A hidden view is never refreshed; it must refresh itself when it is shown.
    if (m_pending || !m_view->isVisible())
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &QueuedRefresh::run, Qt::QueuedConnection);
}

void QueuedRefresh::run()
{
    // The flag is cleared before the refresh, so a request made during the refresh queues another
    // run.
    m_pending = false;
    m_refresh();
}

// QPainter on a widget only works inside its paintEvent, so this must be called from there.
void paintRoundedFill(QWidget *widget, double radius, const QColor &fill)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()), radius, radius);
    painter.fillPath(shape, fill);
}

QWidget *makeDivider(int inset, const QColor &color, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(inset, 0, inset, 0);
    auto *line = new QWidget(box);
    line->setFixedHeight(1);
    // With auto-fill, the widget paints its palette's Window colour, so the line shows the colour
    // without its own paintEvent.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    row->addWidget(line);
    return box;
}

} // namespace tamlo

#include "moc_SessionWidgets.cpp"
