/*
 * Builds the onboarding step that shows one mock screen per feature, switched by a row of tabs.
 * The constructor lays out the header, the tabs, a fixed-size stage widget, the description and
 * the continue button, then shows the first feature's mock at full size. selectFeature keeps the
 * old mock as m_leaving, makes the new one and runs m_transition from 0 to 1. The handler of
 * valueChanged scales and fades both mocks and calls finishTransition at 1, which drops the
 * leaving mock. placePreviews sizes the stage to the mocks and centres them over it, and the event
 * filter runs it again whenever the stage moves or resizes.
 */
#include "ui/onboarding/OnboardingFeatureShowcaseStep.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/onboarding/FeaturePreviewMocks.h"
#include "ui/onboarding/OnboardingButtons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

// Length of the cross-fade between two mocks, in milliseconds.
constexpr int kTransitionMs = 300;
// Scale an entering mock starts from: at tween value t it is 0.95 + 0.05 × t, so 0.975 halfway and
// 1 at the end.
constexpr double kEnteringScale = 0.95;

// A tab of the showcase: symbol and title on a rounded fill, outlined in accent
// while selected.
class FeatureTab : public PlainButton
{
public:
    static constexpr double kIconSize = 11;
    static constexpr double kSpacing = 4;
    static constexpr double kPaddingX = 12;
    static constexpr double kPaddingY = 8;
    static constexpr double kCornerRadius = 8;

    FeatureTab(const ShowcaseFeature &feature)
        : m_icon(feature.icon)
    {
        readAsPageTab(this);
        setText(feature.title);
        setAccessibleName(feature.title);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(titleFont());
        // Symbol box, gap, title and 12 of padding on each side; the height is the taller of
        // symbol box and text line plus 8 above and below, and both are rounded up so the title is
        // never clipped.
        const double width = symbolBoxSize(kIconSize) + kSpacing + metrics.horizontalAdvance(text()) + 2 * kPaddingX;
        const double height = std::max(symbolBoxSize(kIconSize), metrics.height()) + 2 * kPaddingY;
        return {int(std::ceil(width)), int(std::ceil(height))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Selected only by the step, never toggled off by a press.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        // Inset by half a pixel so the 1-pixel outline falls on whole pixels and stays inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, kCornerRadius, kCornerRadius);
        // A selected tab gets accent at 15 % opacity as fill and a 30 % accent outline; the others
        // get the raised surface and no outline.
        painter.fillPath(shape, selected ? withOpacity(Theme::accent(), 0.15) : Theme::surfaceRaised());
        if (selected)
            painter.strokePath(shape, QPen(withOpacity(Theme::accent(), 0.3), 1));

        const QColor color = selected ? Theme::textPrimary() : Theme::textMuted();
        const double iconSide = symbolBoxSize(kIconSize);
        // The symbol sits at the left padding, centred vertically; the title starts after it plus
        // the gap and takes the remaining width.
        paintSymbol(painter, QRectF(kPaddingX, (height() - iconSide) / 2, iconSide, iconSide), m_icon, kIconSize,
                    color);
        painter.setFont(titleFont());
        painter.setPen(color);
        const double x = kPaddingX + iconSide + kSpacing;
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (showsFocusRing())
            paintFocusRing(painter, QRectF(rect()), kCornerRadius);
    }

private:
    static QFont titleFont() { return systemFont(12, FontWeight::medium); }

    QString m_icon;
};

} // namespace

// Built once on first call. The order is the tab order and also the index that makeShowcasePreview
// maps to a mock, so the two must be changed together.
const std::array<ShowcaseFeature, 3> &showcaseFeatures()
{
    static const std::array<ShowcaseFeature, 3> features{{
        {QStringLiteral("Dashboard"), QStringLiteral("Your focus hub — stats, sessions, and activity at a glance"),
         QStringLiteral("square.grid.2x2")},
        {QStringLiteral("Analytics"), QStringLiteral("Deep dive into your productivity patterns over time"),
         QStringLiteral("chart.bar.xaxis")},
        {QStringLiteral("Insights"), QStringLiteral("AI-powered observations about your work habits"),
         QStringLiteral("sparkles")},
    }};
    return features;
}

// The caller takes the new widget. Any index other than 1 or 2, an out-of-range one included,
// gives the dashboard mock.
MockWindow *makeShowcasePreview(int featureIndex)
{
    switch (featureIndex) {
    case 1:
        return new MockAnalyticsPreview;
    case 2:
        return new MockInsightsPreview;
    default:
        return new MockDashboardPreview;
    }
}

// The stage, the description and the button are made without a parent and become children of the
// step when the layout adds them.
OnboardingFeatureShowcaseStep::OnboardingFeatureShowcaseStep(std::function<void()> onContinue, QWidget *parent)
    : OnboardingStepView(parent)
    , m_stage(new QWidget)
    , m_transition(new TweenValue(1, this))
    , m_description(stepText(QString(), systemFont(14), Theme::textSecondary()))
    , m_continue(new OnboardingButton(QStringLiteral("Continue"), std::nullopt, false, std::move(onContinue)))
{
    QVBoxLayout *layout = column();
    addFlexibleSpace(SpaceAt::start);

    const QString title = QStringLiteral("Everything You Need");
    const QString text = QStringLiteral("A complete picture of your focus and productivity");
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(stepText(title, systemFont(24, FontWeight::semibold), Theme::textPrimary()));
    header->addWidget(stepText(text, systemFont(16), Theme::textSecondary()));
    layout->addLayout(header);
    setAnnouncedTexts(title, text);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    tabs->addStretch(1);
    for (int i = 0; i < int(showcaseFeatures().size()); ++i) {
        auto *tab = new FeatureTab(showcaseFeatures()[size_t(i)]);
        // Each tab captures its own index. A click on the already selected tab still goes through
        // selectFeature, which only re-applies the checks and the text.
        connect(tab, &QAbstractButton::clicked, this, [this, i] { selectFeature(i); });
        tabs->addWidget(tab);
        m_tabs.append(tab);
    }
    tabs->addStretch(1);
    layout->addLayout(tabs);

    // The stage only reserves room in the layout. The mocks are children of the step, not of the
    // stage, so the stage lets mouse events through, and its moves and resizes are watched so the
    // mocks can follow it.
    m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stage->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_stage->installEventFilter(this);
    layout->addWidget(m_stage, 0, Qt::AlignHCenter);
    layout->addWidget(m_description);
    addFlexibleSpace(SpaceAt::middle);
    layout->addWidget(m_continue, 0, Qt::AlignHCenter);

    // As t goes from 0 to 1 the entering mock grows from 95 % and fades in while the leaving one
    // fades out as 1 − t; at 1 the leaving mock is removed.
    connect(m_transition, &TweenValue::valueChanged, this, [this](double t) {
        if (m_preview) {
            m_preview->windowEffect()->setScale(kEnteringScale + (1 - kEnteringScale) * t);
            m_preview->windowEffect()->setOpacity(t);
        }
        if (m_leaving)
            m_leaving->windowEffect()->setOpacity(1 - t);
        if (t >= 1)
            finishTransition();
    });

    // The first mock appears without a transition, at full scale and opacity, with tab 0 checked
    // to match the starting m_selected of 0.
    m_preview = makeShowcasePreview(0);
    m_preview->setParent(this);
    m_preview->show();
    m_tabs[0]->setChecked(true);
    m_description->setText(showcaseFeatures()[0].subtitle);
    placePreviews();
}

OnboardingFeatureShowcaseStep::~OnboardingFeatureShowcaseStep() = default;

QAbstractButton *OnboardingFeatureShowcaseStep::mainControl() const
{
    return m_continue;
}

MockWindow *OnboardingFeatureShowcaseStep::preview() const
{
    return m_preview;
}

void OnboardingFeatureShowcaseStep::selectFeature(int index)
{
    // Indexes outside the feature list are ignored.
    if (index < 0 || index >= int(showcaseFeatures().size()))
        return;
    // The checks are set here, before the same-index return, because a press never toggles a tab
    // by itself.
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChecked(i == index);
    m_description->setText(showcaseFeatures()[size_t(index)].subtitle);
    // The same tab again changes nothing visible.
    if (index == m_selected)
        return;
    m_selected = index;

    // A click during a running transition deletes the mock that is still fading out, and the mock
    // that was entering becomes the leaving one.
    delete m_leaving;
    m_leaving = m_preview;
    m_preview = makeShowcasePreview(index);
    m_preview->setParent(this);
    m_preview->windowEffect()->setScale(kEnteringScale);
    m_preview->windowEffect()->setOpacity(0);
    m_preview->show();
    // Restarts from 0 even when an earlier transition stopped halfway.
    m_transition->setValue(0);
    placePreviews();
    m_transition->animateTo(1, kTransitionMs, Motion::easeInOut());
}

void OnboardingFeatureShowcaseStep::finishTransition()
{
    // Nothing to do once no mock is leaving.
    if (!m_leaving)
        return;
    // Deleted later, not at once, since this runs from inside the tween's valueChanged handler;
    // the stage then shrinks to the remaining mock.
    m_leaving->deleteLater();
    m_leaving = nullptr;
    placePreviews();
}

bool OnboardingFeatureShowcaseStep::eventFilter(QObject *watched, QEvent *event)
{
    // The mocks do not follow the stage by themselves, so any move or resize from the layout
    // re-centres them.
    if (watched == m_stage && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placePreviews();
    return OnboardingStepView::eventFilter(watched, event);
}

void OnboardingFeatureShowcaseStep::placePreviews()
{
    // The area is as large as the mocks it holds: both while one replaces the other.
    QSize area = m_preview ? m_preview->sizeHint() : QSize();
    if (m_leaving)
        area = area.expandedTo(m_leaving->sizeHint());
    // Only a real change sets the size, because setFixedSize sends a Resize that runs this method
    // again through the event filter.
    if (m_stage->size() != area)
        m_stage->setFixedSize(area);
    const QRect stage = m_stage->geometry();
    // The leaving mock is raised after the entering one, so it stays on top while it fades out.
    for (MockWindow *mock : {m_preview.data(), m_leaving.data()}) {
        if (!mock)
            continue;
        QRect frame(QPoint(), mock->sizeHint());
        frame.moveCenter(stage.center());
        mock->setGeometry(frame);
        mock->raise();
    }
}

} // namespace tamlo

#include "moc_OnboardingFeatureShowcaseStep.cpp"
