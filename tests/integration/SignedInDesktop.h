#pragma once

// The end-to-end view tests' person: Jane, who signs in through the tray menu
// against the backend double. The browser is a stand-in that notes each address it
// is asked to open (in $HOME/opened-addresses); the backend's redirect is handed to
// a second start, as a browser hands a "tamlo:" address to the desktop.
#include "BackendDouble.h"
#include "ProgramDesktop.h"

#include "platform/Clock.h"

#include <QJsonObject>
#include <QStringList>
#include <QUuid>

#include <functional>

namespace tamlo::test {

inline const QUuid kJane = QUuid::fromString(QStringLiteral("{6c9d1c0e-5b8a-4b8e-9a57-3c1f0e2d4a11}"));
// Jane's friend in the tests that have one.
inline const QUuid kOmar = QUuid::fromString(QStringLiteral("{0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e}"));

class SignedInDesktopTest : public ProgramDesktopTest
{
protected:
    // Jane as the backend's sign-in user and the sessions table the launch sync reads.
    void SetUp() override;

    // The program built against the double: a bundle naming it (plus extraInfo), the
    // noting browser first on the PATH. Later starts (the sign-in's) get the same.
    QProcessEnvironment environment(const QJsonObject &extraInfo = {});

    // Marks the first run as done in the program's settings, before it starts.
    void skipOnboarding();

    // A session of deep work (half an hour unless given) on each of the last days,
    // at this time of day, in Jane's sessions on the backend.
    void seedSessions(int days, int seconds = 1800);

    // The backend's "ai-insights" function answers each request with reply(its
    // insight type, "none" without one) and notes the type in insightTypesAsked.
    void answerInsights(std::function<QJsonObject(const QString &type)> reply);

    // The "ai-insights" function's answer for an insight type: the headline
    // insightHeadline(type), what and how as given, "Keep 9:00 free for <type>."
    static QJsonObject insightReply(const QString &type, const QString &what, const QString &how);
    static QString insightHeadline(const QString &type);

    // The addresses the program opened in the browser, oldest first.
    QStringList openedAddresses() const;

    // Signs Jane in through the menu of the running program and waits until the
    // launch sync has read her history; the menu is closed again. An empty text on
    // success, otherwise what went wrong.
    QString signIn(RunningProgram &tamlo);
    // The same for a program just started: waits for it and its tray icon first. An
    // empty text on success, otherwise what went wrong.
    QString signInAtStart(RunningProgram &tamlo);
    // The rest of a sign-in the program started (by whatever means): the browser's
    // round trip to the backend and the callback handed back; waits until the launch
    // sync has read her history. An empty text on success, otherwise what went wrong.
    QString completeSignIn(RunningProgram &tamlo);

    BackendDouble backend{Clock::system()};
    QStringList insightTypesAsked; // in order of arrival

private:
    // What the backend's authorize page answers: the redirect back to the program.
    QString callbackFor(const QString &authorize);

    QProcessEnvironment m_environment;
};

} // namespace tamlo::test
