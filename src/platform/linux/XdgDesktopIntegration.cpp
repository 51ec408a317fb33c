/*
 * Writes and reads the two desktop entry files that connect the program to a freedesktop.org
 * desktop. The autostart entry turns the login item on. The applications entry lists the program
 * in the launcher and declares its URL schemes. Both file names come from the application id under
 * folders given by Locations. Both contents are built as text, encoded as UTF-8 and written with
 * writeFileAtomically. Login-item state is read back from the autostart file on each query, and
 * the applications entry is rewritten only when its bytes differ from the wanted ones.
 */
#include "platform/linux/XdgDesktopIntegration.h"

#include "platform/Log.h"
#include "platform/linux/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace tamlo {

XdgDesktopIntegration::XdgDesktopIntegration(Locations locations, QString applicationId, QString name,
                                             QString programPath)
    : m_locations(std::move(locations))
    , m_applicationId(std::move(applicationId))
    , m_name(std::move(name))
    , m_programPath(std::move(programPath))
{}

QString XdgDesktopIntegration::autostartEntryPath() const
{
    // Both paths join a folder from Locations with the id and a ".desktop" suffix: a folder
    // "/h/.config/autostart" and id "a.b" give "/h/.config/autostart/a.b.desktop". The id is used
    // as it stands, with no escaping.
    return m_locations.autostartFolder() + u'/' + m_applicationId + QStringLiteral(".desktop");
}

QString XdgDesktopIntegration::applicationEntryPath() const
{
    return m_locations.applicationsFolder() + u'/' + m_applicationId + QStringLiteral(".desktop");
}

bool XdgDesktopIntegration::isValidScheme(const QString &scheme)
{
    // The first character must be an ASCII letter, so an empty scheme, "1x" or "é" is refused
    // before the loop runs.
    if (scheme.isEmpty() || !(scheme[0].isLetter() && scheme[0].unicode() < 128))
        return false;
    for (const QChar c : scheme) {
        // The unicode() < 128 test keeps non-ASCII letters and digits out: "ab+c.d-e" passes,
        // while "ab_c" fails on the underscore.
        const bool ok = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    return true;
}

QByteArray XdgDesktopIntegration::autostartEntry() const
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escapeDesktopEntryValue(m_name) + u'\n';
    // Quoting as an Exec argument comes first, and the value escaping is then applied to its
    // result.
    text += QStringLiteral("Exec=") + escapeDesktopEntryValue(quoteExecArgument(m_programPath)) + u'\n';
    text += QStringLiteral("Icon=") + escapeDesktopEntryValue(m_applicationId) + u'\n';
    text += QStringLiteral("Terminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

QByteArray XdgDesktopIntegration::applicationEntry(const QStringList &schemes) const
{
    QString mimeTypes;
    for (const QString &scheme : schemes) {
        // Schemes that fail isValidScheme are dropped without notice, and the rest are lowercased,
        // each ending in ';': {"Tamlo", "a b"} gives "x-scheme-handler/tamlo;". Duplicates such as
        // "Tamlo" and "tamlo" both appear.
        if (isValidScheme(scheme))
            mimeTypes += QStringLiteral("x-scheme-handler/") + scheme.toLower() + u';';
    }
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escapeDesktopEntryValue(m_name) + u'\n';
    // The %u field code is appended after escaping so it stays a literal field code, where the
    // desktop puts the URL being opened.
    text +=
        QStringLiteral("Exec=") + escapeDesktopEntryValue(quoteExecArgument(m_programPath)) + QStringLiteral(" %u\n");
    // Shown in the launcher, with the icon the program installs under its id: the way
    // back to the program on a desktop without a tray.
    text += QStringLiteral("Comment=") + escapeDesktopEntryValue(QStringLiteral("Measure how you focus")) + u'\n';
    text += QStringLiteral("Icon=") + escapeDesktopEntryValue(m_applicationId) + u'\n';
    text += QStringLiteral("Terminal=false\nCategories=Utility;\n");
    // The window class is the lowercased name, escaped like the other values.
    text += QStringLiteral("StartupWMClass=") + escapeDesktopEntryValue(m_name.toLower()) + u'\n';
    // With no valid scheme the MimeType key is left out entirely, so the entry still lists the
    // program in the launcher but claims no URL.
    if (!mimeTypes.isEmpty())
        text += QStringLiteral("MimeType=") + mimeTypes + u'\n';
    return text.toUtf8();
}

std::optional<QString> XdgDesktopIntegration::setLoginItemRegistered(bool registered)
{
    const QString path = autostartEntryPath();
    if (registered) {
        QString error;
        // Registering overwrites any entry already there, including one edited by another tool,
        // and passes the writer's error text back unchanged.
        if (!writeFileAtomically(path, autostartEntry(), &error))
            return error;
        return std::nullopt;
    }
    QFile entry(path);
    // exists() follows a symbolic link, so a link whose target is gone reports false. The
    // isSymLink check keeps such a link from counting as already removed. Only a path that is
    // neither a file nor a link is done at once.
    if (!entry.exists() && !QFileInfo(path).isSymLink())
        return std::nullopt;
    if (!entry.remove())
        return QStringLiteral("Could not remove ") + path + QStringLiteral(": ") + entry.errorString();
    return std::nullopt;
}

bool XdgDesktopIntegration::isLoginItemRegistered() const
{
    const std::optional<QHash<QString, QString>> entry = readDesktopEntryGroup(autostartEntryPath());
    if (!entry)
        return false;
    const auto isTrue = [](const QString &value) { return value.trimmed() == u"true"; };
    const auto isFalse = [](const QString &value) { return value.trimmed() == u"false"; };
    // A missing key reads as an empty value, which is neither "true" nor "false", so an entry
    // holding only what autostartEntry writes counts as registered. Hidden=true or
    // X-GNOME-Autostart-enabled=false turns it off. Values are compared trimmed and
    // case-sensitively.
    return !isTrue(entry->value(QStringLiteral("Hidden"))) &&
           !isFalse(entry->value(QStringLiteral("X-GNOME-Autostart-enabled")));
}

bool XdgDesktopIntegration::ensureUrlSchemeHandler(const QStringList &schemes)
{
    const QByteArray wanted = applicationEntry(schemes);
    QFile existing(applicationEntryPath());
    // When the file holds exactly the wanted bytes nothing is written, so repeated launches leave
    // the file alone. A file that cannot be opened falls through to the write.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == wanted)
        return true;
    existing.close();
    // No error out-parameter is passed here, so the debug log is the only record of a failed
    // write.
    if (!writeFileAtomically(applicationEntryPath(), wanted)) {
        TAMLO_DEBUG(QStringLiteral("⚠️ Could not install the URL scheme handler entry"));
        return false;
    }
    TAMLO_DEBUG(QStringLiteral("🔍 Installed the URL scheme handler entry"));
    return true;
}

} // namespace tamlo
