#pragma once

#include "sync/AccountDeletionManager.h"
#include "updates/UpdateStatus.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace tamlo {

class BundleInfo;

namespace settings {

// The bundle's version text ("CFBundleShortVersionString") and build number
// ("CFBundleVersion"); "Unknown" when missing or not text.
QString appVersion(const BundleInfo &bundle);
QString buildNumber(const BundleInfo &bundle);

// The status row's symbol and its colour for an update status.
struct StatusSymbol
{
    QString symbol;
    QColor color;

    friend bool operator==(const StatusSymbol &, const StatusSymbol &) = default;
};
StatusSymbol updateStatusSymbol(const UpdateStatus &status);

// A moment relative to now in the short units style: "42 sec. ago", "5 min. ago",
// "3 hr. ago", "1 day ago", "2 days ago", "1 wk. ago", "4 mo. ago", "1 yr. ago"; a
// moment ahead of now (a clock set back) reads "in 5 min.".
QString relativeTimeShort(const QDateTime &moment, const QDateTime &now);

// What the About card shows below "Check for Updates" for a status: while a
// version is found, the "Update to <version>" button with the line "Downloads and
// restarts Tamlo", or (where Tamlo cannot install its own updates) only the line
// saying why; nothing for the other statuses.
struct UpdateOffer
{
    std::optional<QString> installVersion; // the "Update to" button's version
    std::optional<QString> line;

    friend bool operator==(const UpdateOffer &, const UpdateOffer &) = default;
};
UpdateOffer updateOffer(const UpdateStatus &status, bool canInstallUpdates, const QString &installUnavailableReason);

// What "Check for Updates" says to screen readers: what it does until a check has
// run, then the status the check left ("You're up to date"), so a screen reader on
// the button speaks the outcome.
QString checkButtonDescription(const QString &statusText, bool hasChecked);

// What screen readers are told when the status changes from shown to now: the
// outcome's text once a check's "Checking..." gives way to it (also when the answer
// comes after the checking flag was cleared); nothing otherwise.
std::optional<QString> checkOutcomeAnnouncement(const UpdateStatus &shown, const UpdateStatus &now);

// A modal alert with one "OK" button.
struct SettingsAlert
{
    enum class Style { informational, critical };

    QString messageText;
    QString informativeText;
    Style style = Style::informational;
    // After "OK" the person is signed out (a scheduled deletion).
    bool signsOutAfter = false;

    friend bool operator==(const SettingsAlert &, const SettingsAlert &) = default;
};

// The alert for the outcome of a deletion request: "Account Deletion Scheduled" with
// the date (medium date and short time in the locale, local time), or "Deletion Request
// Failed" with the error's description.
SettingsAlert deletionResultAlert(const AccountDeletionResult<QDateTime> &result, const QLocale &locale);

// The scheduled deletion date as the alert writes it: the date in the locale's medium
// style, then the time in its short style (no seconds), both in local time:
// "Apr 29, 2026, 1:30 AM".
QString deletionDateText(const QDateTime &moment, const QLocale &locale);

// The confirmation asked before a deletion request.
inline constexpr const char *kDeleteAlertTitle = "Delete Account";
inline constexpr const char *kDeleteAlertMessage =
    "Are you sure you want to delete your account? You'll have a 30-day grace period to cancel this request. All "
    "your data will be permanently deleted after that.";

} // namespace settings
} // namespace tamlo
