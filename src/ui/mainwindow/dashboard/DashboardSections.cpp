/*
 * Builds the dashboard's live sections over a DashboardViewModel: the current-session card, the
 * flow section with its flame, and the foldable list of today's completed sessions, along with the
 * LevelBar and CoWorkingBanner parts they use. Each section creates its widgets once in its
 * constructor and then calls refresh. refresh reads the engine, the social state and the score
 * service through the model, asks DashboardRules what to show, and only sets texts, colours,
 * levels and visibility. Nothing here listens to those sources, so refresh must be called again
 * when they change. The text accessors collect the TextLabels that refresh left visible.
 */
#include "ui/mainwindow/dashboard/DashboardSections.h"

#include "ui/shared/LiveSessionClock.h"

#include "engine/SessionFigures.h"
#include "engine/TextFormatting.h"
#include "platform/Clock.h"
#include "ui/components/ColorDot.h"
#include "ui/components/DashFlameVisualization.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/SpokenText.h"
#include "ui/components/StatusStop.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/dashboard/DashboardRules.h"
#include "ui/mainwindow/dashboard/DashboardViewModel.h"
#include "ui/shared/CompactFocusScore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Installs the layout on owner with zero margins, so every row built here sits flush and only its
// spacing differs.
QHBoxLayout *row(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The yellow star and "Peak State" in the caller's font.
QWidget *peakStateLabel(const QFont &font, QWidget *parent)
{
    // The star and the text share one widget so refresh can show or hide the whole peak line with
    // one call.
    auto *label = new QWidget(parent);
    auto *layout = row(label, 4);
    layout->addWidget(new SymbolIcon(QStringLiteral("star.fill"), 10, SystemColors::yellow(), label));
    layout->addWidget(new TextLabel(QString::fromLatin1(kPeakState), font, SystemColors::yellow(), label));
    return label;
}

// isVisibleTo(within) judges visibility relative to within, so texts are collected even while the
// section itself is hidden. Empty texts are dropped, and the order is that of findChildren.
QStringList shownTexts(const QWidget *within)
{
    QStringList texts;
    for (const TextLabel *label : within->findChildren<TextLabel *>())
        if (label->isVisibleTo(within) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// The level bar's motion on a change of level.
constexpr Spring kLevelBarSpring(0.5, 0.7);
// The completed sessions' fold when their header is clicked.
constexpr Spring kFoldSpring(0.45, 0.88);

} // namespace

// ---------------------------------------------------------------------------------

LevelBar::LevelBar(int height, double cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_fill(new SpringValue(levelPresentation(FocusLevel::idle).fill, this))
{
    // The fixed height and the expanding width let the bar take the row's width, while its fill is
    // a share of that width.
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every spring step repaints, which is what draws the motion between two fills.
    connect(m_fill, &SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void LevelBar::setLevel(FocusLevel level)
{
    // Returning on the same level keeps a running spring from being restarted by repeated
    // refreshes.
    if (level == m_level)
        return;
    m_level = level;
    const double fill = levelPresentation(level).fill;
    // A hidden bar jumps to its fill, so the first appearance or a change made while hidden never
    // plays a stale animation.
    if (isVisible())
        m_fill->animateTo(fill, kLevelBarSpring);
    else
        m_fill->setValue(fill);
    update();
}

double LevelBar::fillWidth() const
{
    // The spring value is a share of the width, so a fill of 0.5 on a 300-point bar draws 150
    // points.
    return width() * m_fill->value();
}

double LevelBar::targetFill() const
{
    // This is the spring's target, not its current value, so it already reports the new level's
    // fill while the bar is still moving.
    return m_fill->target();
}

bool LevelBar::isMoving() const
{
    return m_fill->isMoving();
}

void LevelBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(track, Theme::surfaceRaised());
    const double fill = fillWidth();
    // With no fill only the track is drawn, and no gradient is built over zero width.
    if (fill <= 0)
        return;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, fill, height()), m_cornerRadius, m_cornerRadius);
    // The gradient runs from 0 to the current fill rather than over the whole bar, so its full
    // colour range is always squeezed into the filled part.
    painter.fillPath(bar, toQLinearGradient(focusLevelGradient(m_level), QPointF(0, 0), QPointF(fill, 0)));
}

// ---------------------------------------------------------------------------------

CoWorkingBanner::CoWorkingBanner(const Clock &clock, Scheduler &scheduler, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_text(new TextLabel(QString(), systemFont(11), Theme::accent(), this))
    , m_clockLabel(new TextLabel(QString(), systemFont(10, FontWeight::medium, FontDesign::monospaced),
                                 withOpacity(Theme::accent(), 0.7), this))
{
    // Inner margins of 8 and 4 keep the icon, text and clock off the rounded plate drawn in
    // paintEvent.
    auto *layout = row(this, 8);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(new SymbolIcon(QStringLiteral("person.2.fill"), 10, Theme::accent(), this));
    m_text->setElided();
    // The text takes the row's leftover width with stretch 1 and elides, so the clock on the right
    // always keeps its full width.
    layout->addWidget(m_text, 1);
    layout->addWidget(m_clockLabel);
    m_clockLabel->setAccessibleName(QStringLiteral("Co-working time"));
}

void CoWorkingBanner::setGroup(const QString &who, const QDateTime &createdAt)
{
    // Ticks at once, so the clock matches the new group's start time without waiting for the next
    // scheduled second.
    m_text->setText(coWorkingText(who));
    m_createdAt = createdAt;
    tick();
}

QString CoWorkingBanner::text() const
{
    return m_text->text();
}

QString CoWorkingBanner::clockText() const
{
    return m_clockLabel->text();
}

void CoWorkingBanner::tick()
{
    // Without a valid creation time the clock reads zero seconds. Otherwise it counts from
    // createdAt to the injected clock's now.
    const double seconds = m_createdAt.isValid() ? double(m_createdAt.msecsTo(m_clock.now())) / 1000.0 : 0.0;
    m_clockLabel->setText(formatClockTime(seconds));
}

void CoWorkingBanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    tick();
    // Ticks once on show and then every second. The handle is kept in m_ticking so hideEvent can
    // drop it, so the banner ticks only while shown.
    m_ticking = m_scheduler.schedule(seconds(1), true, this, [this] { tick(); });
}

void CoWorkingBanner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticking.reset();
}

void CoWorkingBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 8, 8);
    // The plate is the accent at 8 percent opacity with a radius of 8, behind the icon and texts.
    painter.fillPath(plate, withOpacity(Theme::accent(), 0.08));
}

// ---------------------------------------------------------------------------------

CurrentSessionSection::CurrentSessionSection(DashboardViewModel &model, QWidget *parent)
    : TamloCard(TamloCardStyle::interactive, nullptr, parent)
    , m_model(model)
{
    // The whole card content lives in one body widget, handed to the card with setContent once it
    // is built.
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QWidget(body);
    auto *headerRow = row(header, 8);
    headerRow->addWidget(new ColorDot(SystemColors::green(), 7, header));
    headerRow->addWidget(new TextLabel(QStringLiteral("Current Session"), systemFont(14, FontWeight::medium),
                                       Theme::textPrimary(), header));
    headerRow->addStretch(1);
    // The colour is left invalid here because refresh sets both the level's text and its colour.
    m_level = new TextLabel(QString(), systemFont(11), QColor(), header);
    headerRow->addWidget(m_level);
    column->addWidget(header);

    const DashboardServices &services = model.services();
    // The banner uses the services' clock and scheduler, so its elapsed time follows the same
    // clock as the rest of the model.
    m_banner = new CoWorkingBanner(services.clock, services.scheduler, body);
    column->addWidget(m_banner);

    m_clock = new RollingText(systemFont(36, FontWeight::semibold, FontDesign::monospaced), Theme::textPrimary(), body);
    // setTicking gives the clock its accessible name, "Elapsed time".
    m_clock->setTicking(QStringLiteral("Elapsed time"));
    column->addWidget(m_clock);

    m_activityRow = new QWidget(body);
    auto *activity = row(m_activityRow, 4);
    m_dot = new ColorDot(QColor(), 6, m_activityRow);
    m_activity = new TextLabel(QString(), systemFont(12, FontWeight::medium), Theme::textPrimary(), m_activityRow);
    m_activity->setWordWrap(true);
    m_pausedMark = new TextLabel(QString::fromUtf8(kPausedMark), systemFont(11),
                                 withOpacity(Theme::textSecondary(), 0.6), m_activityRow);
    m_placeDot = new TextLabel(QStringLiteral("·"), systemFont(12), Theme::textSecondary(), m_activityRow);
    m_placeSymbol =
        new SymbolIcon(QStringLiteral("location.fill"), 9, withOpacity(SystemColors::blue(), 0.8), m_activityRow);
    m_place = new TextLabel(QString(), systemFont(12, FontWeight::medium), Theme::textSecondary(), m_activityRow);
    m_place->setElided();
    // The order here is the order on screen: dot, name, paused mark, the separating dot, the place
    // symbol, then the place.
    for (QWidget *part :
         {static_cast<QWidget *>(m_dot), static_cast<QWidget *>(m_activity), static_cast<QWidget *>(m_pausedMark),
          static_cast<QWidget *>(m_placeDot), static_cast<QWidget *>(m_placeSymbol), static_cast<QWidget *>(m_place)})
        activity->addWidget(part);
    // The parts keep their own widths from the left, "· paused" right after the name,
    // with or without a place; the row's room is left over at its end.
    activity->addStretch(1);
    column->addWidget(m_activityRow);

    m_bar = new LevelBar(5, 3, body);
    column->addWidget(m_bar);

    m_nextRow = new QWidget(body);
    auto *next = row(m_nextRow, 4);
    m_nextSymbol = new SymbolIcon(QStringLiteral("arrow.up.circle.fill"), 10, Theme::teal(), m_nextRow);
    m_next = new TextLabel(QString(), systemFont(11), Theme::teal(), m_nextRow);
    m_next->setTicking(QStringLiteral("Time to the next level"));
    m_peak = peakStateLabel(systemFont(11, FontWeight::medium), m_nextRow);
    next->addWidget(m_nextSymbol);
    next->addWidget(m_next);
    next->addWidget(m_peak);
    next->addStretch(1);
    column->addWidget(m_nextRow);

    setContent(body);
    setAccessibleName(QStringLiteral("Current Session"));
    // The first refresh fills the card from the model at once, so it never shows empty labels.
    refresh();
}

void CurrentSessionSection::refresh()
{
    const FocusEngineInterface *engine = m_model.engine();
    // Without an engine the card keeps whatever it showed last.
    if (!engine)
        return;
    const RunningSessionFigures figures = runningSessionFigures(*engine);
    const LevelPresentation level = levelPresentation(figures.level);
    m_level->setText(level.label);
    m_level->setColor(level.color);

    const std::optional<QString> who = m_model.coWorkingWho();
    // Whenever who is present, the model's active group must be present as well, because its
    // createdAt is read through the optional here.
    if (who)
        m_banner->setGroup(*who, m_model.socialState().activeGroup->createdAt);
    m_banner->setVisible(who.has_value());

    // The clock the live cards draw, which they say too.
    const LiveSessionClock clock = liveSessionClock(figures);
    m_clock->roll(formatClockTime(clock.sessionSeconds));

    const ActivityLine line =
        activityLine(figures.subject.application, figures.subject.category, figures.inTamlo, figures.place);
    // The dot needs both a name and a category colour; a place alone never shows it.
    m_dot->setVisible(line.activity && line.dot);
    if (line.dot)
        m_dot->setColor(*line.dot);
    m_activity->setVisible(line.activity.has_value());
    // The text is cleared when there is no name, so a hidden label keeps no stale name for
    // activityTexts or a later show.
    m_activity->setText(line.activity.value_or(QString()));
    m_activity->setColor(line.paused ? Theme::textSecondary() : Theme::textPrimary());
    m_pausedMark->setVisible(line.activity && line.paused);
    for (QWidget *part :
         {static_cast<QWidget *>(m_placeDot), static_cast<QWidget *>(m_placeSymbol), static_cast<QWidget *>(m_place)})
        part->setVisible(line.place.has_value());
    m_place->setText(line.place.value_or(QString()));
    // The row hides entirely when there is neither a name nor a place, so the column leaves no
    // empty line.
    m_activityRow->setVisible(line.activity || line.place);

    // LevelBar animates only while visible and ignores an unchanged level, so calling this on
    // every refresh is harmless.
    m_bar->setLevel(figures.level);

    const NextLevelLine nextLine = nextLevelLine(figures.level, clock.secondsToNextLevel);
    m_nextSymbol->setVisible(nextLine == NextLevelLine::countdown);
    m_next->setVisible(nextLine == NextLevelLine::countdown);
    if (nextLine == NextLevelLine::countdown)
        m_next->setText(nextLevelText(*clock.secondsToNextLevel));
    m_peak->setVisible(nextLine == NextLevelLine::peakState);
    // The row hides in the none case, so neither the symbol nor an empty row takes up space.
    m_nextRow->setVisible(nextLine != NextLevelLine::none);
}

QStringList CurrentSessionSection::activityTexts() const
{
    // Reports nothing while the row itself is hidden, even if some of its labels are still set
    // visible.
    return m_activityRow->isVisibleTo(this) ? shownTexts(m_activityRow) : QStringList();
}

QStringList CurrentSessionSection::nextLevelTexts() const
{
    return m_nextRow->isVisibleTo(this) ? shownTexts(m_nextRow) : QStringList();
}

// ---------------------------------------------------------------------------------

FlowSection::FlowSection(DashboardViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_speech(new LiveSessionStop(this))
{
    // Two layers in one cell: the flame's column, and the top row of place and score.
    auto *layers = new QGridLayout(this);
    // The flame column and the top row are put in the same grid cell, so the place and score float
    // over the flame rather than taking their own row.
    layers->setContentsMargins(0, 0, 0, 0);

    auto *flameColumn = new QWidget(this);
    m_column = new QVBoxLayout(flameColumn);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    // The flame starts idle, and refresh switches its level and its height between the idle and
    // session sizes.
    m_flame = new DashFlameVisualization(FocusLevel::idle, flameColumn);
    m_column->addWidget(m_flame);

    m_sessionPart = new QWidget(flameColumn);
    auto *session = new QVBoxLayout(m_sessionPart);
    session->setContentsMargins(0, 0, 0, 0);
    session->setSpacing(8);
    m_level = new TextLabel(QString(), systemFont(20, FontWeight::semibold), Theme::textPrimary(), m_sessionPart);
    session->addWidget(m_level, 0, Qt::AlignHCenter);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(16, 0, 16, 0);
    m_bar = new LevelBar(8, 4, m_sessionPart);
    barRow->addWidget(m_bar);
    session->addLayout(barRow);
    auto *clockLine = new QWidget(m_sessionPart);
    auto *clockRow = row(clockLine, 4);
    m_clock =
        new RollingText(systemFont(20, FontWeight::medium, FontDesign::monospaced), Theme::textPrimary(), clockLine);
    m_dotAfterClock = new TextLabel(QStringLiteral("·"), systemFont(13), Theme::textSecondary(), clockLine);
    m_next = new TextLabel(QString(), systemFont(12), Theme::textSecondary(), clockLine);
    // Both labels get accessible names through setTicking, matching those on the current-session
    // card.
    m_clock->setTicking(QStringLiteral("Elapsed time"));
    m_next->setTicking(QStringLiteral("Time to the next level"));
    m_peak = peakStateLabel(systemFont(12, FontWeight::medium), clockLine);
    clockRow->addWidget(m_clock);
    clockRow->addWidget(m_dotAfterClock);
    clockRow->addWidget(m_next);
    clockRow->addWidget(m_peak);
    session->addWidget(clockLine, 0, Qt::AlignHCenter);
    m_column->addWidget(m_sessionPart);

    m_idlePart = new QWidget(flameColumn);
    auto *idle = new QVBoxLayout(m_idlePart);
    idle->setContentsMargins(0, 0, 0, 16);
    idle->setSpacing(4);
    idle->addWidget(
        new TextLabel(QStringLiteral("Idle"), systemFont(20, FontWeight::semibold), Theme::textSecondary(), m_idlePart),
        0, Qt::AlignHCenter);
    idle->addWidget(new TextLabel(QStringLiteral("Start focusing to track your flow"), systemFont(12),
                                  withOpacity(Theme::textSecondary(), 0.7), m_idlePart),
                    0, Qt::AlignHCenter);
    m_column->addWidget(m_idlePart);
    layers->addWidget(flameColumn, 0, 0);

    auto *top = new QWidget(this);
    auto *topRow = row(top, 8);
    m_placeRow = new QWidget(top);
    auto *place = row(m_placeRow, 4);
    place->addWidget(
        new SymbolIcon(QStringLiteral("location.fill"), 10, withOpacity(SystemColors::blue(), 0.8), m_placeRow));
    m_place = new TextLabel(QString(), systemFont(11), Theme::textSecondary(), m_placeRow);
    m_place->setElided();
    place->addWidget(m_place, 1);
    // The place row takes the remaining width with stretch 1 and elides, so the score on the right
    // keeps its 70-point size.
    topRow->addWidget(m_placeRow, 1, Qt::AlignTop | Qt::AlignLeft);
    topRow->addStretch(0);
    // The score starts from the service's current values, and refresh passes the newer ones with
    // setInputs.
    m_score = new CompactFocusScore(model.scoreService().currentScore(), model.scoreService().isLoading(), 70, top);
    topRow->addWidget(m_score, 0, Qt::AlignTop | Qt::AlignRight);
    layers->addWidget(top, 0, 0, Qt::AlignTop);
    // Raising puts the top row above the flame column, which was added to the same cell first, so
    // the row is drawn over it.
    top->raise();

    refresh();
}

bool FlowSection::showsSession() const
{
    return m_sessionPart->isVisibleTo(this);
}

QStringList FlowSection::lineTexts() const
{
    return showsSession() ? shownTexts(m_sessionPart) : shownTexts(m_idlePart);
}

void FlowSection::refresh()
{
    const FocusEngineInterface *engine = m_model.engine();
    // Without an engine the section shows its idle form, and the engine is never dereferenced.
    const bool active = engine && engine->isSessionActive();
    const FocusLevel level = active ? engine->focusLevel() : FocusLevel::idle;
    m_flame->setLevel(level);
    // The idle form puts 16 above its smaller flame.
    m_column->setContentsMargins(0, active ? 0 : 16, 0, 0);
    // Switching the flame's height and the margin above it together is what changes the size of
    // the flame between the idle and session forms.
    m_flame->setFixedHeight(active ? DashFlameVisualization::kSessionHeight : DashFlameVisualization::kIdleHeight);
    m_sessionPart->setVisible(active);
    m_idlePart->setVisible(!active);
    // The session labels are only updated while active; when idle they keep their old texts but
    // are hidden with m_sessionPart.
    if (active) {
        const RunningSessionFigures figures = runningSessionFigures(*engine);
        m_level->setText(levelPresentation(level).label);
        m_bar->setLevel(level);
        const LiveSessionClock clock = liveSessionClock(figures);
        m_clock->roll(formatClockTime(clock.sessionSeconds));
        const NextLevelLine line = nextLevelLine(level, clock.secondsToNextLevel);
        // The dot after the clock separates it from either the countdown or the peak star, so it
        // shows in both cases.
        m_dotAfterClock->setVisible(line != NextLevelLine::none);
        m_next->setVisible(line == NextLevelLine::countdown);
        if (line == NextLevelLine::countdown)
            m_next->setText(nextLevelText(*clock.secondsToNextLevel));
        m_peak->setVisible(line == NextLevelLine::peakState);
    }
    // The place is asked of the engine whether or not a session is active, so it can show over the
    // idle form too.
    const std::optional<QString> place = engine ? engine->sessionLocationDisplayString() : std::nullopt;
    m_placeRow->setVisible(place.has_value());
    m_place->setText(place.value_or(QString()));
    const FocusScoreService &score = m_model.scoreService();
    m_score->setInputs(score.currentScore(), score.isLoading());

    // The figures the card draws, said: the idle form, drawn while a session is paused
    // too, says none.
    LiveSessionFacts facts = active ? liveSessionFacts(engine, level) : LiveSessionFacts{};
    facts.scoreLoading = score.isLoading();
    facts.yesterdayScore = yesterdayScoreShown(score.currentScore(), score.isLoading());
    m_speech->setFacts(facts);
}

// ---------------------------------------------------------------------------------

namespace {

// The header row of the completed list: the whole row takes the click.
class FoldHeader final : public PlainButton
{
public:
    using PlainButton::PlainButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the focus ring is painted. The label, badge and chevron are child widgets, so the
        // header has no background of its own.
        if (!showsFocusRing())
            return;
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), 6);
    }
};

// A capsule behind a count.
class CountBadge final : public QWidget
{
public:
    explicit CountBadge(QWidget *parent)
        : QWidget(parent)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // A corner radius of half the height rounds both ends fully, whatever the width of the
        // count.
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, Theme::surfaceRaised());
    }
};

} // namespace

CompletedSessionsSection::CompletedSessionsSection(DashboardViewModel &model, SessionCardFactory makeCard,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_makeCard(std::move(makeCard))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new FoldHeader(this);
    // The header's expanded state starts from the model, so the stored fold choice shows from the
    // first frame.
    setExpandedState(m_header, m_model.isCompletedExpanded());
    auto *headerRow = row(m_header, 6);
    headerRow->addWidget(new TextLabel(QStringLiteral("Completed Sessions"), systemFont(14, FontWeight::medium),
                                       Theme::textPrimary(), m_header));
    auto *badge = new CountBadge(m_header);
    auto *badgeRow = row(badge, 0);
    badgeRow->setContentsMargins(6, 2, 6, 2);
    m_count = new TextLabel(QString(), systemFont(11), Theme::textSecondary(), badge);
    badgeRow->addWidget(m_count);
    headerRow->addWidget(badge);
    headerRow->addStretch(1);
    m_chevron = new SymbolIcon(QStringLiteral("chevron.up"), 10, Theme::textSecondary(), m_header);
    headerRow->addWidget(m_chevron);
    m_header->setAccessibleName(QStringLiteral("Completed Sessions"));
    column->addWidget(m_header);
    // A click only flips the model's flag. The chevron, the header state and the fold follow on
    // the next refresh, which reads it back.
    connect(m_header, &QAbstractButton::clicked, this,
            [this] { m_model.setCompletedExpanded(!m_model.isCompletedExpanded()); });

    // What the header folds: the empty state or the list.
    auto *body = new QWidget(this);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);

    m_empty = new QWidget(body);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 20, 0, 20);
    empty->setSpacing(8);
    empty->addWidget(new SymbolIcon(QStringLiteral("clock"), 20, withOpacity(Theme::textSecondary(), 0.5), m_empty), 0,
                     Qt::AlignHCenter);
    empty->addWidget(
        new TextLabel(QStringLiteral("No sessions yet today"), systemFont(12), Theme::textSecondary(), m_empty), 0,
        Qt::AlignHCenter);
    bodyColumn->addWidget(m_empty);

    m_list = new QWidget(body);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 12, 0, 0);
    m_listLayout->setSpacing(8);
    m_moreRow = new QWidget(m_list);
    auto *more = row(m_moreRow, 4);
    more->setContentsMargins(0, 4, 0, 0);
    more->addStretch(1);
    more->addWidget(new SymbolIcon(QStringLiteral("chevron.down"), 9, Theme::textSecondary(), m_moreRow));
    m_more = new TextLabel(QString(), systemFont(11), Theme::textSecondary(), m_moreRow);
    more->addWidget(m_more);
    more->addStretch(1);
    m_listLayout->addWidget(m_moreRow);
    bodyColumn->addWidget(m_list);
    column->addWidget(body);
    // FoldReveal folds the whole body, so the empty state and the list open and close with the
    // same spring.
    m_fold = new FoldReveal(body, kFoldSpring, this);

    refresh();
}

void CompletedSessionsSection::refresh()
{
    const QList<FocusSession> sessions = m_model.todaysSessions();
    const bool expanded = m_model.isCompletedExpanded();
    // parentWidget is the CountBadge, so the whole capsule hides when there are no sessions rather
    // than showing 0.
    m_count->parentWidget()->setVisible(!sessions.isEmpty());
    m_count->setText(QString::number(sessions.size()));
    m_chevron->setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    setExpandedState(m_header, expanded);

    m_empty->setVisible(sessions.isEmpty());
    m_list->setVisible(!sessions.isEmpty());
    // The fold follows the model each refresh, while the empty state or the list inside it is
    // chosen by whether there are sessions.
    m_fold->setOpen(expanded);

    const CompletedListLayout layout = completedListLayout(sessions.size());
    QList<QUuid> ids;
    // The ids of the first sessions, up to five, are what decide whether the shown cards must be
    // rebuilt.
    for (int i = 0; i < layout.cards; ++i)
        ids << sessions.at(i).id;
    // The cards are made again only when the sessions shown changed.
    if (ids != m_shownIds) {
        // Old cards are deleted and new ones inserted at indices 0 to 4, before m_moreRow, which
        // stays the last item in the layout.
        qDeleteAll(m_cards);
        m_cards.clear();
        for (int i = 0; i < layout.cards; ++i) {
            // The factory receives each session, the model and m_list as parent, so the cards
            // belong to the list.
            QWidget *card = m_makeCard(sessions.at(i), m_model, m_list);
            m_listLayout->insertWidget(i, card);
            m_cards << card;
        }
        m_shownIds = ids;
    }
    m_moreRow->setVisible(layout.moreText.has_value());
    m_more->setText(layout.moreText.value_or(QString()));
}

QString CompletedSessionsSection::countText() const
{
    // Reports no count while the badge is hidden, which is the case with no sessions.
    return m_count->parentWidget()->isVisibleTo(this) ? m_count->text() : QString();
}

QString CompletedSessionsSection::moreText() const
{
    // The line only counts as shown when the fold is open and both the list and its more row are
    // visible.
    return m_fold->isOpen() && m_list->isVisibleTo(this) && m_moreRow->isVisibleTo(this) ? m_more->text() : QString();
}

bool CompletedSessionsSection::showsEmptyState() const
{
    // The empty state counts as shown only while the fold is open and there are no sessions.
    return m_fold->isOpen() && m_empty->isVisibleTo(this);
}

} // namespace tamlo

#include "moc_DashboardSections.cpp"
