// The main window's Analytics page: a period without sessions, the 7 and 30 days of a
// busy month and of fifty minutes, and the pointer over a bar, a donut sector and a
// day of the trend.
#include "FakeFocusEngine.h"
#include "ScreenRegistry.h"

#include "ui/mainwindow/analytics/AnalyticsView.h"
#include "ui/mainwindow/analytics/CategoryChart.h"

#include <QTimer>

#include <cmath>
#include <functional>
#include <numbers>

namespace tamlo::screenshots {

namespace {

// A month of work: most days two or three sessions in a few applications, at home,
// at the office or in a café; weekends lighter, one day off.
QList<FocusSession> busyMonth(const QDateTime &now)
{
    const QStringList apps{"VS Code",
                           "LibreOffice Writer",
                           "Slack",
                           "Firefox",
                           "ChatGPT",
                           "Figma",
                           "Terminal",
                           "Notes",
                           "com.todesktop.230313mzl4w4u92",
                           "Mail",
                           "Document Viewer",
                           "Music"};
    const QStringList places{"Home", "Office", "Café Mitte"};
    QList<FocusSession> sessions;
    for (int day = 0; day < 30; ++day) {
        if (day == 4)
            continue;
        const QDate date = now.toLocalTime().date().addDays(-day);
        const int count = 1 + (day * 7) % 3;
        for (int i = 0; i < count; ++i) {
            FocusSession s;
            s.id = QUuid::createUuid();
            s.startTime = QDateTime(date, QTime(8 + i * 3, (day * 13) % 50)).toUTC();
            if (s.startTime > now)
                continue;
            s.activeDuration = 1200 + ((day * 37 + i * 53) % 60) * 60;
            s.endTime = s.startTime.addSecs(qint64(s.activeDuration) + 300);
            s.timeToDeep1 = 480 + (day % 5) * 120;
            QMap<QString, double> usage;
            for (int a = 0; a < 3; ++a)
                usage.insert(apps[(day + i * 2 + a * 3) % apps.size()], s.activeDuration * (a == 0 ? 0.6 : 0.2));
            s.appUsageBreakdown = usage;
            s.finalPlaceName = places[(day + i) % places.size()];
            sessions.prepend(s);
        }
    }
    std::sort(sessions.begin(), sessions.end(),
              [](const FocusSession &a, const FocusSession &b) { return a.startTime > b.startTime; });
    return sessions;
}

// Fifty minutes of focus over the period: a few short sessions on single days, the
// rest of the period empty, so the axes run under an hour and the curve rises from
// and falls back to zero.
QList<FocusSession> fiftyMinutes(const QDateTime &now, AnalyticsPeriod period)
{
    struct Part
    {
        int daysAgo;
        double minutes;
        QMap<QString, double> usage;
    };
    const QList<Part> parts = period == AnalyticsPeriod::sevenDays
                                  ? QList<Part>{{1, 20, {{"XTerm", 1200}}},
                                                {3, 18, {{"Kate", 700}, {"Firefox", 380}}},
                                                {5, 12, {{"XTerm", 500}, {"Tamlo", 220}}}}
                                  : QList<Part>{{4, 25, {{"XTerm", 1500}}}, {19, 25, {{"LibreOffice Writer", 1500}}}};
    QList<FocusSession> sessions;
    for (const Part &part : parts) {
        FocusSession s;
        s.id = QUuid::createUuid();
        s.startTime = QDateTime(now.toLocalTime().date().addDays(-part.daysAgo), QTime(10, 0)).toUTC();
        s.activeDuration = part.minutes * 60;
        s.endTime = s.startTime.addSecs(qint64(s.activeDuration) + 240);
        s.maxLevel = FocusLevel::warmUp;
        s.appUsageBreakdown = part.usage;
        s.primaryApp = part.usage.firstKey();
        s.finalPlaceName = QStringLiteral("Home");
        sessions.append(s);
    }
    return sessions;
}

struct Look
{
    bool withSessions = true;
    bool fiftyMinutes = false;
    AnalyticsPeriod period = AnalyticsPeriod::sevenDays;
    // Runs once the page is laid out, for what the pointer would do.
    std::function<void(AnalyticsView &)> pointer;
};

QWidget *page(ScreenContext &context, const Look &look)
{
    auto *engine = new test::FakeFocusEngine(context.owner);
    engine->clock.set(context.clock.now());
    if (look.fiftyMinutes)
        engine->setSessionHistory(fiftyMinutes(context.clock.now(), look.period));
    else if (look.withSessions)
        engine->setSessionHistory(busyMonth(context.clock.now()));
    auto *view = new AnalyticsView(AnalyticsServices{context.clock, engine});
    view->model()->setSelectedPeriod(look.period);
    if (look.pointer) {
        QTimer::singleShot(0, view, [view, pointer = look.pointer] { pointer(*view); });
    }
    return view;
}

void addPage(ScreenList &screens, const QString &name, const Look &look, int height)
{
    screens.add(
        QStringLiteral("analytics/") + name, [look](ScreenContext &context) { return page(context, look); },
        QSize(780, height), 0);
}

// The pointer on the ring in the middle of the first sector.
void pointAtFirstSector(AnalyticsView &view)
{
    DonutChart *donut = view.categoryChart()->donut();
    const QList<SliceAngles> angles = sliceAngles(view.model()->snapshot().slices);
    if (angles.isEmpty())
        return;
    const DonutRing ring = donutRing(QSizeF(donut->size()));
    const double angle = (angles[0].start + angles[0].end) / 2 * std::numbers::pi / 180;
    const double radius = (ring.inner + ring.outer) / 2;
    view.model()->moveOverDonut(ring.centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle)));
}

} // namespace

void addAnalyticsScreens(ScreenList &screens)
{
    addPage(screens, QStringLiteral("empty-period"), {.withSessions = false}, 1300);
    addPage(screens, QStringLiteral("seven-days"), {}, 1580);
    addPage(screens, QStringLiteral("thirty-days"), {.period = AnalyticsPeriod::thirtyDays}, 1580);
    addPage(screens, QStringLiteral("fifty-minutes-seven-days"), {.fiftyMinutes = true}, 1480);
    addPage(screens, QStringLiteral("fifty-minutes-thirty-days"),
            {.fiftyMinutes = true, .period = AnalyticsPeriod::thirtyDays}, 1480);
    addPage(screens, QStringLiteral("hover-bar"),
            {.pointer = [](AnalyticsView &view) { view.model()->hoverApp(QStringLiteral("LibreOffice Writer")); }},
            1580);
    addPage(screens, QStringLiteral("hover-slice"), {.pointer = pointAtFirstSector}, 1580);
    addPage(screens, QStringLiteral("hover-location"),
            {.fiftyMinutes = true,
             .pointer = [](AnalyticsView &view) { view.model()->hoverLocation(QStringLiteral("Home")); }},
            1480);
    addPage(screens, QStringLiteral("hover-trend-point"),
            {.period = AnalyticsPeriod::fourteenDays,
             .pointer = [](AnalyticsView &view) { view.model()->hoverDay(view.model()->snapshot().points[9].date); }},
            1580);
}

} // namespace tamlo::screenshots
