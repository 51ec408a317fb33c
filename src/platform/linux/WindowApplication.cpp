#include "platform/linux/WindowApplication.h"

#include "platform/linux/X11FrontmostAppSource.h"

#include <QCoreApplication>

namespace tamlo {

FrontmostApp describeWindowApplication(DesktopAppIndex &index, const WindowIdentity &window, qint64 processId,
                                       const QString &ownDesktopId)
{
    const bool anonymous = window.gtkApplicationId.isEmpty() && window.kdeDesktopFile.isEmpty() &&
                           window.wmClassClass.isEmpty() && window.wmClassInstance.isEmpty() &&
                           window.executable.isEmpty();
    FrontmostApp app =
        X11FrontmostAppSource::describe(anonymous ? std::nullopt : index.resolve(window), window, processId);
    if (ownDesktopId.isEmpty())
        return app;
    const qint64 ownProcess = QCoreApplication::applicationPid();
    const auto namesUs = [&](const QString &id) { return id.compare(ownDesktopId, Qt::CaseInsensitive) == 0; };
    if ((processId > 0 && processId == ownProcess) || namesUs(window.gtkApplicationId) ||
        namesUs(window.kdeDesktopFile) || app.bundleIdentifier == ownDesktopId) {
        app.bundleIdentifier = ownDesktopId;
        app.processId = ownProcess;
        if (!app.localizedName)
            app.localizedName = QCoreApplication::applicationName();
    }
    return app;
}

} // namespace tamlo
