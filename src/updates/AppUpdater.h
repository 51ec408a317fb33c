#pragma once

#include "updates/UpdaterController.h"

#include <QObject>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

namespace tamlo {

class BundleInfo;
class Scheduler;
class UpdateNotificationManager;
class UserDefaults;

// The program's side of the updater: made once at launch, it creates and starts
// the updater (automatic checks every 300 seconds, automatic downloads) and hands
// its reports to the update state.
class AppUpdater final : public QObject
{
    Q_OBJECT
public:
    static const QString kUpdateHostInfoKey;  // "UPDATE_HOST" in Info.json
    static const QString kFeedUrlDefaultsKey; // "UpdateFeedURL", a feed of one's own for testing
    static constexpr double kUpdateCheckInterval = 300.0;

    struct Services
    {
        QNetworkAccessManager &network;
        Scheduler &scheduler;
        const UserDefaults &defaults;
        const BundleInfo &bundle;
        UpdateNotificationManager &manager;
    };

    AppUpdater(Services services, UpdaterConfiguration configuration, QObject *parent = nullptr);
    ~AppUpdater() override;

    UpdaterController *updaterController() const { return m_controller.get(); }

    // The feed: the user default "UpdateFeedURL" when it holds text, otherwise
    // https://<UPDATE_HOST>/appcast.xml; empty when the build names no host. Only
    // HTTPS feeds are ever read (the updater refuses any other).
    static QUrl feedUrl(const BundleInfo &bundle, const UserDefaults &defaults);

private:
    class Delegate;

    Services m_services;
    std::unique_ptr<Delegate> m_delegate;
    std::unique_ptr<UpdaterController> m_controller;
};

} // namespace tamlo
