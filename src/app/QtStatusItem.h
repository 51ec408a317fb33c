#pragma once

#include "platform/StatusItem.h"

#include <QIcon>
#include <QSystemTrayIcon>

namespace tamlo {

// The status item as Qt's tray icon, for desktops whose panel has no
// StatusNotifierWatcher (XEmbed trays). Qt gives the icon's place on the screen; the
// position of a click is where the pointer is.
class QtStatusItem final : public StatusItem
{
    Q_OBJECT
public:
    explicit QtStatusItem(QObject *parent = nullptr);

    // The images as one icon, each at its own size.
    static QIcon iconOf(const QList<StatusItemImage> &images);

    void setIcon(const QList<StatusItemImage> &images) override;
    QList<StatusItemImage> icon() const override { return m_images; }
    void setToolTip(const QString &text) override;
    QString toolTip() const override { return m_trayIcon.toolTip(); }
    // The XEmbed tray shows no title.
    void setTitle(const QString &title) override { m_title = title; }
    QString title() const override { return m_title; }
    void show() override { m_trayIcon.show(); }
    bool isVisible() const override { return m_trayIcon.isVisible(); }
    QRect geometry() const override { return m_trayIcon.geometry(); }

private:
    QSystemTrayIcon m_trayIcon;
    QList<StatusItemImage> m_images;
    QString m_title;
};

} // namespace tamlo
