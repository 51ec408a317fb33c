// The settings screen's rules: versions, the update status row and offer, what a
// check says when its outcome comes, relative check times and the deletion alerts.
#include "ui/settings/SettingsRules.h"

#include "platform/BundleInfo.h"
#include "ui/components/Theme.h"

#include "ScopedTimeZone.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

using namespace tamlo;
using namespace tamlo::settings;
using namespace tamlo::test;

namespace {

// Each case rewrites Info.json in the same folder with Truncate, so no case sees the keys of the
// one before it. The third case shows that a version given as a number, or a build given as null,
// reads as "Unknown" just as a missing key does. Only string values are taken.
TEST(SettingsRules, VersionsReadUnknownWhenTheBundleLacksThem)
{
    TestEnvironment env;
    const struct
    {
        QJsonObject info;
        const char *version;
        const char *build;
    } cases[] = {
        {{{"CFBundleShortVersionString", "2.4.1"}, {"CFBundleVersion", "57"}}, "2.4.1", "57"},
        {{}, "Unknown", "Unknown"},
        {{{"CFBundleShortVersionString", 2}, {"CFBundleVersion", QJsonValue::Null}}, "Unknown", "Unknown"},
    };
    for (const auto &c : cases) {
        const QString folder = env.root() + "/bundle";
        // mkpath also succeeds when the folder already exists, so making it again on every pass
        // does no harm.
        QDir().mkpath(folder);
        QFile file(folder + "/Info.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(c.info).toJson());
        file.close();
        // BundleInfo is built only after close(), so the JSON bytes are in the file when it reads
        // them.
        const BundleInfo bundle(folder);
        EXPECT_EQ(appVersion(bundle), c.version);
        EXPECT_EQ(buildNumber(bundle), c.build);
    }
}

TEST(SettingsRules, EachStatusHasItsSymbolAndColour)
{
    const struct
    {
        UpdateStatus status;
        const char *symbol;
        QColor color;
    } cases[] = {
        {UpdateStatus::updateAvailable("1.4.2"), "arrow.down.circle.fill", SystemColors::green()},
        {UpdateStatus::error("offline"), "exclamationmark.triangle.fill", SystemColors::red()},
        {UpdateStatus::unknown(), "questionmark.circle", Theme::textSecondary()},
        {UpdateStatus::checking(), "arrow.triangle.2.circlepath", Theme::blue()},
        {UpdateStatus::upToDate(), "checkmark.circle.fill", SystemColors::green()},
    };
    // StatusSymbol is compared as a whole, so both the symbol name and the colour must match.
    // Update available and up to date share green, so only their symbols tell them apart.
    for (const auto &c : cases)
        EXPECT_EQ(updateStatusSymbol(c.status), (StatusSymbol{c.symbol, c.color})) << c.symbol;
}

TEST(SettingsRules, OnlyAFoundVersionOffersAnUpdate)
{
    // The reason is passed in rather than built by updateOffer. With canInstall false it becomes
    // the offer's whole text and no version is offered.
    const QString reason = "Tamlo runs from a build folder: updates come with the source.";
    const struct
    {
        UpdateStatus status;
        bool canInstall;
        UpdateOffer offer;
    } cases[] = {
        {UpdateStatus::updateAvailable("1.4.2"), true, {"1.4.2", "Downloads and restarts Tamlo"}},
        {UpdateStatus::updateAvailable("1.4.2"), false, {std::nullopt, reason}},
        // A check under way or a failed one hides the button, also while an update is known.
        {UpdateStatus::checking(), true, {}},
        {UpdateStatus::error("offline"), true, {}},
        {UpdateStatus::unknown(), true, {}},
        {UpdateStatus::upToDate(), false, {}},
    };
    // Every status except updateAvailable gives an empty UpdateOffer, whatever canInstall says.
    // Streaming displayText names the failing status in the message.
    for (const auto &c : cases)
        EXPECT_EQ(updateOffer(c.status, c.canInstall, reason), c.offer) << c.status.displayText().toStdString();
}

// A check's outcome is said once, when "Checking..." gives way to it, whichever the
// outcome and however late it comes; a status that comes without a check is not.
TEST(SettingsRules, ACheckSaysItsOutcomeWhenItComes)
{
    // Each case pairs the status shown before with the status now. Text is said only when shown is
    // checking and now is not, and the text is the new status's display text, with "Error: "
    // before an error's message. unknown to updateAvailable says nothing because no check came
    // before it.
    const struct
    {
        UpdateStatus shown;
        UpdateStatus now;
        std::optional<QString> said;
    } cases[] = {
        {UpdateStatus::checking(), UpdateStatus::upToDate(), "Up to date"},
        {UpdateStatus::checking(), UpdateStatus::updateAvailable("2.5.0"), "Update available: 2.5.0"},
        {UpdateStatus::checking(), UpdateStatus::error("This build of Tamlo has no update feed."),
         "Error: This build of Tamlo has no update feed."},
        {UpdateStatus::checking(), UpdateStatus::error("The update's signature is not valid."),
         "Error: The update's signature is not valid."},
        // Still checking (the flag may clear before the answer), or no check at all.
        {UpdateStatus::checking(), UpdateStatus::checking(), std::nullopt},
        {UpdateStatus::upToDate(), UpdateStatus::checking(), std::nullopt},
        {UpdateStatus::upToDate(), UpdateStatus::upToDate(), std::nullopt},
        {UpdateStatus::unknown(), UpdateStatus::updateAvailable("2.5.0"), std::nullopt},
    };
    // Comparing optionals tells "says nothing" (nullopt) apart from any text.
    for (const auto &c : cases)
        EXPECT_EQ(checkOutcomeAnnouncement(c.shown, c.now), c.said)
            << c.shown.displayText().toStdString() << " to " << c.now.displayText().toStdString();
}

TEST(SettingsRules, CheckTimesReadInShortUnits)
{
    // The current time is fixed in UTC, so each result depends only on the difference in seconds.
    const QDateTime now(QDate(2026, 3, 29), QTime(12, 0), QTimeZone::utc());
    const struct
    {
        qint64 secondsAgo;
        // The unit boundaries round down. 59 s stays in seconds and 60 s becomes 1 min. 3599 s is
        // 59 min and 86399 s is 23 hr. 29 days is 4 wk because 29/7 floors to 4. 45 days reads 1
        // mo and 400 days reads 1 yr.
        const char *text;
    } cases[] = {
        {0, "0 sec. ago"},        {59, "59 sec. ago"},       {60, "1 min. ago"},        {3599, "59 min. ago"},
        {3600, "1 hr. ago"},      {86399, "23 hr. ago"},     {86400, "1 day ago"},      {2 * 86400 + 5, "2 days ago"},
        {7 * 86400, "1 wk. ago"}, {29 * 86400, "4 wk. ago"}, {45 * 86400, "1 mo. ago"}, {400 * 86400, "1 yr. ago"},
        {-300, "in 5 min."}, // the clock was set back since
    };
    // addSecs(-secondsAgo) turns a positive count into a past moment. The -300 case therefore lies
    // in the future and reads "in 5 min.".
    for (const auto &c : cases)
        EXPECT_EQ(relativeTimeShort(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
}

TEST(SettingsRules, TheDeletionResultBecomesItsAlert)
{
    // The instant is given in UTC but shown in local time, so the expected day and hour depend on
    // the zone this object sets.
    const ScopedTimeZone berlin;
    // An explicit en_US locale keeps the month abbreviation and the AM/PM form from depending on
    // the machine's own locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 23:30 UTC on 28 April is 01:30 on 29 April in Berlin (summer time).
    const SettingsAlert scheduled =
        deletionResultAlert(QDateTime(QDate(2026, 4, 28), QTime(23, 30), QTimeZone::utc()), english);
    EXPECT_EQ(scheduled.messageText, "Account Deletion Scheduled");
    EXPECT_EQ(scheduled.informativeText, "Your account will be permanently deleted on Apr 29, 2026, 1:30 AM.\n\nYou "
                                         "will be signed out when you close this message.")
        << "no control of this program takes the request back, so the text promises none";
    EXPECT_EQ(scheduled.style, SettingsAlert::Style::informational);
    // A scheduled deletion is informational and signs out after it is dismissed. Every failure
    // below is critical and leaves signsOutAfter false.
    EXPECT_TRUE(scheduled.signsOutAfter);

    // The two kinds without a message map to fixed texts. A serverError shows the server's own
    // message unchanged.
    const struct
    {
        AccountDeletionFailure failure;
        const char *text;
    } failures[] = {
        {AccountDeletionError{AccountDeletionError::Kind::invalidConfiguration, {}}, "Invalid app configuration"},
        {AccountDeletionError{AccountDeletionError::Kind::notAuthenticated, {}}, "Not authenticated"},
        {AccountDeletionError::serverError("Deletion already pending"), "Deletion already pending"},
    };
    for (const auto &f : failures) {
        const SettingsAlert failed = deletionResultAlert(f.failure, english);
        // The failure alert is compared whole, so the title, the critical style and the false
        // sign-out flag are all checked together.
        EXPECT_EQ(failed, (SettingsAlert{"Deletion Request Failed", f.text, SettingsAlert::Style::critical, false}));
    }
}

// The date in the locale's medium style and the time in its short style, no seconds.
TEST(SettingsRules, TheDeletionDateIsAMediumDateAndAShortTime)
{
    // 23:30 UTC is 01:30 the next day in Berlin's summer time.
    const ScopedTimeZone berlin;
    // The 15 seconds are there to show that seconds are dropped from the text.
    const QDateTime moment(QDate(2026, 4, 28), QTime(23, 30, 15), QTimeZone::utc());
    // The date and time are joined by ", " in every locale, Japanese included. The C locale gives
    // the same text as en_GB here.
    const struct
    {
        QLocale locale;
        const char *text;
    } cases[]{
        {QLocale(QLocale::English, QLocale::UnitedStates), "Apr 29, 2026, 1:30 AM"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "29 Apr 2026, 01:30"},
        {QLocale(QLocale::French, QLocale::France), "29 avr. 2026, 01:30"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2026年4月29日, 1:30"},
        {QLocale(QLocale::Hungarian, QLocale::Hungary), "2026. ápr. 29., 1:30"},
        {QLocale::c(), "29 Apr 2026, 01:30"},
    };
    // fromUtf8 is needed because several expected strings hold non-ASCII characters.
    for (const auto &c : cases)
        EXPECT_EQ(deletionDateText(moment, c.locale), QString::fromUtf8(c.text)) << c.locale.name().toStdString();
}

} // namespace
