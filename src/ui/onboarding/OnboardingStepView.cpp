#include "ui/onboarding/OnboardingStepView.h"

#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tamlo {

OnboardingStepView::OnboardingStepView(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumHeight(kMinimumHeight);
    m_column->setSpacing(24);
    m_column->setContentsMargins(32, 0, 32, 32);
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

QVBoxLayout *stepTextLines(const QString &text, const QFont &font, const QColor &color, int lineSpacing, bool centred)
{
    auto *lines = new QVBoxLayout;
    lines->setSpacing(lineSpacing);
    lines->setContentsMargins(0, 0, 0, 0);
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines->addWidget(stepText(line, font, color, centred));
    return lines;
}

QBoxLayout *privacyNote(const QString &text)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(new SymbolIcon(QStringLiteral("lock.fill"), 12, Theme::textMuted()), 0, Qt::AlignVCenter);
    auto *note = new TextLabel(text, systemFont(12), Theme::textMuted());
    note->setWordWrap(true);
    row->addWidget(note, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

void addGlow(QWidget *widget, const QColor &color, double blurRadius)
{
    auto *glow = new QGraphicsDropShadowEffect(widget);
    glow->setColor(color);
    // Qt's blur radius spans about two deviations; the design's is one.
    glow->setBlurRadius(2 * blurRadius);
    glow->setOffset(0, 0);
    widget->setGraphicsEffect(glow);
}

} // namespace tamlo
