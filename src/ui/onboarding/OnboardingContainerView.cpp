/*
 * Hosts the onboarding as a row of progress dots above a scroll area that holds one step view at a
 * time. OnboardingFlow owns the current index; on each currentStepChanged, showStep builds the
 * matching view through makeStep, swaps it into the scroll area, moves the dots and places the
 * focus. Steps report back only through callbacks that capture their index and a guarded pointer
 * to the flow. OnboardingProgressDots fades each dot whose lit state differs between the previous
 * and the current step.
 */
#include "ui/onboarding/OnboardingContainerView.h"

#include "account/AuthManagerInterface.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"
#include "ui/onboarding/OnboardingFeatureShowcaseStep.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingSteps.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamlo {

namespace {
constexpr double kDotSide = 8;
constexpr double kDotSpacing = 8;
constexpr int kDotsTop = 24;
constexpr int kFadeMs = 300;
} // namespace

OnboardingProgressDots::OnboardingProgressDots(int count, QWidget *parent)
    : QWidget(parent)
    , m_count(std::max(0, count))
    , m_fade(new TweenValue(1, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Onboarding progress"));
    connect(m_fade, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
    // Starting on the first step also sets the accessible description.
    setCurrent(0);
}

void OnboardingProgressDots::setCurrent(int current)
{
    m_previous = m_current;
    m_current = current;
    // Clamped so an index past the end still reads as the last step; with count 5 and current 7 it
    // reads "Step 5 of 5".
    setAccessibleDescription(QStringLiteral("Step %1 of %2").arg(std::min(current + 1, m_count)).arg(m_count));
    // Restarts from 0 on every change, so a quick second change begins a new fade from the step
    // just left.
    m_fade->setValue(0);
    m_fade->animateTo(1, kFadeMs, Motion::easeInOut());
    update();
}

QSize OnboardingProgressDots::sizeHint() const
{
    // For example, 5 dots take 5·8 + 4·8 = 72 points.
    const double width = m_count > 0 ? m_count * kDotSide + (m_count - 1) * kDotSpacing : 0;
    return {int(width), int(kDotSide)};
}

void OnboardingProgressDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_count; ++i) {
        const bool lit = isProgressDotLit(i, m_current);
        const bool wasLit = isProgressDotLit(i, m_previous);
        QColor color = lit ? Theme::accent() : Theme::surfaceRaised();
        // Only dots whose lit state changed are blended, from the old colour toward the new one by
        // the fade value; the others are drawn in their final colour.
        if (lit != wasLit)
            color = blend(wasLit ? Theme::accent() : Theme::surfaceRaised(), color, m_fade->value());
        painter.setBrush(color);
        painter.drawEllipse(QRectF(i * (kDotSide + kDotSpacing), 0, kDotSide, kDotSide));
    }
}

OnboardingContainerView::OnboardingContainerView(OnboardingServices services, std::function<void()> finish,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_withSignIn(!isLocalMode(m_services.authManager))
    , m_flow(new OnboardingFlow(std::move(finish), onboardingStepCount(m_withSignIn), this))
    , m_dots(new OnboardingProgressDots(onboardingStepCount(m_withSignIn), this))
    , m_scroll(new QScrollArea(this))
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setPalette(Theme::palette());
    setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, kDotsTop, 0, 0);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page scrolls to each control the focus reaches; the area itself is no stop.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The step is resized to the viewport width, and the scroll bars are hidden; focus moves still
    // scroll the page.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    connect(m_flow, &OnboardingFlow::currentStepChanged, this, &OnboardingContainerView::showStep);
    // Shows the first step now; later steps arrive through the signal.
    showStep();
}

OnboardingContainerView::~OnboardingContainerView() = default;

OnboardingStepView *OnboardingContainerView::currentStepView() const
{
    return qobject_cast<OnboardingStepView *>(m_scroll->widget());
}

void OnboardingContainerView::showStep()
{
    if (m_showingStep) {
        // A step that moves on as it appears (a person already signed in): the
        // next step follows once this one is in place.
        QMetaObject::invokeMethod(this, &OnboardingContainerView::showStep, Qt::QueuedConnection);
        return;
    }
    // The rollback clears the flag on every return below, including the early ones.
    const QScopedValueRollback<bool> showing(m_showingStep, true);
    const int index = m_flow->currentStep();
    // A repeated signal for the step already shown builds nothing new.
    if (index == m_shownStep)
        return;
    m_shownStep = index;
    // The dots move even when no step can be built for the index.
    m_dots->setCurrent(index);
    OnboardingStepView *step = makeStep(index);
    if (!step) {
        // No step for this index: the flow ends rather than show an empty area.
        m_flow->finishOnboarding();
        return;
    }
    // The step that asked to move on may still be running its own code: it goes
    // on the next turn, hidden at once so its timers stop.
    if (QWidget *previous = m_scroll->takeWidget()) {
        previous->hide();
        previous->deleteLater();
    }
    m_scroll->setWidget(step);
    step->setAutoFillBackground(false);
    // The position passed is 1-based.
    step->setPosition(index + 1, m_flow->totalSteps());
    // Everyone lands on the new step's main button, which says where they are; with
    // its ring only when the keyboard brought the focus to the step left.
    if (QAbstractButton *main = step->mainControl()) {
        // Set by Qt when the last focus change in the window came from the keyboard.
        const bool byKeyboard = window()->testAttribute(Qt::WA_KeyboardFocusChange);
        main->setFocus(byKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
}

OnboardingStepView *OnboardingContainerView::makeStep(int index)
{
    // Empty when the index has no step for this sign-in choice.
    const std::optional<OnboardingStep> step = onboardingStep(index, m_withSignIn);
    if (!step)
        return nullptr;
    // Every callback names the step it belongs to; the flow ignores a late one.
    const QPointer<OnboardingFlow> flow = m_flow;
    // Holding a QPointer copy lets the callback outlive the container safely. Passing the index
    // lets the flow tell which step asked to move on.
    const auto advance = [flow, index] {
        if (flow)
            flow->advance(index);
    };
    switch (*step) {
    case OnboardingStep::welcome:
        return new OnboardingWelcomeStep(advance);
    case OnboardingStep::focusFlame:
        return new OnboardingFocusFlameStep(m_services.scheduler, advance);
    case OnboardingStep::featureShowcase:
        return new OnboardingFeatureShowcaseStep(advance);
    case OnboardingStep::signIn:
        return new OnboardingLoginStep(m_services.authManager, advance);
    case OnboardingStep::location:
        return new OnboardingLocationStep(
            m_services.locationCaptureService, m_services.scheduler, [advance](bool) { advance(); }, advance);
    case OnboardingStep::browserExtension:
        return new OnboardingBrowserExtensionStep(
            OnboardingBrowserExtensionStep::Services{m_services.scheduler, m_services.urlOpener,
                                                     m_services.extensionServer, m_services.extensionStoreUrl},
            advance, advance);
    case OnboardingStep::completion:
        // The last step ends the flow instead of advancing.
        return new OnboardingCompleteStep([flow] {
            if (flow)
                flow->finishOnboarding();
        });
    }
    // Reached only for a value outside the listed cases; showStep then finishes the flow.
    return nullptr;
}

void OnboardingContainerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Background auto-fill is off here and on the scroll area, so the theme background is painted
    // by hand.
    painter.fillRect(rect(), Theme::background());
}

} // namespace tamlo

#include "moc_OnboardingContainerView.cpp"
