/*
 * Builds the onboarding steps: welcome, focus flame, sign-in, location, browser extension and
 * completion. Each step fills the shared column with flexible spaces, a hero symbol or content, a
 * heading and its main button. Steps with behaviour keep it in a model that they own as a child
 * (FocusFlameCycle, SignInStepModel, LocationStepModel or BrowserExtensionStepModel). The step
 * forwards appear and presses to the model, and the model's change signal runs the step's follow,
 * which copies the model's state onto labels, dots and buttons. Those constructors call follow
 * once so the widgets start from the model's state, and every step passes its title and text to
 * setAnnouncedTexts for the main button to speak.
 */
#include "ui/onboarding/OnboardingSteps.h"

#include "ui/components/ActivitySpinner.h"
#include "ui/components/DashFlameVisualization.h"
#include "ui/components/FocusMemory.h"
#include "ui/components/GoogleSignInButton.h"
#include "ui/components/Painting.h"
#include "ui/components/SpokenText.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/onboarding/FeaturePreviewMocks.h"
#include "ui/onboarding/OnboardingButtons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tamlo {

namespace {

SymbolIcon *heroSymbol(const QString &symbol, double size)
{
    // Hero symbols are always drawn in the accent colour; only the symbol and size vary.
    return new SymbolIcon(symbol, size, Theme::accent());
}

// A title over its explanation, centred, as most steps open.
QVBoxLayout *heading(const QString &title, double titleSize, FontWeight titleWeight, int spacing, QWidget *explanation)
{
    auto *block = new QVBoxLayout;
    block->setSpacing(spacing);
    block->setContentsMargins(0, 0, 0, 0);
    // The title is always a centred stepText. The explanation can be any widget, so steps whose
    // text has its own line breaks pass a SpacedTextLabel.
    block->addWidget(stepText(title, systemFont(titleSize, titleWeight), Theme::textPrimary()));
    block->addWidget(explanation);
    return block;
}

// One of the flame step's level dots: an 8-point circle in a 12-point square, so
// the focus ring has room; lit while its level shows. A plain button named by its
// level: being lit is no state of its own that a screen reader would hear change.
class LevelDot : public PlainButton
{
public:
    static constexpr int kSide = 12;
    static constexpr double kDot = 8;

    explicit LevelDot(const QString &name)
    {
        // The level's name is the button's text. This paintEvent never draws it; it only names the
        // dot.
        setText(name);
        // The 12-point square leaves 2 points around the 8-point dot, where the focus ring is
        // drawn.
        setFixedSize(kSide, kSide);
    }

    bool isLit() const { return m_lit; }
    void setLit(bool lit)
    {
        // A repaint happens only on a real change, because follow sets every dot on each level
        // change.
        if (lit == m_lit)
            return;
        m_lit = lit;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_lit ? Theme::accent() : Theme::surfaceRaised());
        const QPointF centre = QRectF(rect()).center();
        painter.drawEllipse(centre, kDot / 2, kDot / 2);
        // The ring follows the whole square with half its side as radius: a circle just around the
        // dot.
        if (showsFocusRing())
            paintFocusRing(painter, QRectF(rect()), kSide / 2.0);
    }

private:
    bool m_lit = false;
};

} // namespace

// --- Welcome -----------------------------------------------------------------------

OnboardingWelcomeStep::OnboardingWelcomeStep(std::function<void()> onContinue, QWidget *parent)
    : OnboardingStepView(parent)
    , m_continue(new OnboardingButton(QStringLiteral("Continue"), std::nullopt, false, std::move(onContinue)))
{
    const QString title = QStringLiteral("Welcome to Tamlo");
    const QString text = QStringLiteral("Understand when, where, and how you focus best.");
    QVBoxLayout *layout = column();
    addFlexibleSpace(SpaceAt::start);
    SymbolIcon *flame = heroSymbol(QStringLiteral("flame.fill"), 72);
    // The glow is the accent at 40% opacity with radius 20, which addGlow doubles for Qt.
    addGlow(flame, withOpacity(Theme::accent(), 0.4), 20);
    layout->addWidget(flame, 0, Qt::AlignHCenter);
    layout->addLayout(heading(title, 28, FontWeight::bold, 8, stepText(text, systemFont(16), Theme::textSecondary())));
    addFlexibleSpace(SpaceAt::middle);
    layout->addWidget(m_continue, 0, Qt::AlignHCenter);
    // The spoken texts are the same strings the labels show, so the announcement matches the
    // screen.
    setAnnouncedTexts(title, text);
}

QAbstractButton *OnboardingWelcomeStep::mainControl() const
{
    return m_continue;
}

// --- Focus flame -------------------------------------------------------------------

OnboardingFocusFlameStep::OnboardingFocusFlameStep(Scheduler &scheduler, std::function<void()> onContinue,
                                                   QWidget *parent)
    : OnboardingStepView(parent)
    , m_cycle(new FocusFlameCycle(scheduler, this))
    , m_flame(new DashFlameVisualization(FocusLevel::idle))
    , m_levelName(new TextLabel(QString(), systemFont(14, FontWeight::semibold), Theme::textPrimary()))
    , m_levelDescription(new TextLabel(QString(), systemFont(12), Theme::textSecondary()))
    , m_preview(new MockMenuBarPreview(FocusLevel::idle))
    , m_continue(new OnboardingButton(QStringLiteral("Continue"), std::nullopt, false, std::move(onContinue)))
{
    constexpr int kExplanationWidth = 320;
    // The 80-point flame stands out of its 48-point frame by 12 above and below;
    // the frame keeps its place by taking that from the spacing around it.
    constexpr int kFlameFrame = 48;
    constexpr int kFlameOverhang = 12;

    QVBoxLayout *layout = column();
    addFlexibleSpace(SpaceAt::start);

    auto *row = new QHBoxLayout;
    row->setSpacing(32);
    row->addStretch(1);

    auto *explanation = new QVBoxLayout;
    explanation->setSpacing(0);
    TextLabel *title = stepText(QStringLiteral("Your Focus, Visualized"), systemFont(24, FontWeight::semibold),
                                Theme::textPrimary(), false);
    // The title's fixed width of 320 holds the column's width; the text below may be narrower but
    // never wider.
    title->setFixedWidth(kExplanationWidth);
    explanation->addWidget(title);
    explanation->addSpacing(8);
    SpacedTextLabel *text = stepSpacedText(QStringLiteral("Tamlo tracks your focus automatically.\nAs you stay in a "
                                                          "productive app, your flame grows."),
                                           systemFont(16), Theme::textSecondary(), false);
    // The announcement is taken from the labels themselves, so what is spoken cannot drift from
    // what is shown.
    setAnnouncedTexts(title->text(), text->text());
    text->setMaximumWidth(kExplanationWidth);
    explanation->addWidget(text);
    // The flame widget reaches 12 above its frame, so 16 − 12 = 4 points of spacing put the
    // 48-point frame 16 below the text.
    explanation->addSpacing(16 - kFlameOverhang);

    auto *levelRow = new QHBoxLayout;
    levelRow->setSpacing(8);
    // The widget is 48 wide and 48 + 2·12 = 72 tall; only the middle 48 count as the frame.
    m_flame->setFixedSize(kFlameFrame, kFlameFrame + 2 * kFlameOverhang);
    levelRow->addWidget(m_flame, 0, Qt::AlignVCenter);
    auto *levelTexts = new QVBoxLayout;
    levelTexts->setSpacing(2);
    levelTexts->addWidget(m_levelName);
    levelTexts->addWidget(m_levelDescription);
    levelRow->addLayout(levelTexts);
    levelRow->setAlignment(levelTexts, Qt::AlignVCenter);
    explanation->addLayout(levelRow);
    explanation->setAlignment(levelRow, Qt::AlignLeft);
    // 12 − 12 = 0: the dots sit right under the widget, which puts them 12 below the frame.
    explanation->addSpacing(12 - kFlameOverhang);

    auto *dots = new QHBoxLayout;
    // Dots 8 apart: each 8-point dot sits in a 12-point square.
    dots->setSpacing(8 - (LevelDot::kSide - int(LevelDot::kDot)));
    for (int i = 0; i < int(flameStepLevels().size()); ++i) {
        auto *dot = new LevelDot(displayName(flameStepLevels()[size_t(i)].level));
        // Each lambda captures its own i, so a dot selects its own level; selectLevel shows it at
        // once without resetting the cycle's timer.
        connect(dot, &QAbstractButton::clicked, this, [this, i] { m_cycle->selectLevel(i); });
        dots->addWidget(dot);
        // m_dots holds only LevelDots, which the static_casts in isLevelDotLit, followFocus and
        // follow rely on.
        m_dots.append(dot);
    }
    explanation->addLayout(dots);
    explanation->setAlignment(dots, Qt::AlignLeft);
    explanation->addSpacing(16);

    QFont italic = systemFont(14);
    italic.setItalic(true);
    explanation->addWidget(stepText(QStringLiteral("No start button — just work."), italic, Theme::textMuted(), false));
    row->addLayout(explanation);
    row->addWidget(m_preview, 0, Qt::AlignVCenter);
    row->addStretch(1);
    layout->addLayout(row);

    addFlexibleSpace(SpaceAt::middle);
    layout->addWidget(m_continue, 0, Qt::AlignHCenter);

    connect(m_cycle, &FocusFlameCycle::currentLevelIndexChanged, this, &OnboardingFocusFlameStep::follow);
    // Every focus change in the application re-evaluates the hold, so tabbing away from the dots
    // releases the flame.
    connect(qApp, &QApplication::focusChanged, this, &OnboardingFocusFlameStep::followFocus);
    // Until the first change signal, this gives the texts, preview and dots the cycle's starting
    // level.
    follow();
}

QAbstractButton *OnboardingFocusFlameStep::mainControl() const
{
    return m_continue;
}

bool OnboardingFocusFlameStep::isLevelDotLit(int index) const
{
    // An index outside the dots reads as not lit rather than reaching past the list.
    return index >= 0 && index < m_dots.size() && static_cast<const LevelDot *>(m_dots[index])->isLit();
}

void OnboardingFocusFlameStep::followFocus()
{
    // Only the keyboard on a level holds the flame; a click sets the level and the
    // cycle goes on from there.
    const QWidget *focus = QApplication::focusWidget();
    // The hold applies only when the focused widget is one of the dots and that dot shows a focus
    // ring.
    m_cycle->setHeld(std::any_of(m_dots.begin(), m_dots.end(), [focus](const QAbstractButton *dot) {
        return dot == focus && static_cast<const LevelDot *>(dot)->showsFocusRing();
    }));
}

void OnboardingFocusFlameStep::appear()
{
    // The cycle starts its timer only the first time; later showings change nothing there.
    m_cycle->appear();
}

void OnboardingFocusFlameStep::disappear()
{
    // Hiding the step stops the cycle, so no level changes run while the step is off screen.
    m_cycle->disappear();
}

void OnboardingFocusFlameStep::follow()
{
    // The flame, the name, the description and the menu bar preview all take the cycle's current
    // level.
    m_flame->setLevel(m_cycle->currentLevel());
    m_levelName->setText(m_cycle->currentName());
    m_levelDescription->setText(m_cycle->currentDescription());
    m_preview->setFocusLevel(m_cycle->currentLevel());
    // Only the dot at the cycle's index is lit; all others are switched off.
    for (qsizetype i = 0; i < m_dots.size(); ++i)
        static_cast<LevelDot *>(m_dots[i])->setLit(i == m_cycle->currentLevelIndex());
}

// --- Sign-in -----------------------------------------------------------------------

OnboardingLoginStep::OnboardingLoginStep(AuthManagerInterface *authManager, std::function<void()> onContinue,
                                         QWidget *parent)
    : OnboardingStepView(parent)
    , m_model(new SignInStepModel(authManager, std::move(onContinue), this))
    , m_button(new GoogleSignInButton(8))
    , m_error(stepText(QString(), systemFont(12), Theme::negative()))
{
    const QString title = QStringLiteral("Create Your Account");
    const QString text = QStringLiteral("Sign in to sync your data and unlock all features.");
    QVBoxLayout *layout = column();
    addFlexibleSpace(SpaceAt::start);
    layout->addWidget(heroSymbol(QStringLiteral("person.crop.circle.badge.plus"), 48), 0, Qt::AlignHCenter);
    layout->addLayout(
        heading(title, 24, FontWeight::semibold, 12, stepText(text, systemFont(16), Theme::textSecondary())));
    // As wide as the primary buttons; the flow is never narrower than that.
    m_button->setFixedWidth(OnboardingButton::kWidth);
    // The error label, the privacy note and the end space follow the button; there is no separate
    // continue button, since the model moves on by itself.
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addWidget(m_error);
    layout->addLayout(privacyNote(QStringLiteral("We only use your email for account identification.")));
    addFlexibleSpace(SpaceAt::end);

    // The button only starts the sign-in; whether and when the flow moves on is the model's
    // decision.
    connect(m_button, &QAbstractButton::clicked, m_model, &SignInStepModel::signIn);
    connect(m_model, &SignInStepModel::changed, this, &OnboardingLoginStep::follow);
    // A sign-in finished in the browser is noticed when the program is active again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_model, [this](Qt::ApplicationState state) {
        // Only the switch to active counts. The connection uses m_model as its context, so it ends
        // with the model.
        if (state == Qt::ApplicationActive)
            m_model->applicationBecameActive();
    });
    setAnnouncedTexts(title, text);
    // The first follow sets the error label and the button from the model before any change
    // signal.
    follow();
}

QAbstractButton *OnboardingLoginStep::mainControl() const
{
    return m_button;
}

void OnboardingLoginStep::announce()
{
    const std::optional<QString> error = m_model->errorText();
    // While there is an error, the button speaks it in place of the step's announcement; with
    // none, it speaks "Step n of m. …".
    setAccessibleDescriptionIfChanged(m_button, error ? *error : announcement());
}

void OnboardingLoginStep::appear()
{
    m_model->appear();
}

void OnboardingLoginStep::follow()
{
    const SignInButtonPresentation button = m_model->button();
    const std::optional<QString> error = m_model->errorText();
    m_error->setText(error.value_or(QString()));
    // With no error, the label is emptied and hidden, so the layout spends no room on it.
    m_error->setVisible(error.has_value());
    // Kept on the button, which has the focus when it is pressed (and again after
    // its sign-in): screen readers speak the error as it appears.
    announce();
    m_button->setLoading(button.showsSpinner);
    // The spinner and the enabled state both come from the model's button presentation.
    setEnabledKeepingFocus(m_button, button.enabled);
}

// --- Location ----------------------------------------------------------------------

OnboardingLocationStep::OnboardingLocationStep(LocationStepModel::CaptureServiceLookup captureService,
                                               Scheduler &scheduler, std::function<void(bool)> onContinue,
                                               std::function<void()> onSkip, QWidget *parent)
    : OnboardingStepView(parent)
    , m_model(new LocationStepModel(std::move(captureService), scheduler, std::move(onContinue), this))
    , m_button(new OnboardingButton(QString(), std::nullopt, false, {}))
    , m_skip(new OnboardingSkipButton(std::move(onSkip)))
{
    const QString title = QStringLiteral("Discover Your Best Places");
    const QString text =
        QStringLiteral("Enable location to find out where\nyou focus best — home, office, or that quiet cafe.");
    QVBoxLayout *layout = column();
    addFlexibleSpace(SpaceAt::start);
    layout->addWidget(heroSymbol(QStringLiteral("location.fill"), 48), 0, Qt::AlignHCenter);
    layout->addLayout(
        heading(title, 24, FontWeight::semibold, 12, stepSpacedText(text, systemFont(16), Theme::textSecondary())));
    layout->addLayout(privacyNote(QStringLiteral("Your exact address is never stored or shared.")));
    addFlexibleSpace(SpaceAt::middle);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addWidget(m_skip, 0, Qt::AlignHCenter);

    connect(m_model, &LocationStepModel::changed, this, &OnboardingLocationStep::follow);
    setAnnouncedTexts(title, text);
    // The button was built with no title and no action; this first follow gives it both.
    follow();
}

QAbstractButton *OnboardingLocationStep::mainControl() const
{
    return m_button;
}

void OnboardingLocationStep::follow()
{
    const OnboardingButtonLook look = m_model->buttonLook();
    // The press goes to the model, which chooses between requesting and continuing. The lambda
    // captures the model pointer, not the step.
    m_button->configure(look.title, look.icon, look.isLoading, [model = m_model] { model->pressButton(); });
    // The model's look decides whether the button can be pressed, for example not while a request
    // runs.
    m_button->setEnabled(look.enabled);
}

// --- Browser extension -------------------------------------------------------------

OnboardingBrowserExtensionStep::OnboardingBrowserExtensionStep(Services services, std::function<void()> onContinue,
                                                               std::function<void()> onSkip, QWidget *parent)
    : OnboardingStepView(parent)
    , m_model(new BrowserExtensionStepModel(services.server, services.urlOpener, services.storeUrl, services.scheduler,
                                            std::move(onContinue), this))
    , m_waitingSpinner(new ActivitySpinner(ActivitySpinner::ControlSize::small, Theme::accent()))
    , m_waitingText(
          new TextLabel(QStringLiteral("Waiting for extension to connect..."), systemFont(12), Theme::textMuted()))
    , m_button(new OnboardingButton(QString(), std::nullopt, false, {}))
    , m_skip(new OnboardingSkipButton(std::move(onSkip)))
{
    const QString title = QStringLiteral("Track What You Actually Browse");
    const QString text = QStringLiteral("Instead of just seeing \"Chrome\" or \"Firefox\",\nTamlo will track the "
                                        "actual websites you visit\n— like YouTube, GitHub, or Notion.");
    QVBoxLayout *layout = column();
    addFlexibleSpace(SpaceAt::start);
    layout->addWidget(heroSymbol(QStringLiteral("globe"), 48), 0, Qt::AlignHCenter);
    layout->addLayout(
        heading(title, 24, FontWeight::semibold, 12, stepSpacedText(text, systemFont(16), Theme::textSecondary())));
    layout->addLayout(privacyNote(QStringLiteral("Only domains are tracked — never full URLs or page content.")));

    auto *waiting = new QHBoxLayout;
    waiting->setSpacing(8);
    waiting->addStretch(1);
    waiting->addWidget(m_waitingSpinner, 0, Qt::AlignVCenter);
    waiting->addWidget(m_waitingText, 0, Qt::AlignVCenter);
    waiting->addStretch(1);
    layout->addLayout(waiting);

    addFlexibleSpace(SpaceAt::middle);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addWidget(m_skip, 0, Qt::AlignHCenter);

    connect(m_model, &BrowserExtensionStepModel::changed, this, &OnboardingBrowserExtensionStep::follow);
    setAnnouncedTexts(title, text);
    // The initial follow sets the button's title and action and whether the waiting row shows.
    follow();
}

QAbstractButton *OnboardingBrowserExtensionStep::mainControl() const
{
    return m_button;
}

bool OnboardingBrowserExtensionStep::showsWaitingRow() const
{
    // The label's own hidden flag is read, so the result is what follow last applied; unlike
    // isVisible, isHidden does not depend on the step being on screen.
    return !m_waitingText->isHidden();
}

void OnboardingBrowserExtensionStep::appear()
{
    m_model->appear();
}

void OnboardingBrowserExtensionStep::follow()
{
    const ExtensionButtonLook look = m_model->buttonLook();
    // The extension button never shows loading; its title, icon and action all come from the
    // model's look.
    m_button->configure(look.title, look.icon, false, [model = m_model] { model->pressButton(); });
    const bool waiting = m_model->showsWaitingRow();
    m_waitingSpinner->setVisible(waiting);
    // The spinner and its text are always shown and hidden together as one row.
    m_waitingText->setVisible(waiting);
}

// --- Completion --------------------------------------------------------------------

OnboardingCompleteStep::OnboardingCompleteStep(std::function<void()> onFinish, QWidget *parent)
    : OnboardingStepView(parent)
    , m_finish(new OnboardingButton(QStringLiteral("Get Started"), std::nullopt, false, std::move(onFinish)))
{
    const QString title = QStringLiteral("You're All Set");
    const QString text = QStringLiteral("Tamlo is already running. Your dashboard will\nfill in as you work today.");
    QVBoxLayout *layout = column();
    addFlexibleSpace(SpaceAt::start);
    SymbolIcon *check = heroSymbol(QStringLiteral("checkmark.circle.fill"), 56);
    // The glow is the accent at 30% opacity with radius 16, a little softer than the welcome
    // flame's.
    addGlow(check, withOpacity(Theme::accent(), 0.3), 16);
    layout->addWidget(check, 0, Qt::AlignHCenter);
    layout->addLayout(
        heading(title, 28, FontWeight::bold, 12, stepSpacedText(text, systemFont(16), Theme::textSecondary())));

    // Leading-aligned rows, the block centred; 8 more above it.
    auto *expectations = new QVBoxLayout;
    expectations->setSpacing(12);
    // The top margin of 8 comes on top of the column's spacing of 24 above the block.
    expectations->setContentsMargins(0, 8, 0, 0);
    const std::array<std::pair<const char *, const char *>, 3> rows{{
        {"clock", "Session data appears within minutes"},
        {"sparkles", "Deeper insights unlock after a full day"},
        {"chart.line.uptrend.xyaxis", "Patterns emerge over your first week"},
    }};
    for (const auto &[symbol, line] : rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *icon = new SymbolIcon(QString::fromLatin1(symbol), 14, Theme::accent());
        // Each symbol gets a 24-wide slot, so the texts line up whatever the symbol's own width.
        icon->setFixedWidth(24);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addWidget(new TextLabel(QString::fromLatin1(line), systemFont(14), Theme::textSecondary()), 0,
                       Qt::AlignVCenter);
        expectations->addLayout(row);
    }
    auto *centred = new QHBoxLayout;
    // The stretches centre the block as a whole while its rows stay leading-aligned inside it.
    centred->addStretch(1);
    centred->addLayout(expectations);
    centred->addStretch(1);
    layout->addLayout(centred);

    addFlexibleSpace(SpaceAt::middle);
    layout->addWidget(m_finish, 0, Qt::AlignHCenter);
    // Only the title and the text are announced; the expectation rows are read as their own
    // labels.
    setAnnouncedTexts(title, text);
}

QAbstractButton *OnboardingCompleteStep::mainControl() const
{
    return m_finish;
}

} // namespace tamlo

#include "moc_OnboardingSteps.cpp"
