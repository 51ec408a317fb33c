#pragma once

#include "platform/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

namespace tamlo {

// The desktop's colour scheme and motion preference from the XDG desktop portal's
// settings ("org.freedesktop.appearance" "color-scheme": 0 no preference, 1 dark,
// 2 light; "reduced-motion": 1 reduced; and GNOME's "org.gnome.desktop.interface"
// "enable-animations", which the portal passes on), read without waiting at
// construction and followed through SettingChanged. Without a portal it stays
// noPreference, with motion.
class PortalDesktopAppearance final : public DesktopAppearance
{
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.portal.Desktop";
    static constexpr const char *kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *kInterface = "org.freedesktop.portal.Settings";

    explicit PortalDesktopAppearance(QDBusConnection sessionBus, QObject *parent = nullptr);
    // The session bus of the running session.
    explicit PortalDesktopAppearance(QObject *parent = nullptr);

    ColorScheme colorScheme() const override { return m_scheme; }
    bool reducesMotion() const override { return m_animationsOff || m_reducedMotion; }

    // The portal's value (in however many variants it comes) as a scheme.
    static ColorScheme schemeOf(const QVariant &value);

private slots:
    // SettingChanged(namespace, key, value).
    void onSettingChanged(const QDBusMessage &message);

private:
    void read(const QString &group, const QString &key);
    void take(const QString &group, const QString &key, const QVariant &value);
    void setScheme(ColorScheme scheme);
    void setMotion(bool animationsOff, bool reducedMotion);

    QDBusConnection m_bus;
    ColorScheme m_scheme = ColorScheme::noPreference;
    bool m_animationsOff = false;
    bool m_reducedMotion = false;
    // Settings whose change came before the first read's answer, which is then stale.
    QStringList m_changedBeforeRead;
};

} // namespace tamlo
