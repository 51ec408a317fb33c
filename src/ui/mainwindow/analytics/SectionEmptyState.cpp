/*
 * Builds a section's empty state as one centred column: a fixed 56-point disc holding the symbol,
 * then a heading and a wrapped message. A looping animation varies only the opacity of the
 * symbol's muted colour. It starts when the widget is shown, and only if animations are enabled;
 * it stops on hide, which also restores the full colour.
 */
#include "ui/mainwindow/analytics/SectionEmptyState.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace tamlo {

namespace {

constexpr int kDiscSize = 56;

// The disc behind the symbol: lighter in the middle.
class SymbolDisc : public QWidget
{
public:
    explicit SymbolDisc(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kDiscSize, kDiscSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // rect().center() of an integer rect rounds down, hence the half-point nudge towards the
        // middle. The radius of 32 exceeds the disc's 28-point half-width, so the rim reaches
        // 28/32 of the gradient, a little short of the pure surface colour.
        QRadialGradient gradient(rect().center() + QPointF(0.5, 0.5), 32);
        gradient.setColorAt(0, Theme::surfaceRaised());
        gradient.setColorAt(1, Theme::surface());
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(rect());
    }
};

} // namespace

SectionEmptyState::SectionEmptyState(const QString &symbol, const QString &title, const QString &message,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 60, 0, 60);
    column->setSpacing(16);
    auto *disc = new SymbolDisc(this);
    auto *discLayout = new QVBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    // The symbol is a child of the disc and is centred by the disc's own layout, so it sits over
    // the gradient.
    m_symbol = new SymbolIcon(symbol, 24, Theme::textMuted(), disc);
    discLayout->addWidget(m_symbol, 0, Qt::AlignCenter);
    column->addWidget(disc, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = new TextLabel(title, systemFont(14, FontWeight::semibold), Theme::textPrimary(), this);
    heading->setAlignment(Qt::AlignHCenter);
    texts->addWidget(heading);
    auto *line = new TextLabel(message, systemFont(12), Theme::textSecondary(), this);
    line->setWrappedCentered();
    texts->addWidget(line);
    column->addLayout(texts);

    // The symbol breathes between full and half strength, as a pulse.
    m_pulse.setStartValue(1.0);
    // Key values 1, 0.45, 1 over 2000 ms. The symbol is faintest one second in, and a loop count
    // of -1 repeats the cycle until stop is called.
    m_pulse.setKeyValueAt(0.5, 0.45);
    m_pulse.setEndValue(1.0);
    m_pulse.setDuration(2000);
    m_pulse.setLoopCount(-1);
    m_pulse.setEasingCurve(QEasingCurve::InOutSine);
    // Each step rebuilds the colour from textMuted instead of the symbol's current colour, so the
    // opacities never multiply into one another.
    connect(&m_pulse, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_symbol->setColor(withOpacity(Theme::textMuted(), value.toDouble())); });
}

void SectionEmptyState::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // With animations off, the symbol keeps the full muted colour it was built with.
    if (Motion::animationsEnabled())
        m_pulse.start();
}

void SectionEmptyState::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_pulse.stop();
    // Stopping leaves the last interpolated opacity on the symbol. Resetting it here means a later
    // show with animations off still draws the symbol at full strength.
    m_symbol->setColor(Theme::textMuted());
}

} // namespace tamlo

#include "moc_SectionEmptyState.cpp"
