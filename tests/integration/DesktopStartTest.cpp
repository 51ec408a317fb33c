// The private desktops of the end-to-end tests on a loaded machine: a window manager
// that does not come up is started once more before the desktop counts as failed,
// and under scripts/test a desktop that cannot start fails the test, saying why,
// instead of skipping it.
#include "ProgramDesktop.h"
#include "X11TestSession.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_before(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_before;
};

void reportMissingDesktop()
{
    desktopMissing(QStringLiteral("openbox did not publish its work area"));
}

} // namespace

// An openbox that gives up at its first start (as one starved on a loaded machine
// may): the session starts it again and comes up.
TEST(DesktopStartTest, AWindowManagerThatFailsAtItsFirstStartIsStartedAgain)
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return desktopMissing(QStringLiteral("openbox or Xvfb is not installed (scripts/setup installs them)"));
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    QFile wrapper(tools.path() + QStringLiteral("/openbox"));
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    wrapper.write(QStringLiteral("#!/bin/sh\n"
                                 "if [ ! -e '%1/started' ]; then touch '%1/started'; exit 1; fi\n"
                                 "exec '%2' \"$@\"\n")
                      .arg(tools.path(), openbox)
                      .toUtf8());
    wrapper.close();
    ASSERT_TRUE(wrapper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const ScopedVariable path("PATH", tools.path().toUtf8() + ':' + qgetenv("PATH"));

    X11TestSession session;
    const std::optional<QString> problem = session.start();
    EXPECT_FALSE(problem) << problem.value_or(QString()).toStdString();
    EXPECT_TRUE(QFile::exists(tools.path() + QStringLiteral("/started")));
}

// Under scripts/test a desktop that cannot start is a failure that says why.
TEST(DesktopStartTest, UnderScriptsTestADesktopThatCannotStartFails)
{
    const ScopedVariable required("TAMLO_REQUIRE_DESKTOP", "1");
    EXPECT_TRUE(desktopRequired());
    EXPECT_FATAL_FAILURE(reportMissingDesktop(), "openbox did not publish its work area");
}
