#pragma once

#include "platform/FileRevealer.h"

#include <QDBusConnection>
#include <QObject>

namespace tamlo {

class UrlOpener;

// Reveals a file through the file manager's freedesktop.org interface
// (org.freedesktop.FileManager1.ShowItems on the session bus), which opens its
// folder with the file selected. Where no file manager answers on the bus, the
// folder is opened with the desktop's default application instead. The call never
// blocks: the fallback runs when the bus answers with an error.
class FreedesktopFileRevealer final : public QObject, public FileRevealer
{
    Q_OBJECT
public:
    static const QString kService; // "org.freedesktop.FileManager1"

    // folderOpener must outlive this object.
    FreedesktopFileRevealer(QDBusConnection sessionBus, UrlOpener &folderOpener, QObject *parent = nullptr);

    void revealFile(const QString &path) override;

private:
    QDBusConnection m_bus;
    UrlOpener &m_folderOpener;
};

} // namespace tamlo
