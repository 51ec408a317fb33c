#pragma once

#include <QString>

#include <optional>

namespace tamlo::test::PrivateKeyring {

// The private keyring of a test process: scripts/keyring-session (a private D-Bus
// session with an unlocked gnome-keyring in a throw-away home), started at the first
// call and kept until the process exits, because GLib's shared session-bus connection
// (used by libsecret) raises SIGTERM in its process when that bus goes away. Its
// address becomes the process's session bus, so the first call must come before
// anything in the process connects to one. The session gets no display: a prompt of
// the keyring fails at once, as a dismissed one does, unless a stand-in holds it open
// (unanswered_prompter.py on address(), see PrivateBus::startOn). Nothing when it
// runs, why not otherwise.
std::optional<QString> start();
QString address();

// Locks or opens its login collection, as the person does (keyring_lock.py); false
// when that did not happen.
bool lock();
bool unlock();

} // namespace tamlo::test::PrivateKeyring
