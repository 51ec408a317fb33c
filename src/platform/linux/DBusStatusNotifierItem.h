#pragma once

#include "platform/StatusItem.h"

#include <QDBusConnection>
#include <QPointer>

class QDBusServiceWatcher;

namespace tamlo {

class StatusNotifierItemAdaptor;

// The status item as a StatusNotifierItem on the session bus (org.kde.StatusNotifierItem
// at /StatusNotifierItem under org.kde.StatusNotifierItem-<pid>-<n>), registered with
// the desktop's StatusNotifierWatcher and again whenever the watcher starts anew. Its
// title and tooltip are ours to set (Qt's own tray item fixes the title to the
// program's name). The host's Activate, SecondaryActivate and ContextMenu arrive as
// activated(); the item exports no menu of its own, so hosts ask for the context menu
// with ContextMenu. The panel names no geometry.
class DBusStatusNotifierItem final : public StatusItem
{
    Q_OBJECT
public:
    static constexpr const char *kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char *kObjectPath = "/StatusNotifierItem";

    // bus: where the item lives (the session bus); id: the item's Id, stable for the program.
    DBusStatusNotifierItem(QDBusConnection bus, QString id, QObject *parent = nullptr);
    ~DBusStatusNotifierItem() override;

    // Whether a StatusNotifierWatcher owns its name on the bus now.
    static bool isWatcherPresent(const QDBusConnection &bus);

    QString serviceName() const { return m_serviceName; }
    QString id() const { return m_id; }

    void setIcon(const QList<StatusItemImage> &images) override;
    QList<StatusItemImage> icon() const override { return m_icon; }
    void setToolTip(const QString &text) override;
    QString toolTip() const override { return m_toolTip; }
    void setTitle(const QString &title) override;
    QString title() const override { return m_title; }
    void show() override;
    bool isVisible() const override { return m_shown; }
    QRect geometry() const override { return {}; }

private:
    void registerWithWatcher();

    QDBusConnection m_bus;
    QString m_id;
    QString m_serviceName;
    QString m_title;
    QString m_toolTip;
    QList<StatusItemImage> m_icon;
    bool m_shown = false;
    StatusNotifierItemAdaptor *m_adaptor = nullptr;
    QDBusServiceWatcher *m_watcherWatch = nullptr;
};

} // namespace tamlo
