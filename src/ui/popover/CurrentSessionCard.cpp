/*
 * Builds the live session card and the level bar inside it. The constructor lays out fixed labels
 * and connects the engine's and tracker's change signals to the request slot of m_queued, whose
 * callback is refresh(). refresh() takes one snapshot from runningSessionFigures and
 * liveSessionClock and pushes it into the labels, the bar, the per-category rows and the outlook
 * row. It also stores the level in m_level, which paintEvent reads for the outline colour, so the
 * border follows the last refresh. The activity rows are kept in m_rows and grown or shrunk to
 * match the category count, so existing row widgets are reused.
 */
#include "ui/popover/CurrentSessionCard.h"

#include "engine/FocusEngineInterface.h"
#include "engine/FocusLevelRules.h"
#include "engine/SessionFigures.h"
#include "engine/TextFormatting.h"
#include "tracking/AppTrackerInterface.h"
#include "ui/components/CardShadow.h"
#include "ui/components/ColorDot.h"
#include "ui/components/Painting.h"
#include "ui/components/SpokenText.h"
#include "ui/components/StatusStop.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/shared/LiveSessionClock.h"
#include "ui/shared/SessionCardRules.h"
#include "ui/shared/SessionWidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Used for both the card shadow and the painted outline so their corners line up.
constexpr double kCornerRadius = 12;
constexpr int kPadding = 16;
// The bar paths use a radius of 4, half of this height, so both ends of the track and of the fill
// are fully round.
constexpr int kBarHeight = 8;

} // namespace

// ---------------------------------------------------------------------------------

LevelProgressBar::LevelProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kBarHeight);
    // Fixed height with expanding width: the bar stretches across the card's column.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Level progress"));
    // A keyboard stop: a screen reader reads its figures in words.
    StatusStop::attach(this, 4, false);
    // Runs setLevel once so m_progress and the spoken description are filled before the first
    // paint or refresh.
    setLevel(FocusLevel::idle);
}

void LevelProgressBar::setLevel(FocusLevel level)
{
    m_level = level;
    // m_progress is a fraction of the track, and it is scaled by 100 for the spoken percent: a
    // fill of 0.5 is read as the level's name followed by formatPercent(50).
    m_progress = levelBarFill(level);
    setAccessibleDescriptionIfChanged(this,
                                      displayName(level) + QStringLiteral(", ") + formatPercent(m_progress * 100));
    update();
}

void LevelProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    QPainterPath shape;
    shape.addRoundedRect(track, 4, 4);
    painter.fillPath(shape, withOpacity(SystemColors::gray(), 0.2));
    // The fill width is the track width times the fraction, so a 200-pixel track at 0.25 fills 50
    // pixels. At zero the early return leaves only the gray track.
    const double width = track.width() * m_progress;
    if (width <= 0)
        return;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, width, track.height()), 4, 4);
    // The gradient runs from 0 to the fill's own width, not the track's, so the whole level
    // gradient always shows within the filled part.
    painter.fillPath(fill, toQLinearGradient(focusLevelGradient(m_level), QPointF(0, 0), QPointF(width, 0)));
}

// ---------------------------------------------------------------------------------

CurrentSessionCard::CurrentSessionCard(FocusEngineInterface *viewModel, AppTrackerInterface *appTracker,
                                       QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_appTracker(appTracker)
    , m_queued(new QueuedRefresh(this, [this] { refresh(); }))
    , m_elapsed(new TextLabel(QString(), systemFont(13, FontWeight::semibold), SystemColors::label(), this))
    , m_appPart(new QWidget(this))
    , m_category(new TextLabel(QString(), systemFont(13, FontWeight::medium), SystemColors::label(), m_appPart))
    , m_app(new TextLabel(QString(), systemFont(13, FontWeight::medium), SystemColors::label(), m_appPart))
    , m_placePart(new QWidget(this))
    , m_place(new TextLabel(QString(), systemFont(13, FontWeight::medium), SystemColors::label(), m_placePart))
    , m_levelName(new TextLabel(QString(), systemFont(12, FontWeight::semibold), QColor(), this))
    , m_bar(new LevelProgressBar(this))
    , m_activity(new QWidget(this))
    , m_activityRows(nullptr)
    , m_outlook(new QWidget(this))
    , m_outlookSymbol(new SymbolIcon(QString(), 12, SystemColors::blue(), m_outlook))
    , m_outlookCaption(new TextLabel(QString(), systemFont(12), SystemColors::secondaryLabel(), m_outlook))
    , m_outlookText(new TextLabel(QString(), systemFont(12, FontWeight::medium, FontDesign::monospaced),
                                  SystemColors::blue(), m_outlook))
{
    setAccessibleName(QStringLiteral("Current Session"));
    (new CardShadow(this, kCornerRadius))->setLook(faintCardShadow());
    m_elapsed->setTicking(QStringLiteral("Elapsed time"));
    m_outlookText->setTicking(QStringLiteral("Time to the next level"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);

    column->addWidget(m_elapsed);
    m_elapsed->setAccessibleDescription(QStringLiteral("Elapsed time"));

    // What and where.
    auto *activity = new QHBoxLayout;
    activity->setSpacing(4);
    auto *appRow = new QHBoxLayout(m_appPart);
    appRow->setContentsMargins(0, 0, 0, 0);
    appRow->setSpacing(4);
    appRow->addWidget(m_category);
    m_in = new TextLabel(QStringLiteral("in"), systemFont(13), SystemColors::secondaryLabel(), m_appPart);
    appRow->addWidget(m_in);
    // With stretch 1, the application name takes the row's spare width and is the label that gets
    // cut short, while the category and "in" keep their size.
    m_app->setElided();
    appRow->addWidget(m_app, 1);
    auto *placeRow = new QHBoxLayout(m_placePart);
    placeRow->setContentsMargins(0, 0, 0, 0);
    placeRow->setSpacing(4);
    placeRow->addWidget(
        new TextLabel(QStringLiteral("•"), systemFont(13), SystemColors::secondaryLabel(), m_placePart));
    placeRow->addWidget(
        new TextLabel(QStringLiteral("at"), systemFont(13), SystemColors::secondaryLabel(), m_placePart));
    m_place->setElided();
    placeRow->addWidget(m_place, 1);
    // The application part and the place part split the row evenly; refresh hides either one when
    // it has nothing to show.
    activity->addWidget(m_appPart, 1);
    activity->addWidget(m_placePart, 1);
    column->addLayout(activity);

    // The level and its bar.
    auto *levelBlock = new QVBoxLayout;
    levelBlock->setSpacing(8);
    auto *levelRow = new QHBoxLayout;
    levelRow->setSpacing(8);
    levelRow->addWidget(new TextLabel(QStringLiteral("Focus Level:"), systemFont(12, FontWeight::medium),
                                      SystemColors::secondaryLabel(), this));
    levelRow->addWidget(m_levelName);
    levelRow->addStretch(1);
    levelBlock->addLayout(levelRow);
    levelBlock->addWidget(m_bar);
    column->addLayout(levelBlock);

    // Time per category.
    m_activityRows = new QVBoxLayout(m_activity);
    m_activityRows->setContentsMargins(0, 0, 0, 0);
    m_activityRows->setSpacing(6);
    m_activityRows->addWidget(new TextLabel(QStringLiteral("Activity Breakdown:"), systemFont(12, FontWeight::medium),
                                            SystemColors::secondaryLabel(), m_activity));
    column->addWidget(m_activity);

    // What comes next.
    auto *outlookRow = new QHBoxLayout(m_outlook);
    outlookRow->setContentsMargins(0, 0, 0, 0);
    outlookRow->setSpacing(4);
    outlookRow->addWidget(m_outlookSymbol, 0, Qt::AlignVCenter);
    outlookRow->addWidget(m_outlookCaption);
    m_outlookText->setAccessibleDescription(QStringLiteral("Time to the next level"));
    outlookRow->addWidget(m_outlookText);
    outlookRow->addStretch(1);
    column->addWidget(m_outlook);

    // With no engine, nothing is connected and refresh returns at once, so the card keeps its
    // empty labels.
    if (viewModel) {
        for (auto signal : {&FocusEngineInterface::elapsedSecondsChanged, &FocusEngineInterface::focusLevelChanged,
                            &FocusEngineInterface::currentSessionActivityBreakdownChanged,
                            &FocusEngineInterface::timeToNextLevelChanged,
                            &FocusEngineInterface::sessionLocationDisplayStringChanged})
            connect(viewModel, signal, m_queued, &QueuedRefresh::request);
    }
    if (appTracker)
        connect(appTracker, &AppTrackerInterface::currentAppChanged, m_queued, &QueuedRefresh::request);
    // Fills the card straight away, before any change signal has arrived.
    refresh();
}

void CurrentSessionCard::refresh()
{
    // m_viewModel is a QPointer, so if the engine has been destroyed this is null and refresh
    // stops here.
    const FocusEngineInterface *engine = m_viewModel;
    if (!engine)
        return;
    // Level, place and categories all come from this one snapshot, so the rows and the level agree
    // within a refresh.
    const RunningSessionFigures figures = runningSessionFigures(*engine);
    const FocusLevel level = figures.level;

    // The clock the live cards draw, which they say too.
    const LiveSessionClock clock = liveSessionClock(figures);
    setTextIfChanged(m_elapsed, formatElapsedTime(clock.sessionSeconds));

    // A missing tracker gives nullopt, which hides the application part.
    const std::optional<CurrentActivity> activity =
        currentActivity(m_appTracker ? m_appTracker->currentApp() : std::nullopt);
    m_appPart->setVisible(activity.has_value());
    if (activity) {
        setTextIfChanged(m_category, activity->category);
        setTextIfChanged(m_app, activity->app);
    }
    const std::optional<QString> place = figures.place;
    m_placePart->setVisible(place.has_value());
    if (place)
        setTextIfChanged(m_place, *place);

    // The empty-text check covers the first refresh: m_level starts as idle, so an idle engine
    // would otherwise never set the name. update() repaints the outline in the new level's colour.
    if (level != m_level || m_levelName->text().isEmpty()) {
        m_level = level;
        m_levelName->setText(displayName(level));
        m_levelName->setColor(focusLevelColor(level));
        update();
    }
    m_bar->setLevel(level);

    // Whether the block shows depends on the engine's breakdown, while the rows themselves are
    // built from figures.categories.
    m_activity->setVisible(!engine->currentSessionActivityBreakdown().isEmpty());
    const QList<RunningCategory> &rows = figures.categories;
    // Extra rows are deleted from the back: with three rows shown and one category, the last two
    // row widgets are destroyed.
    while (m_rows.size() > size_t(rows.size())) {
        delete m_rows.back().row;
        m_rows.pop_back();
    }
    // Missing rows are appended after the heading, so rows already present keep their widgets and
    // only their texts change below.
    while (m_rows.size() < size_t(rows.size())) {
        ActivityRowWidgets widgets;
        widgets.row = new QWidget(m_activity);
        auto *line = new QHBoxLayout(widgets.row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        widgets.dot = new ColorDot(QColor(), 6, widgets.row);
        widgets.name = new TextLabel(QString(), systemFont(12), SystemColors::label(), widgets.row);
        widgets.share = new TextLabel(QString(), systemFont(12, FontWeight::medium, FontDesign::monospaced),
                                      SystemColors::secondaryLabel(), widgets.row);
        widgets.seconds = new TextLabel(QString(), systemFont(11, FontWeight::regular, FontDesign::monospaced),
                                        SystemColors::gray(), widgets.row);
        widgets.seconds->setTicking(QStringLiteral("Time in the application"));
        line->addWidget(widgets.dot, 0, Qt::AlignVCenter);
        line->addWidget(widgets.name);
        line->addStretch(1);
        line->addWidget(widgets.share);
        line->addWidget(widgets.seconds);
        m_activityRows->addWidget(widgets.row);
        m_rows.push_back(widgets);
    }
    // After the two loops m_rows has exactly rows.size() entries, so rows.at(i) stays in range.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const ActivityRowWidgets &widgets = m_rows[i];
        const RunningCategory &row = rows.at(qsizetype(i));
        widgets.dot->setColor(toQColor(color(row.category)));
        setTextIfChanged(widgets.name, rawValue(row.category));
        setTextIfChanged(widgets.share, formatPercent(row.share));
        setTextIfChanged(widgets.seconds, formatElapsedTime(row.seconds));
    }

    const std::optional<double> next = clock.secondsToNextLevel;
    // The case is chosen from the clock's seconds to the next level and the level. Each case sets
    // every look it needs, because the previous refresh may have taken a different case.
    switch (sessionOutlook(next, level)) {
    case SessionOutlook::none:
        m_outlook->hide();
        break;
    case SessionOutlook::nextLevel:
        // Restores the symbol, colour, caption font and visible time text that the peak-state case
        // changes.
        m_outlookSymbol->setSymbol(QStringLiteral("arrow.up.circle.fill"));
        m_outlookSymbol->setColor(SystemColors::blue());
        m_outlookCaption->setFont(systemFont(12));
        m_outlookCaption->setColor(SystemColors::secondaryLabel());
        setTextIfChanged(m_outlookCaption, QStringLiteral("Next Level:"));
        setTextIfChanged(m_outlookText, formatElapsedTime(*next));
        m_outlookText->show();
        m_outlook->show();
        break;
    case SessionOutlook::peakState:
        m_outlookSymbol->setSymbol(QStringLiteral("star.fill"));
        m_outlookSymbol->setColor(SystemColors::yellow());
        m_outlookCaption->setFont(systemFont(12, FontWeight::semibold));
        m_outlookCaption->setColor(SystemColors::yellow());
        setTextIfChanged(m_outlookCaption, QStringLiteral("In Peak State"));
        // Only the caption shows in the peak state; the countdown label is hidden until the
        // next-level case shows it again.
        m_outlookText->hide();
        m_outlook->show();
        break;
    }
}

QStringList CurrentSessionCard::activityTexts() const
{
    QStringList texts;
    // isVisibleTo(this) leaves out a part that refresh hid, even while the card itself is not on
    // screen; empty labels are skipped too. The "•" and "at" labels are not listed.
    for (const TextLabel *label : {m_category, m_in, m_app, m_place})
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

QList<QStringList> CurrentSessionCard::activityRows() const
{
    QList<QStringList> rows;
    // Rows come in the order of the last refresh's categories.
    for (const ActivityRowWidgets &widgets : m_rows)
        rows << QStringList{widgets.name->text(), widgets.share->text(), widgets.seconds->text()};
    return rows;
}

void CurrentSessionCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Refreshes on show so the card is current when it appears, not only after the next change
    // signal.
    refresh();
}

void CurrentSessionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The 2-point outline is centred on the edge: half of it lies inside.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, SystemColors::controlBackground());
    // Border colour comes from m_level, so it matches the level name set in refresh.
    painter.setPen(QPen(focusLevelColor(m_level), 2));
    painter.drawPath(shape);
}

} // namespace tamlo

#include "moc_CurrentSessionCard.cpp"
