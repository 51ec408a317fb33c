/*
 * Sorts applications into categories with static tables and keyword rules, and as an instance
 * follows the application in front. update is where app sessions open and close: it reads the
 * desktop through look, ends the running session and adds its seconds to m_appTimeTotals, then
 * opens a session for a newly seen application. tick runs on the one-second timer, republishes the
 * current application and calls update only when the application in front changed; the source's
 * activation and nothing-in-front notices call update directly. look also settles the departure
 * kept aside when nothing was in front, reinstating it when our popover is what stood in between.
 * m_currentApp and m_trackedApps change only through setters that emit their change signals.
 */
#include "tracking/AppTracker.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/Uuid.h"
#include "tracking/CategoryTables.h"
#include "tracking/LinuxAppCategories.h"

#include <QLatin1StringView>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace tamlo {

namespace {

using namespace category_tables;

// Applications whose category the name alone would get wrong or would not know.
constexpr std::pair<const char *, AppCategory> kBundleRows[] = {
    {"com.quellhaven.tamlo", kTamlo},
    {"com.quellhaven.Tamlo", kTamlo},

    {"com.openai.chatgpt", kAi},
    {"com.anthropic.claude", kAi},
    {"com.perplexity.perplexity", kAi},
    {"com.google.bard", kAi},

    {"com.apple.Pages", kWriting},
    {"com.apple.iWork.Pages", kWriting},
    {"com.apple.TextEdit", kWriting},
    {"com.apple.Notes", kWriting},
    {"com.ulyssesapp.mac", kWriting},
    {"com.bear.app", kWriting},
    {"com.ia.writer", kWriting},
    {"com.microsoft.Word", kWriting},
    {"com.google.Chrome.app.0", kWriting},
    {"com.notion.id", kWriting},

    {"com.apple.dt.Xcode", kCoding},
    {"com.microsoft.VSCode", kCoding},
    {"com.todesktop.230313mzl4w4u92", kCoding},
    {"com.jetbrains.intellij", kCoding},
    {"com.sublimetext.4", kCoding},
    {"com.sublimetext.3", kCoding},
    {"com.panic.Nova", kCoding},
    {"com.github.atom", kCoding},

    {"com.blackmagic-design.DaVinciResolve", kCreation},
    {"com.capcut.desktop", kCreation},
    {"com.apple.FinalCut", kCreation},
    {"com.apple.FinalCutPro", kCreation},
    {"com.adobe.PremierePro", kCreation},
    {"com.adobe.AfterEffects", kCreation},
    {"com.adobe.Photoshop", kCreation},
    {"com.adobe.Illustrator", kCreation},
    {"com.figma.Desktop", kCreation},
    {"com.bohemiancoding.sketch3", kCreation},
    {"com.adobe.InDesign", kCreation},
    {"com.adobe.Lightroom", kCreation},
    {"com.affinity.serif.Designer", kCreation},
    {"com.affinity.serif.Photo", kCreation},
    {"com.affinity.serif.Publisher", kCreation},

    {"com.obsidian.obsidian", kResearch},

    {"com.tinyspeck.slackmacgap", kCommunication},
    {"com.microsoft.teams", kCommunication},
    {"com.microsoft.Outlook", kCommunication},
    {"com.apple.mail", kCommunication},
    {"com.apple.MobileSMS", kCommunication},
    {"com.twitter.twitter-mac", kCommunication},
    {"com.facebook.archon", kCommunication},
    {"com.atebits.Tweetie2", kCommunication},
    {"com.discord.Discord", kCommunication},
    {"com.zoom.ZoomOpener", kCommunication},
    {"us.zoom.xos", kCommunication},

    // Browsers are admin here; while one is in front the engine uses the site's category.
    {"com.apple.finder", kAdmin},
    {"com.apple.systempreferences", kAdmin},
    {"com.apple.Safari", kAdmin},
    {"com.google.Chrome", kAdmin},

    {"com.netflix.Netflix", kLeisure},
    {"com.apple.TV", kLeisure},
    {"com.spotify.client", kLeisure},
    {"com.tidal.desktop", kLeisure},
    {"com.apple.Music", kLeisure},
    {"com.valvesoftware.steam", kLeisure},
    {"com.epicgames.EpicGamesLauncher", kLeisure},
    {"com.blizzard.BattleNet", kLeisure},
};

// One category with its keywords, each tested as a substring of the lower-cased application name.
struct KeywordRule
{
    std::vector<QLatin1StringView> keywords;
    AppCategory category;
};

// The views refer to the string literals themselves, which have static storage, so the static rule
// tables can keep them.
std::vector<QLatin1StringView> words(std::initializer_list<const char *> list)
{
    std::vector<QLatin1StringView> result;
    result.reserve(list.size());
    for (const char *word : list)
        result.emplace_back(word);
    return result;
}

// Tested in this order on the lower-cased name; the first keyword found decides.
// Between the AI names and the writing words sits the "ai" + "assistant"/"chat" rule.
const std::vector<KeywordRule> &aiNameRule()
{
    // Kept apart from the general rules so the assistants' names are tried before the "ai" rule
    // and the desktop entry. For example, "Claude" lowers to "claude" and gives AI here.
    static const std::vector<KeywordRule> rule = {
        {words({"chatgpt", "claude", "perplexity", "bard", "copilot", "gemini"}), kAi},
    };
    return rule;
}

const std::vector<KeywordRule> &keywordRules()
{
    // Order matters because matching is by substring and the first hit wins: "Mail Notes" contains
    // "notes", which the writing rule tries first, so it is writing and not communication.
    static const std::vector<KeywordRule> rules = {
        {words({"pages", "notes", "text", "writer", "word", "docs", "ulysses", "bear", "scrivener", "notion"}),
         kWriting},
        {words({"xcode", "cursor", "code", "editor", "sublime", "nova", "atom", "intellij", "pycharm", "webstorm",
                "phpstorm", "rubymine", "android studio"}),
         kCoding},
        {words({"davinci",  "capcut",    "final cut",  "premiere", "after effects", "photoshop", "illustrator",
                "indesign", "lightroom", "figma",      "sketch",   "affinity",      "blender",   "cinema 4d",
                "maya",     "logic",     "garageband", "ableton",  "pro tools",     "audition"}),
         kCreation},
        {words({"obsidian", "roam", "logseq"}), kResearch},
        {words({"slack", "teams", "mail", "message", "outlook", "twitter", "facebook", "instagram", "discord", "zoom",
                "whatsapp", "telegram"}),
         kCommunication},
        {words({"finder", "safari", "chrome", "system", "preferences", "settings"}), kAdmin},
        {words({"netflix", "youtube", "spotify", "tidal", "music", "tv", "steam", "epic games", "battlenet", "game",
                "twitch", "hulu", "disney", "prime video", "plex", "vlc", "quicktime"}),
         kLeisure},
    };
    return rules;
}

// Rules are tried in order, and within a rule its keywords in listed order; the first rule with
// any keyword in the text decides. An empty name matches nothing.
std::optional<AppCategory> firstMatch(const QString &lower, const std::vector<KeywordRule> &rules)
{
    for (const KeywordRule &rule : rules) {
        for (const QLatin1StringView keyword : rule.keywords) {
            if (lower.contains(keyword))
                return rule.category;
        }
    }
    return std::nullopt;
}

// A plain case-sensitive substring test, so callers pass lower-cased text.
bool containsAny(const QString &text, std::initializer_list<const char *> list)
{
    for (const char *word : list) {
        if (text.contains(QLatin1StringView(word)))
            return true;
    }
    return false;
}

} // namespace

const QHash<QString, AppCategory> &AppTracker::bundleCategories()
{
    // Built once; a function-local static is initialised thread-safely.
    static const QHash<QString, AppCategory> table = [] {
        QHash<QString, AppCategory> hash;
        hash.reserve(qsizetype(std::size(kBundleRows)));
        // Keys are stored verbatim and looked up case-sensitively, which is why both spellings of
        // the program's own identifier are listed. A repeated identifier would keep the category
        // of its last row.
        for (const auto &[bundleId, category] : kBundleRows)
            hash.insert(QString::fromLatin1(bundleId), category);
        return hash;
    }();
    return table;
}

AppCategory AppTracker::categorize(const QString &name, const std::optional<QString> &bundleId,
                                   const QStringList &desktopCategories)
{
    // The bundle tables outrank every name rule. For example, "com.google.Chrome.app.0" is writing
    // and "com.google.Chrome" is admin, whatever the window's name.
    if (bundleId) {
        const auto &table = bundleCategories();
        const auto it = table.constFind(*bundleId);
        if (it != table.constEnd())
            return *it;
        // The Linux desktop-id table is consulted only when the built-in table lacks the exact
        // identifier.
        if (const std::optional<AppCategory> linux = linuxDesktopIdCategory(*bundleId))
            return *linux;
    }

    // Every name rule below compares against this lower-cased copy.
    const QString lower = name.toLower();
    // Only the exact name matches here; a longer name containing "tamlo" goes on to the later
    // rules.
    if (lower == QLatin1StringView("tamlo"))
        return AppCategory::tamlo;
    if (const std::optional<AppCategory> linux = linuxAppNameCategory(lower))
        return *linux;
    if (const auto category = firstMatch(lower, aiNameRule()))
        return *category;
    // "ai" is a substring test, so it also matches inside longer words. For example, "AI Chat"
    // lowers to "ai chat" and gives AI.
    if (lower.contains(QLatin1StringView("ai")) && containsAny(lower, {"assistant", "chat"}))
        return AppCategory::ai;
    // An application the tables do not list is what its desktop entry says it is, as
    // a listed one is; the assistants' own names, whose entries call them chats, stay AI.
    if (const std::optional<AppCategory> entry = desktopEntryCategory(desktopCategories))
        return *entry;
    // When no rule matches, the result is other, for example for an empty name.
    return firstMatch(lower, keywordRules()).value_or(AppCategory::other);
}

bool AppTracker::isContentConsumptionApp(const QString &bundleId, const QString &name)
{
    // Both strings are lower-cased, so the matching ignores case, and a hit in any one list is
    // enough. Short words such as "ted" match inside any longer name that contains them.
    const QString id = bundleId.toLower();
    const QString app = name.toLower();
    return containsAny(app, {"youtube", "udemy", "coursera", "khan academy", "ted"}) ||
           containsAny(id, {"youtube", "udemy", "coursera"}) || containsAny(app, {"preview", "pdf"}) ||
           containsAny(app, {"kindle", "adobe reader", "acrobat"}) || containsAny(id, {"kindle", "adobe.acrobat"}) ||
           containsAny(app, {"vlc", "quicktime", "iina"}) || containsAny(id, {"vlc", "iina"}) ||
           containsAny(app, {"podcast", "overcast", "pocket casts"}) || containsAny(id, {"overcast", "pocketcasts"}) ||
           containsAny(app, {"keynote", "powerpoint", "presentation"}) || containsAny(id, {"keynote", "powerpoint"});
}

// ---------------------------------------------------------------------------------
// The instance

namespace {

// Used when the source omits the identifier or the name. All applications without an identifier
// then share the "unknown" entry in the totals and in the tracked list.
const QString kUnknownBundleId = QStringLiteral("unknown");
const QString kUnknownName = QStringLiteral("Unknown App");

} // namespace

// m_source is a QPointer, so if the source is destroyed, look sees nothing in front.
AppTracker::AppTracker(FrontmostAppSource &source, const Clock &clock, Scheduler &scheduler, QObject *parent)
    : AppTrackerInterface(parent)
    , m_source(&source)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
    // Every activation the desktop reports is passed on (the focus engine counts
    // them); while tracking, it also updates the application in front first.
    connect(&source, &FrontmostAppSource::applicationActivated, this, &AppTracker::handleActivation);
    // The application in front left it and none took its place: its app session is
    // dropped and nothing is current (the poll does nothing while nothing is in front,
    // so only this notice tells). No application was activated.
    connect(&source, &FrontmostAppSource::nothingInFront, this, [this] {
        // m_observing is false after stopTracking, so these notices change nothing while tracking
        // is stopped.
        if (m_observing)
            update();
    });
    // Tracking starts here, so the application in front when the tracker is made gets its app
    // session at once.
    startTracking();
}

void AppTracker::handleActivation()
{
    // Our popover opening over the application in front, and the desktop giving
    // that application the front back when it closes, are no switch of application.
    const bool fromOurPopover = m_popoverInFront;
    // look changes m_popoverInFront, so the flag is read above before this call. An activation
    // landing on our popover, or on nothing while it shows, returns here without emitting.
    if (passesOver(look()))
        return;
    // The identifier is compared before and after update. Example: A is current, our popover opens
    // and closes, and the desktop activates A again; fromOurPopover is true and both values are A,
    // so no signal is emitted.
    const std::optional<QString> before = m_currentApp ? std::optional(m_currentApp->bundleIdentifier) : std::nullopt;
    if (m_observing)
        update();
    const std::optional<QString> after = m_currentApp ? std::optional(m_currentApp->bundleIdentifier) : std::nullopt;
    if (!(fromOurPopover && before == after))
        emit applicationActivated();
}

void AppTracker::setOwnApplication(qint64 processId, const QString &bundleIdentifier)
{
    // A process id of 0 or below disables the process match in isOwnApplication.
    m_ownProcessId = processId;
    m_ownBundleId = bundleIdentifier;
}

void AppTracker::setOwnPopoverShown(bool shown)
{
    m_ownPopoverShown = shown;
    // The nothing that stands between the application and our popover comes once the
    // popover is asked to show; a nothing that began before was a real one.
    if (shown)
        m_departure.reset();
}

bool AppTracker::isOwnApplication(const FrontmostApp &app) const
{
    // Either test is enough on its own. The identifier comparison ignores case, unlike the bundle
    // table, and an empty own identifier disables it.
    if (m_ownProcessId > 0 && app.processId == m_ownProcessId)
        return true;
    return !m_ownBundleId.isEmpty() && app.bundleIdentifier &&
           app.bundleIdentifier->compare(m_ownBundleId, Qt::CaseInsensitive) == 0;
}

bool AppTracker::passesOver(const std::optional<FrontmostApp> &front) const
{
    // Handing the focus to our popover, the desktop may name no window for a moment.
    return m_ownPopoverShown && (!front || isOwnApplication(*front));
}

std::optional<FrontmostApp> AppTracker::look()
{
    // A destroyed source counts as nothing in front.
    std::optional<FrontmostApp> front = m_source ? m_source->frontmostApplication() : std::nullopt;
    if (passesOver(front)) {
        m_popoverInFront = true;
    } else if (front) {
        // The nothing before only stood between our popover and the application
        // given the front back.
        if (m_popoverInFront)
            reinstateDeparture();
        // Any pending departure is dropped here. When the popover was not involved, an application
        // in front confirms that the earlier departure was real.
        m_departure.reset();
        m_popoverInFront = false;
    } else {
        // Nothing again: the departure stands.
        m_departure.reset();
    }
    return front;
}

void AppTracker::reinstateDeparture()
{
    if (!m_departure)
        return;
    // The departure is moved out and cleared before the state is restored, so it cannot be
    // reinstated twice.
    Departure departure = std::move(*m_departure);
    m_departure.reset();
    const QString bundleId = departure.app.bundleIdentifier;
    // endSession added the dropped session's seconds to the total. Restoring the earlier total
    // takes them back out, because the session resumes with its original start. Example: A's total
    // is 100; its session started at t0 and was dropped at t1, which added t1 - t0. Reinstating
    // sets the total back to 100, and the session still runs from t0. With no earlier total, the
    // key is removed.
    if (departure.totalBefore)
        m_appTimeTotals.insert(bundleId, *departure.totalBefore);
    else
        m_appTimeTotals.remove(bundleId);
    // Setting the last-known identifier stops the next tick from seeing a change and running
    // update for the same application.
    m_lastKnownBundleId = bundleId;
    m_currentSession = std::move(departure.session);
    setCurrentApp(std::move(departure.app));
    refreshTrackedEntry(bundleId);
}

AppTracker::~AppTracker()
{
    // An open app session is appended to the recorded sessions with its end time before the
    // tracker goes.
    stopTracking();
}

void AppTracker::startTracking()
{
    update();
    // The old task is released before a new one is scheduled, so a second start leaves exactly one
    // timer.
    m_timer.reset();
    m_timer = m_scheduler.schedule(seconds(1.0), true, this, [this] { tick(); });
    // update above does not read m_observing, so setting the flag afterwards still catches the
    // first application.
    m_observing = true;
}

void AppTracker::stopTracking()
{
    m_timer.reset();
    if (m_currentSession) {
        // The copy gets an end time and is recorded. Unlike in endSession, its seconds are not
        // added to the totals and the tracked entry is not refreshed.
        AppSession ended = *m_currentSession;
        ended.endTime = m_clock.now();
        m_appSessions.append(ended);
        m_currentSession.reset();
    }
    // A pending departure is discarded so that nothing is reinstated after the stop.
    m_departure.reset();
    m_observing = false;
}

void AppTracker::update()
{
    // One timestamp serves both to end the old session and to start the new one, so no gap or
    // overlap appears between them.
    const QDateTime now = m_clock.now();
    const std::optional<FrontmostApp> front = look();
    // While our popover or nothing is in front with the popover shown, the current application and
    // its session stay untouched.
    if (passesOver(front))
        return;
    if (!front) {
        // Kept aside until the next look tells whether our popover takes the front.
        std::optional<Departure> departure;
        // The departure captures the application, its open session and its total before endSession
        // adds this session's seconds. A missing total is kept as nothing, so that a reinstatement
        // can remove the key again.
        if (m_currentApp && m_currentSession) {
            const QString &bundleId = m_currentSession->app.bundleIdentifier;
            const auto total = m_appTimeTotals.constFind(bundleId);
            departure = Departure{*m_currentApp, *m_currentSession,
                                  total != m_appTimeTotals.constEnd() ? std::optional(*total) : std::nullopt};
        }
        // The session is not appended to the recorded sessions, because it may be reinstated; only
        // its seconds reach the totals.
        endSession(now, /*record*/ false);
        setCurrentApp(std::nullopt);
        // Clearing the identifier makes the next application seen, even the same one, count as a
        // change in checkForAppChange.
        m_lastKnownBundleId.reset();
        // This assignment comes after the look at the top of update, so the departure survives
        // until the next look.
        m_departure = std::move(departure);
        return;
    }
    const QString bundleId = front->bundleIdentifier.value_or(kUnknownBundleId);
    const QString name = front->localizedName.value_or(kUnknownName);
    m_lastKnownBundleId = bundleId;

    // The same application is still in front. A new session opens only when none is running, for
    // example after stopTracking and then startTracking.
    if (m_currentApp && m_currentApp->bundleIdentifier == bundleId) {
        if (!m_currentSession)
            startSessionForCurrentApp(now);
        return;
    }

    // This is a real switch, so the ended session is recorded.
    endSession(now, /*record*/ true);
    TrackedApp app;
    app.id = bundleId;
    app.name = name;
    app.bundleIdentifier = bundleId;
    app.category = categorize(name, bundleId, front->desktopCategories);
    app.startTime = now;
    // Seconds from earlier sessions of this application carry over; the first time it is seen, the
    // total is 0.
    app.totalTime = m_appTimeTotals.value(bundleId, 0);
    TAMLO_DEBUG(QStringLiteral("[AppTracker] Frontmost application: ") + name + QStringLiteral(" (") + bundleId +
                QStringLiteral(", ") + rawValue(app.category) + u')');
    setCurrentApp(app);
    // The end time stays empty while the session is open.
    m_currentSession = AppSession{newUuid(), app, now, std::nullopt};
    // An application seen for the first time is appended; one seen before is replaced in place, so
    // the list keeps first-seen order.
    replaceTrackedEntry(app, /*appendWhenMissing*/ true);
}

void AppTracker::tick()
{
    if (m_currentApp) {
        // The total comes from m_appTimeTotals, which holds only the seconds of ended sessions, so
        // the running session is not included. currentAppChanged fires on every tick.
        TrackedApp refreshed = *m_currentApp;
        refreshed.totalTime = m_appTimeTotals.value(refreshed.bundleIdentifier, 0);
        setCurrentApp(refreshed);
        // The entry is refreshed only if it already exists and is never appended here.
        replaceTrackedEntry(refreshed, /*appendWhenMissing*/ false);
    }
    checkForAppChange();
}

void AppTracker::checkForAppChange()
{
    const std::optional<FrontmostApp> front = look();
    if (passesOver(front))
        return;
    if (!front) {
        // An application kept over nothing while our popover showed leaves now.
        if (m_currentApp)
            update();
        return;
    }
    const QString bundleId = front->bundleIdentifier.value_or(kUnknownBundleId);
    // m_lastKnownBundleId is empty after nothing was in front, so any application then differs and
    // runs update.
    if (m_lastKnownBundleId == bundleId)
        return;
    m_lastKnownBundleId = bundleId;
    update();
}

void AppTracker::endSession(const QDateTime &now, bool record)
{
    if (!m_currentSession)
        return;
    const QString bundleId = m_currentSession->app.bundleIdentifier;
    // operator[] inserts 0 for an identifier not seen before. Example: a session from 10:00:00
    // ended at 10:00:30 adds 30 seconds.
    m_appTimeTotals[bundleId] += secondsBetween(m_currentSession->startTime, now);
    if (record) {
        AppSession ended = *m_currentSession;
        ended.endTime = now;
        m_appSessions.append(ended);
    }
    // The refresh runs before the reset, because the identifier comes from the session being
    // ended.
    refreshTrackedEntry(bundleId);
    m_currentSession.reset();
}

void AppTracker::refreshTrackedEntry(const QString &bundleId)
{
    // The return right after the replacement is needed: replaceTrackedEntry reassigns
    // m_trackedApps, the list this loop iterates.
    for (const TrackedApp &entry : std::as_const(m_trackedApps)) {
        if (entry.bundleIdentifier == bundleId) {
            TrackedApp refreshed = entry;
            refreshed.totalTime = m_appTimeTotals.value(bundleId, 0);
            replaceTrackedEntry(refreshed, false);
            return;
        }
    }
}

void AppTracker::startSessionForCurrentApp(const QDateTime &now)
{
    // The identifier, name, category and total are kept; only the start time is new.
    TrackedApp restarted = *m_currentApp;
    restarted.startTime = now;
    setCurrentApp(restarted);
    m_currentSession = AppSession{newUuid(), restarted, now, std::nullopt};
    replaceTrackedEntry(restarted, false);
}

void AppTracker::replaceTrackedEntry(const TrackedApp &app, bool appendWhenMissing)
{
    // The function edits a copy and swaps it in whole, so trackedAppsChanged fires once. When the
    // entry is missing and not to be appended, it returns without emitting.
    QList<TrackedApp> apps = m_trackedApps;
    const auto it = std::find_if(apps.begin(), apps.end(), [&](const TrackedApp &entry) {
        return entry.bundleIdentifier == app.bundleIdentifier;
    });
    if (it != apps.end())
        *it = app;
    else if (appendWhenMissing)
        apps.append(app);
    else
        return;
    setTrackedApps(std::move(apps));
}

void AppTracker::setCurrentApp(std::optional<TrackedApp> app)
{
    m_currentApp = std::move(app);
    // The signal is emitted even when the value is unchanged, as on every tick.
    emit currentAppChanged();
}

void AppTracker::setTrackedApps(QList<TrackedApp> apps)
{
    m_trackedApps = std::move(apps);
    emit trackedAppsChanged();
}

} // namespace tamlo

#include "moc_AppTracker.cpp"
