#pragma once

#include "platform/Clock.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace tamlo {
struct StructuredInsight;
class UpdateNotificationManager;
} // namespace tamlo

namespace tamlo::screenshots {

// What a screen may use while it is made: the fixed clock, and an owner for the
// stand-in services it needs (deleted with the screen).
struct ScreenContext
{
    const Clock &clock;
    QObject *owner;
};

struct Screen
{
    QString name;                                   // file name without ".png"; "/" makes folders
    std::function<QWidget *(ScreenContext &)> make; // the view, unparented
    QSize size;                                     // fixed width and height; 0: the size hint's
    int margin = 24;                                // background around the view
};

// The screens in the order they are rendered. Each subsystem adds its own in one
// function, listed in main.cpp.
class ScreenList
{
public:
    void add(const QString &name, std::function<QWidget *(ScreenContext &)> make, QSize size = {}, int margin = 24)
    {
        m_screens.append(Screen{name, std::move(make), size, margin});
    }
    const QList<Screen> &screens() const { return m_screens; }

private:
    QList<Screen> m_screens;
};

void addKitScreens(ScreenList &screens);
void addPopoverScreens(ScreenList &screens);
void addPopoverShellScreens(ScreenList &screens);
void addInsightsScreens(ScreenList &screens);
// A weekly insight of the screens' week.
StructuredInsight weeklyInsightForScreen(const QString &headline, const QString &what, const QString &how,
                                         const QString &action);
void addPopoverTodayScreens(ScreenList &screens);

// An update state that has found version (none: a restored flag without one), kept
// with the screen.
UpdateNotificationManager *updateStateForScreen(ScreenContext &context, const QString &version, bool canInstall);
void addBannerScreens(ScreenList &screens);
void addShellScreens(ScreenList &screens);
void addFriendsScreens(ScreenList &screens);
void addMainWindowScreens(ScreenList &screens);
void addInsightsWindowScreens(ScreenList &screens);
void addAnalyticsScreens(ScreenList &screens);
void addDashboardScreens(ScreenList &screens);
void addOnboardingScreens(ScreenList &screens);
void addUpdateScreens(ScreenList &screens);
void addSettingsScreens(ScreenList &screens);
void addLocalModeScreens(ScreenList &screens);

} // namespace tamlo::screenshots
