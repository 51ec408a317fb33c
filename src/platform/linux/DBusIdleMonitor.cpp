/*
 * Turns the desktop's idle time, read over the session bus, into the moment of the last input.
 * start probes the GNOME idle monitor and then the screensaver service with a blocking call to
 * each, and keeps the first whose reply absorb accepts. After that, lastInputTime keeps at most
 * one asynchronous call in flight and returns what earlier replies stored, so the first read after
 * start returns the moment from the probe. absorb is the only writer of m_lastInput and only moves
 * it forward. stop clears the source, the pending call and the moment, so a later start probes
 * again.
 */
#include "platform/linux/DBusIdleMonitor.h"

#include "platform/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <limits>

namespace tamlo {

namespace {

constexpr int kProbeTimeoutMs = 1000;
// The background read can wait longer than the probe, because no caller is blocked on it.
constexpr int kReadTimeoutMs = 2000;

} // namespace

DBusIdleMonitor::DBusIdleMonitor(const Clock &clock, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_bus(std::move(bus))
{}

DBusIdleMonitor::~DBusIdleMonitor()
{
    stop();
}

QDBusMessage DBusIdleMonitor::request(Source source) const
{
    if (source == Source::mutter) {
        return QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
            QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    }
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"));
}

bool DBusIdleMonitor::absorb(const QDBusMessage &reply)
{
    // Error replies, timeouts and replies with any other argument count are all treated as no
    // answer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    const QVariant value = reply.arguments().constFirst();
    const int type = value.metaType().id();
    // Any reply type other than a 32- or 64-bit unsigned integer is refused.
    if (type != QMetaType::ULongLong && type != QMetaType::UInt)
        return false;
    const quint64 idleMs = value.toULongLong();
    // An idle time longer than the clock can express is no answer.
    if (idleMs > quint64(std::numeric_limits<qint64>::max() / 2))
        return false;
    // For example, an idle time of 5000 ms read at 12:00:10 gives a last input at 12:00:05.
    const QDateTime input = m_clock.now().addMSecs(-qint64(idleMs));
    // Keeping only the later moment means a reply cannot move the last input backwards.
    if (!m_lastInput || input > *m_lastInput)
        m_lastInput = input;
    return true;
}

bool DBusIdleMonitor::start()
{
    if (m_source != Source::none)
        return true;
    if (!m_bus.isConnected()) {
        TAMLO_DEBUG(QStringLiteral("[Input] No session bus for the idle time"));
        return false;
    }
    for (Source source : {Source::mutter, Source::screenSaver}) {
        // A successful probe also stores a first moment, so the first lastInputTime already has an
        // answer.
        if (absorb(m_bus.call(request(source), QDBus::Block, kProbeTimeoutMs))) {
            m_source = source;
            m_loggedFailure = false;
            return true;
        }
    }
    TAMLO_DEBUG(QStringLiteral("[Input] No idle-time service on the session bus"));
    return false;
}

void DBusIdleMonitor::stop()
{
    m_source = Source::none;
    if (m_pending) {
        // Disconnecting first keeps the finished handler from absorbing a reply into state that
        // stop has just cleared.
        m_pending->disconnect(this);
        m_pending->deleteLater();
    }
    m_pending = nullptr;
    m_lastInput.reset();
}

std::optional<QDateTime> DBusIdleMonitor::lastInputTime()
{
    if (m_source == Source::none)
        return std::nullopt;
    // A read while a call is still pending sends nothing new and just returns the stored moment.
    if (!m_pending) {
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(request(m_source), kReadTimeoutMs), this);
        m_pending = watcher;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            if (!absorb(watcher->reply()) && !m_loggedFailure) {
                m_loggedFailure = true;
                TAMLO_DEBUG(QStringLiteral("[Input] The idle-time service stopped answering: ") +
                            watcher->error().message());
            }
            watcher->deleteLater();
            // Clears the pointer only if it still names this watcher, so a newer pending call is
            // not forgotten.
            if (m_pending == watcher)
                m_pending = nullptr;
        });
    }
    // The result comes from earlier replies, never from the call this read may have just sent.
    return m_lastInput;
}

} // namespace tamlo

#include "moc_DBusIdleMonitor.cpp"
