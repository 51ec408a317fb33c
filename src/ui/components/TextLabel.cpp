#include "ui/components/TextLabel.h"

#include "ui/components/AccessibleState.h"

#include "ui/components/Typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace tamlo {

namespace {

// A ticking label as screen readers see it: named by the text it shows now.
class TickingLabelAccessible final : public QAccessibleWidget
{
public:
    explicit TickingLabelAccessible(TextLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const TextLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *tickingLabelAccessible(const QString &, QObject *object)
{
    auto *label = qobject_cast<TextLabel *>(object);
    return label && label->isTicking() ? new TickingLabelAccessible(label) : nullptr;
}

} // namespace

TextLabel::TextLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Its own colour also inside a button, whose text role children would inherit.
    setForegroundRole(QPalette::WindowText);
    setFont(font);
    if (color.isValid())
        setColor(color);
    setText(text);
}

void TextLabel::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TextLabel::setTicking(const QString &purpose)
{
    installAccessibleFactory<tickingLabelAccessible>();
    // Set before the name: the name's own event makes the interface, which must be
    // the ticking one. A label with an accessible name of its own sends no event
    // when its text changes.
    m_ticking = true;
    setAccessibleName(purpose);
    setAccessibleDescription(purpose);
}

QColor TextLabel::color() const
{
    return palette().color(QPalette::WindowText);
}

void TextLabel::setWrappedCentered()
{
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void TextLabel::setElided(bool elided)
{
    m_elided = elided;
    if (elided)
        setWordWrap(false);
    updateGeometry();
    update();
}

QString TextLabel::shownText() const
{
    if (!m_elided)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize TextLabel::minimumSizeHint() const
{
    if (!m_elided)
        return QLabel::minimumSizeHint();
    // Room for the ellipsis alone; the preferred size stays the whole text's.
    const QSize whole = QLabel::minimumSizeHint();
    return {std::min(whole.width(), fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2), whole.height()};
}

void TextLabel::paintEvent(QPaintEvent *event)
{
    if (!m_elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

QFont captionFont(QFont font)
{
    font.setCapitalization(QFont::AllUppercase);
    return tracked(font, 0.5);
}

} // namespace tamlo

#include "moc_TextLabel.cpp"
