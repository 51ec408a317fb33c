#pragma once

#include "ui/mainwindow/WindowTab.h"

#include <QString>
#include <QWidget>

namespace tamlo {

class MainWindowState;
struct MainWindowServices;

// The pages and faces of the main window, in one place. Each is made anew whenever
// it comes on screen (a tab selection, a change of face, a show) and keeps nothing
// between two visits but what its services publish. To plug a page in, replace its
// MessagePage line in makeWindowPage with the page (see docs/ARCHITECTURE.md).

// The page of a tab. state is the root's view state (the dashboard's manage-friends
// action selects the Friends tab through it).
QWidget *makeWindowPage(WindowTab tab, const MainWindowServices &services, MainWindowState *state,
                        QWidget *parent = nullptr);

// The first-run flow, which the root shows until onboarding was finished; its last
// step marks onboarding complete.
QWidget *makeOnboardingFace(const MainWindowServices &services, QWidget *parent = nullptr);

// The Friends tab's text while there is no friend service (in local mode it says
// that friends need an account service).
inline constexpr auto kFriendsSignInPrompt = "Sign in to connect with friends";
// What a page that is not built yet says under its title.
inline constexpr auto kComingSoon = "Coming soon";

// A page that says one thing in the middle of the content area: a faint symbol over
// an optional title and a line of text, on the window background.
class MessagePage : public QWidget
{
    Q_OBJECT
public:
    MessagePage(const QString &symbol, const QString &title, const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tamlo
