#include "platform/linux/FreedesktopFileRevealer.h"

#include "platform/Log.h"
#include "platform/UrlOpener.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <utility>

namespace tamlo {

const QString FreedesktopFileRevealer::kService = QStringLiteral("org.freedesktop.FileManager1");

FreedesktopFileRevealer::FreedesktopFileRevealer(QDBusConnection sessionBus, UrlOpener &folderOpener, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(sessionBus))
    , m_folderOpener(folderOpener)
{}

void FreedesktopFileRevealer::revealFile(const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!m_bus.isConnected()) {
        m_folderOpener.openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kService, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const QPointer<FreedesktopFileRevealer> self(this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, watcher, folder] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (!reply.isError() || !self)
            return;
        TAMLO_DEBUG(QStringLiteral("⚠️ No file manager to reveal the file (") + reply.error().name() +
                    QStringLiteral("); opening its folder"));
        self->m_folderOpener.openUrl(folder);
    });
}

} // namespace tamlo

#include "moc_FreedesktopFileRevealer.cpp"
