#pragma once

// The real program on a private desktop: an Xvfb display with openbox, a private
// D-Bus session with an unlocked keyring, and temporary HOME and XDG folders. Tests
// read only lines every build prints and what the program leaves on disk, so they
// pass against Debug and release builds alike.
#include "AsyncWait.h"
#include "PrivateBus.h"
#include "ProgramDesktop.h"
#include "X11TestSession.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace tamlo {
struct FocusSession;
}

namespace tamlo::test {

// Printed in every build without a backend (the tests' own) when the launch sync is
// asked for, at the end of start-up: the program is up.
inline const QString kLaunched =
    QStringLiteral("💻 [Sync] Local mode: no backend is configured, sessions stay on this computer");

// An extension that connects to the program's server on 127.0.0.1, port
// extensionPort() (ProgramDesktop.h), and pings; whether it got its pong within the
// time.
bool extensionIsServed(int timeoutMs = 5000);
// Whether nothing listens on that port of 127.0.0.1.
bool portIsFree(quint16 port);
// The key the store sealed its sessions with, read with secret-tool from the keyring
// of the D-Bus session `environment` names; nothing, with a test failure saying why,
// when it cannot be read.
std::optional<QByteArray> readSessionKey(const QProcessEnvironment &environment);
// The sessions of a sealed file, opened with that key; nothing when the file cannot
// be opened or read.
std::optional<std::vector<FocusSession>> readSealedSessions(const QString &path, const QByteArray &key);

class IntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the private session bus with the keyring; false (with the reason) when not.
    std::optional<QString> startKeyring(QProcess &process, QString *address, const QStringList &arguments = {});
    void addApplication(const QString &id, const QString &name);
    QProcessEnvironment environment() const;
    void openWindow(const QString &name);
    bool activate(const QString &name);
    // Keeps the pointer moving on the desktop for the given time, so the program
    // sees a person at work.
    void work(int milliseconds);

    QString productFolder() const { return home.path() + "/data/Tamlo"; }
    QString sessionFile(const QString &owner = QStringLiteral("local")) const
    {
        return productFolder() + "/Users/" + owner + "/sessions.json";
    }
    // The sessions of a sealed file, opened with the key the keyring holds; nothing
    // when the file or the key cannot be read.
    std::optional<std::vector<FocusSession>> readSessions(const QString &path) const;

    X11TestSession desktop;
    // Started by a test that needs system services; otherwise the program has no
    // system bus.
    PrivateBus systemBus;
    QProcess keyring;
    QString busAddress;
    QTemporaryDir home;
};

} // namespace tamlo::test
