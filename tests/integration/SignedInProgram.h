#pragma once

// The real program on the view tests' desktop, built against the backend double
// with a browser stand-in that only notes the addresses it is asked to open, and
// the steps of a person signing in through the tray menu.
#include "BackendDouble.h"
#include "ProgramDesktop.h"

#include "platform/Clock.h"

#include <QProcessEnvironment>
#include <QString>
#include <QUuid>

namespace tamlo::test {

class SignedInProgramTest : public ProgramDesktopTest
{
protected:
    static const QUuid kJane;

    // Jane signs in with the double; the sessions table is scoped to its owner.
    void SetUp() override;

    // The program's environment: the bundle pointing at the double, the browser
    // stand-in first on the PATH.
    QProcessEnvironment environment();
    // The first address the program opened in the browser; empty until there is one.
    QString openedAddress() const;
    // What the backend's authorize page answers: the redirect back to the program.
    QString callbackFor(const QString &authorize);
    // Signs in through the tray menu: the menu's button opens the browser, and the
    // callback goes to a second start, which hands it over. False, with the reason
    // added to the test's failures, when a step did not happen.
    bool signInThroughTheMenu(RunningProgram &tamlo);
    // Marks the first run as done in the program's settings, before it starts.
    void skipOnboarding();
    // A person at work: the pointer moves every few seconds for that long.
    void work(int seconds);

    BackendDouble backend{Clock::system()};
};

} // namespace tamlo::test
