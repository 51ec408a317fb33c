/*
 * Builds the frame each onboarding step shares, and the text helpers the steps lay out with. The
 * constructor fixes the column's spacing and margins. setPosition and setAnnouncedTexts store the
 * step's place and texts, and each then calls announce, which writes onboardingStepAnnouncement
 * onto the main button's accessible description. Show and hide events that Qt makes itself become
 * appear and disappear; ones the window system sends are ignored. SpacedTextLabel lays its text
 * out line by line with QTextLayout, so its height for a width and its painting come from the same
 * lines.
 */
#include "ui/onboarding/OnboardingStepView.h"

#include "ui/components/SpokenText.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tamlo {

OnboardingStepView::OnboardingStepView(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    // The step paints no background of its own, so whatever lies behind it shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumHeight(kMinimumHeight);
    m_column->setSpacing(24);
    m_column->setContentsMargins(32, 0, 32, 32);
}

void OnboardingStepView::setPosition(int number, int count)
{
    m_number = number;
    m_count = count;
    // The description is rewritten at once, so a step placed after its button exists still
    // announces its number.
    announce();
}

QString OnboardingStepView::announcement() const
{
    return onboardingStepAnnouncement(m_number, m_count, m_title, m_text);
}

void OnboardingStepView::setAnnouncedTexts(const QString &title, const QString &text)
{
    m_title = title;
    m_text = text;
    announce();
}

void OnboardingStepView::announce()
{
    // A null main control is skipped, so announce may run before a step has built its button.
    if (QAbstractButton *button = mainControl())
        setAccessibleDescriptionIfChanged(button, announcement());
}

QString onboardingStepAnnouncement(int number, int count, const QString &title, const QString &text)
{
    QStringList parts;
    // The position is left out unless both numbers are positive: a step never placed (0 of 0)
    // announces only its title and text.
    if (number > 0 && count > 0)
        parts.append(QStringLiteral("Step %1 of %2").arg(number).arg(count));
    for (const QString &part : {title, text}) {
        // simplified() turns line breaks and runs of spaces into single spaces. A trailing full
        // stop is dropped so that the join adds exactly one.
        const QString line = part.simplified();
        if (!line.isEmpty())
            parts.append(line.endsWith(u'.') ? line.chopped(1) : line);
    }
    // Example: 2, 7, "Welcome", "Hello.\nWorld." gives parts "Step 2 of 7", "Welcome", "Hello.
    // World", which yields "Step 2 of 7. Welcome. Hello. World." With nothing at all, the result
    // is an empty string, not a lone full stop.
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral(". ")) + u'.';
}

void OnboardingStepView::addFlexibleSpace(SpaceAt at)
{
    constexpr int kOwn = 8;
    // With the column's spacing of 24, a middle space is at least 8 + 2·24 = 56 points and a start
    // or end space 8 + 24 = 32; being Expanding, it also takes any leftover height.
    const int neighbours = at == SpaceAt::middle ? 2 : 1;
    m_column->addSpacerItem(
        new QSpacerItem(0, kOwn + neighbours * m_column->spacing(), QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void OnboardingStepView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from the taskbar is no new appearance.
    if (!event->spontaneous())
        appear();
}

void OnboardingStepView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising the window hides the step spontaneously. Only a hide that Qt makes, such as
    // moving to another step, counts as leaving it.
    if (event->spontaneous())
        return;
    disappear();
}

TextLabel *stepText(const QString &text, const QFont &font, const QColor &color, bool centred)
{
    auto *label = new TextLabel(text, font, color);
    label->setWordWrap(true);
    label->setAlignment(centred ? (Qt::AlignHCenter | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignTop));
    return label;
}

SpacedTextLabel::SpacedTextLabel(const QString &text, const QFont &font, const QColor &color, double lineSpacing,
                                 bool centred, QWidget *parent)
    : TextLabel(text, font, color, parent)
    , m_lineSpacing(lineSpacing)
{
    setWordWrap(true);
    setAlignment(centred ? (Qt::AlignHCenter | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignTop));
}

QList<std::pair<QString, double>> SpacedTextLabel::lines(double width, double *height) const
{
    QList<std::pair<QString, double>> result;
    const QFontMetricsF metrics(font());
    double y = 0;
    for (const QString &paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Extra spacing goes between lines only, across paragraphs too, and never above the
            // first. Example: three lines with a font line spacing of 20 and m_lineSpacing of 4
            // get tops 0, 24 and 48, and a height of 68.
            if (!result.isEmpty())
                y += m_lineSpacing;
            // Each line is cut from its paragraph and trimmed, so the space a wrap leaves at a
            // line's end does not shift centred lines.
            result.append({paragraph.mid(line.textStart(), line.textLength()).trimmed(), y});
            y += metrics.lineSpacing();
        }
        layout.endLayout();
    }
    if (height)
        *height = y;
    return result;
}

QSize SpacedTextLabel::sizeHint() const
{
    // As wide as its longest line, unwrapped.
    const QFontMetricsF metrics(font());
    double width = 0;
    for (const QString &line : text().split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    // The preferred height is the one the text needs at that unwrapped width.
    const int w = int(std::ceil(width));
    return {w, heightForWidth(w)};
}

QSize SpacedTextLabel::minimumSizeHint() const
{
    // The label may be squeezed to any width; its minimum height is the one needed at its current
    // width, which is kept at least 1 before the first resize.
    return {0, heightForWidth(std::max(1, width()))};
}

int SpacedTextLabel::heightForWidth(int width) const
{
    double height = 0;
    lines(std::max(1, width), &height);
    return int(std::ceil(height));
}

void SpacedTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color());
    const double lineHeight = QFontMetricsF(font()).lineSpacing();
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    // Each line is drawn in a band one line tall at its own top, aligned horizontally as the label
    // is and centred vertically.
    for (const auto &[line, top] : lines(width()))
        painter.drawText(QRectF(0, top, width(), lineHeight), horizontal | Qt::AlignVCenter, line);
}

SpacedTextLabel *stepSpacedText(const QString &text, const QFont &font, const QColor &color, bool centred)
{
    // Every step text gets 4 points between its lines.
    return new SpacedTextLabel(text, font, color, 4, centred);
}

QBoxLayout *privacyNote(const QString &text)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The lock and the note sit between two equal stretches, so the pair is centred in the column.
    row->addWidget(new SymbolIcon(QStringLiteral("lock.fill"), 12, Theme::textMuted()), 0, Qt::AlignVCenter);
    row->addWidget(new TextLabel(text, systemFont(12), Theme::textMuted()), 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

void addGlow(QWidget *widget, const QColor &color, double blurRadius)
{
    auto *glow = new QGraphicsDropShadowEffect(widget);
    glow->setColor(color);
    // Qt's blur radius spans about two deviations; ours is one.
    glow->setBlurRadius(2 * blurRadius);
    // With no offset, the glow spreads evenly on all sides.
    glow->setOffset(0, 0);
    widget->setGraphicsEffect(glow);
}

} // namespace tamlo

#include "moc_OnboardingStepView.cpp"
