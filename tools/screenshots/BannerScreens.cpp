// The in-app insight banner, one screen per kind.
#include "ScreenRegistry.h"

#include "insights/InsightNotification.h"
#include "ui/popover/InsightNotificationView.h"

#include <QUuid>

namespace tamlo::screenshots {

namespace {

// The banner spans the popover's width; its card stands 20 in from each side.
constexpr int kPopoverWidth = 360;

InsightNotification banner(NotificationType type, const char *title, const QString &message, const Clock &clock)
{
    return {QUuid::fromString(QStringLiteral("{6F1C2A9E-3B7D-4C2E-9A51-0D8E4F7B1C23}")),
            type,
            QString::fromUtf8(title),
            message,
            clock.now(),
            {}};
}

} // namespace

void addBannerScreens(ScreenList &screens)
{
    struct Kind
    {
        const char *name;
        NotificationType type;
        const char *title;
        QString message;
    };
    // Each row feeds one screen: the name becomes part of the screen's path, and the type, title
    // and message go into the banner. The title is a C string, and the message is already a
    // QString.
    const Kind kinds[] = {
        {"session-insight", NotificationType::sessionInsight, "Location pattern",
         QStringLiteral("You ramp into deep focus faster at Library than at other places (8m vs 14m average).")},
        {"daily-summary", NotificationType::dailySummary, "Today",
         QStringLiteral("3h 20m of focus across 4 sessions.")},
        {"weekly-summary", NotificationType::weeklySummary, "This week",
         QStringLiteral("Your focus time grew 18% over last week.")},
        {"gentle-reminder", NotificationType::gentleReminder, "Gentle reminder",
         QStringLiteral("Long stretch. Consider a brief pause if you need it.")},
        {"update-available", NotificationType::updateAvailable, "Update available",
         QStringLiteral("Tamlo 1.4 is ready to install.")},
        // Three lines' worth of text: cut after the second with an ellipsis.
        {"long-message", NotificationType::sessionInsight, "Session insight",
         QStringLiteral("You don't usually go this long \u2014 something here worked. Your coding sessions at the "
                        "library have run longer than anywhere else for three weeks in a row now.")},
    };
    // The lambda copies its Kind by value because kinds is a local array that is gone by the time
    // the registry builds the screen.
    for (const Kind &kind : kinds) {
        screens.add(
            QStringLiteral("banners/%1").arg(QLatin1String(kind.name)),
            [kind](ScreenContext &context) -> QWidget * {
                // The view gets an empty callback, so nothing happens when the banner is
                // activated. Every screen is kPopoverWidth wide and passes 0 as its height.
                return new InsightNotificationView(banner(kind.type, kind.title, kind.message, context.clock), [] {});
            },
            QSize(kPopoverWidth, 0), 16);
    }
}

} // namespace tamlo::screenshots
