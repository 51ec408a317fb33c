#include "platform/linux/PortalDesktopAppearance.h"

#include "platform/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tamlo {

namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(QDBusConnection sessionBus, QObject *parent)
    : DesktopAppearance(parent)
    , m_bus(std::move(sessionBus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                  QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
    // Not waited for: a portal that starts slowly must not hold the start-up.
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            TAMLO_DEBUG(QStringLiteral("[Appearance] The desktop's colour scheme cannot be read: ") +
                        reply.error().message());
            return;
        }
        if (!m_changedBeforeRead)
            setScheme(schemeOf(reply.value().variant()));
    });
}

PortalDesktopAppearance::PortalDesktopAppearance(QObject *parent)
    : PortalDesktopAppearance(QDBusConnection::sessionBus(), parent)
{}

DesktopAppearance::ColorScheme PortalDesktopAppearance::schemeOf(const QVariant &value)
{
    QVariant inner = value;
    while (inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    switch (inner.toUInt(&ok)) {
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
    if (arguments.size() != 3 || arguments[0].toString() != kAppearance || arguments[1].toString() != kColorScheme)
        return;
    m_changedBeforeRead = true;
    setScheme(schemeOf(arguments[2]));
}

void PortalDesktopAppearance::setScheme(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged();
}

} // namespace tamlo
