#include "platform/linux/DesktopLocationSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace tamlo {

QStringList DesktopLocationSettings::command(const QString &currentDesktop, bool controlCenterInstalled)
{
    if (!controlCenterInstalled)
        return {};
    for (const QString &desktop : currentDesktop.split(u':', Qt::SkipEmptyParts)) {
        if (desktop.compare(QStringLiteral("GNOME"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("gnome-control-center"), QStringLiteral("location")};
    }
    return {};
}

bool DesktopLocationSettings::open()
{
    const QStringList program =
        command(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                !QStandardPaths::findExecutable(QStringLiteral("gnome-control-center")).isEmpty());
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program.first(), program.mid(1));
}

} // namespace tamlo
