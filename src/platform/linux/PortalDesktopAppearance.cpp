/*
 * Tracks the desktop colour scheme and motion preference through the XDG portal's Settings
 * interface. The constructor subscribes to SettingChanged and sends three asynchronous Read calls;
 * both paths feed take(), which routes each group and key to setScheme or setMotion, and those
 * emit only on a real change. A key that changed before its Read answered is remembered, so the
 * stale answer is dropped. Motion counts as reduced when GNOME's animations are off or the
 * portal's reduced-motion is 1.
 */
#include "platform/linux/PortalDesktopAppearance.h"

#include "platform/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tamlo {

namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");

// Peels every QDBusVariant layer, since a value may come wrapped more than once: a variant holding
// a variant of uint 1 yields uint 1.
QVariant unwrapped(const QVariant &value)
{
    QVariant inner = value;
    while (inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    return inner;
}

} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(QDBusConnection sessionBus, QObject *parent)
    : DesktopAppearance(parent)
    , m_bus(std::move(sessionBus))
{
    // Without a bus nothing is subscribed or read, and the defaults stay.
    if (!m_bus.isConnected())
        return;
    // Subscribed before the reads are sent, so a change that lands between a read and its answer
    // is still seen.
    m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                  QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
    read(kAppearance, kColorScheme);
    read(kAppearance, kReducedMotion);
    read(kGnomeInterface, kEnableAnimations);
}

PortalDesktopAppearance::PortalDesktopAppearance(QObject *parent)
    : PortalDesktopAppearance(QDBusConnection::sessionBus(), parent)
{}

void PortalDesktopAppearance::read(const QString &group, const QString &key)
{
    // Not waited for: a portal that starts slowly must not hold the start-up.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Read"));
    call << group << key;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        if (reply.isError()) {
            TAMLO_DEBUG(QStringLiteral("[Appearance] The desktop's %1 cannot be read: ").arg(key) +
                        reply.error().message());
            return;
        }
        // A SettingChanged for this key, for example "org.freedesktop.appearance/color-scheme",
        // already delivered a newer value, so this answer is dropped.
        if (!m_changedBeforeRead.contains(group + '/' + key))
            take(group, key, reply.value().variant());
    });
}

DesktopAppearance::ColorScheme PortalDesktopAppearance::schemeOf(const QVariant &value)
{
    bool ok = false;
    // A value that does not convert gives 0 and falls to noPreference, as do 0 and anything above
    // 2.
    switch (unwrapped(value).toUInt(&ok)) {
    case 1:
        return ok ? ColorScheme::dark : ColorScheme::noPreference;
    case 2:
        return ok ? ColorScheme::light : ColorScheme::noPreference;
    default:
        return ColorScheme::noPreference;
    }
}

void PortalDesktopAppearance::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // Signals without exactly namespace, key and value are ignored.
    if (arguments.size() != 3)
        return;
    const QString group = arguments[0].toString();
    const QString key = arguments[1].toString();
    // Recorded before taking the value, so a Read still in flight for this key is dropped when it
    // answers.
    m_changedBeforeRead << group + '/' + key;
    take(group, key, arguments[2]);
}

void PortalDesktopAppearance::take(const QString &group, const QString &key, const QVariant &value)
{
    const QVariant inner = unwrapped(value);
    if (group == kAppearance && key == kColorScheme) {
        setScheme(schemeOf(inner));
    } else if (group == kAppearance && key == kReducedMotion) {
        bool ok = false;
        const uint reduced = inner.toUInt(&ok);
        // Keeps the current animations flag and replaces only the reduced-motion half; any value
        // other than uint 1 counts as not reduced.
        setMotion(m_animationsOff, ok && reduced == 1);
    } else if (group == kGnomeInterface && key == kEnableAnimations) {
        // Only an explicit boolean false turns animations off; any other type leaves that half
        // off.
        setMotion(inner.userType() == QMetaType::Bool && !inner.toBool(), m_reducedMotion);
    }
}

void PortalDesktopAppearance::setScheme(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged();
}

void PortalDesktopAppearance::setMotion(bool animationsOff, bool reducedMotion)
{
    // Compares the combined preference, so turning animations off while reduced-motion is already
    // 1 emits nothing.
    const bool before = reducesMotion();
    m_animationsOff = animationsOff;
    m_reducedMotion = reducedMotion;
    if (reducesMotion() != before)
        emit reducedMotionChanged();
}

} // namespace tamlo

#include "moc_PortalDesktopAppearance.cpp"
