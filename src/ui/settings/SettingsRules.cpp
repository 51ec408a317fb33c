/*
 * Turns bundle entries, update statuses, times and account deletion results into the texts,
 * symbols and alerts of the settings screen, without touching any widget. Each function depends
 * only on its arguments, so callers may use them in any order. The one piece of shared state is
 * the weekday expression, compiled once on the first call of mediumDateFormat.
 */
#include "ui/settings/SettingsRules.h"

#include "engine/TextFormatting.h"
#include "platform/BundleInfo.h"
#include "platform/RegularExpression.h"
#include "ui/components/Theme.h"

namespace tamlo::settings {

namespace {

QString bundleText(const BundleInfo &bundle, const QString &key)
{
    // A missing entry reads "Unknown".
    return bundle.string(key).value_or(QStringLiteral("Unknown"));
}

// The locale's medium date style, which QLocale does not name: its long date without
// the weekday and with abbreviated month names ("Apr 29, 2026", "29 avr. 2026").
QString mediumDateFormat(const QLocale &locale)
{
    // Example: "dddd, MMMM d, yyyy" loses "dddd, " to the expression, then MMMM becomes MMM,
    // giving "MMM d, yyyy"; trimmed() drops any space left at either end.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The weekday with the separator that joins it to the rest, before or after it.
    static const QRegularExpression weekday = makeRegularExpression(QStringLiteral("dddd[,،]?\\s*|[,،]?\\s*dddd"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

QString appVersion(const BundleInfo &bundle)
{
    return bundleText(bundle, QStringLiteral("CFBundleShortVersionString"));
}

QString buildNumber(const BundleInfo &bundle)
{
    return bundleText(bundle, QStringLiteral("CFBundleVersion"));
}

// Unknown, and any kind the switch does not list, fall through to the grey question mark after it.
StatusSymbol updateStatusSymbol(const UpdateStatus &status)
{
    switch (status.kind()) {
    case UpdateStatus::Kind::updateAvailable:
        return {QStringLiteral("arrow.down.circle.fill"), SystemColors::green()};
    case UpdateStatus::Kind::error:
        return {QStringLiteral("exclamationmark.triangle.fill"), SystemColors::red()};
    case UpdateStatus::Kind::unknown:
        break;
    case UpdateStatus::Kind::checking:
        return {QStringLiteral("arrow.triangle.2.circlepath"), Theme::blue()};
    case UpdateStatus::Kind::upToDate:
        return {QStringLiteral("checkmark.circle.fill"), SystemColors::green()};
    }
    return {QStringLiteral("questionmark.circle"), Theme::textSecondary()};
}

QString relativeTimeShort(const QDateTime &moment, const QDateTime &now)
{
    // Positive when moment lies before now; the sign chooses "ago" or "in", and the magnitude
    // chooses the unit.
    const qint64 difference = moment.secsTo(now);
    const bool future = difference < 0;
    const qint64 seconds = future ? -difference : difference;
    // Each band divides and truncates: 90 seconds gives "1 min. ago", 29 days "4 wk. ago", 364
    // days "12 mo. ago" (months count 30 days), and a moment 30 seconds ahead "in 30 sec.".
    constexpr qint64 minute = 60, hour = 3600, day = 86400;
    QString amount;
    if (seconds < minute) {
        amount = QString::number(seconds) + QStringLiteral(" sec.");
    } else if (seconds < hour) {
        amount = QString::number(seconds / minute) + QStringLiteral(" min.");
    } else if (seconds < day) {
        amount = QString::number(seconds / hour) + QStringLiteral(" hr.");
    } else if (seconds < 7 * day) {
        const qint64 days = seconds / day;
        amount = QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
    } else if (seconds < 30 * day) {
        amount = QString::number(seconds / (7 * day)) + QStringLiteral(" wk.");
    } else if (seconds < 365 * day) {
        amount = QString::number(seconds / (30 * day)) + QStringLiteral(" mo.");
    } else {
        amount = QString::number(seconds / (365 * day)) + QStringLiteral(" yr.");
    }
    return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

UpdateOffer updateOffer(const UpdateStatus &status, bool canInstallUpdates, const QString &installUnavailableReason)
{
    // No available version means an empty offer, with neither button nor line.
    const std::optional<QString> version = status.availableVersion();
    if (!version)
        return {};
    // The button is withheld and the caller's reason becomes the line.
    if (!canInstallUpdates)
        return {std::nullopt, installUnavailableReason};
    return {*version, QStringLiteral("Downloads and restarts Tamlo")};
}

QString deletionDateText(const QDateTime &moment, const QLocale &locale)
{
    // The date comes from the moment in local time, written with the locale's medium pattern;
    // formatTimeOfDay supplies the time after a comma and space.
    return locale.toString(moment.toLocalTime().date(), mediumDateFormat(locale)) + QStringLiteral(", ") +
           formatTimeOfDay(moment, locale);
}

SettingsAlert deletionResultAlert(const AccountDeletionResult<QDateTime> &result, const QLocale &locale)
{
    // A failure yields a critical alert that does not sign out; otherwise the result must hold the
    // scheduled date, which std::get reads.
    if (const auto *failure = std::get_if<AccountDeletionFailure>(&result))
        return {QStringLiteral("Deletion Request Failed"), description(*failure), SettingsAlert::Style::critical,
                false};
    return {QStringLiteral("Account Deletion Scheduled"),
            QStringLiteral("Your account will be permanently deleted on ") +
                deletionDateText(std::get<QDateTime>(result), locale) +
                // Tamlo has no way to take the request back; what follows is the sign-out.
                QStringLiteral(".\n\nYou will be signed out when you close this message."),
            SettingsAlert::Style::informational, true};
}

QString checkButtonDescription(const QString &statusText, bool hasChecked)
{
    // Until a check has run, or while the status has no text, the button describes its own action.
    if (!hasChecked || statusText.isEmpty())
        return QStringLiteral("Checks for new app versions");
    return statusText;
}

std::optional<QString> checkOutcomeAnnouncement(const UpdateStatus &shown, const UpdateStatus &now)
{
    // Only the step out of checking counts: checking then up to date yields now's text, while
    // checking to checking or any change between settled statuses yields nothing.
    if (shown.kind() != UpdateStatus::Kind::checking || now.kind() == UpdateStatus::Kind::checking)
        return std::nullopt;
    return now.displayText();
}

} // namespace tamlo::settings
