// The update banner: a found version, the generic text, a copy that cannot install
// itself, a long version at the popover's width, an update on its way in (download,
// installation, the restart coming) and a refused one.
#include "ScreenRegistry.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/updates/UpdateBannerView.h"
#include "updates/UpdateNotificationManager.h"
#include "updates/UpdaterControllerInterface.h"

#include <QCoreApplication>

namespace tamlo::screenshots {

namespace {

// Banners are captured at this width with a height of 0, so their height comes from the view's
// size hint.
constexpr int kPopoverWidth = 360;

// Only the install flag varies; checks and installs do nothing, so the manager's state changes
// only through the calls made here.
class StillUpdater final : public UpdaterControllerInterface
{
public:
    explicit StillUpdater(bool canInstall)
        : m_canInstall(canInstall)
    {}
    void checkForUpdates() override {}
    void installUpdate() override {}
    bool canInstallUpdates() const override { return m_canInstall; }
    QString installUnavailableReason() const override
    {
        return m_canInstall ? QString()
                            : QStringLiteral("Tamlo runs from a build folder: updates come with the source.");
    }

private:
    bool m_canInstall;
};

} // namespace

// Every banner screen shares this setup. Kept holds the defaults, scheduler and updater, and the
// manager, which believes it runs 1.0, is Kept's child. So all of it is deleted with the screen's
// owner.
UpdateNotificationManager *updateStateForScreen(ScreenContext &context, const QString &version, bool canInstall)
{
    struct Kept : QObject
    {
        UserDefaults defaults{makeMemoryDefaultsStorage()};
        QtScheduler scheduler;
        StillUpdater updater{true};
    };
    auto *kept = new Kept;
    kept->setParent(context.owner);
    // Replaces the updater made with true by one that has the requested flag, before the manager
    // is given it.
    kept->updater = StillUpdater(canInstall);
    // An empty version means the has-update flag is stored before the manager is built over these
    // defaults, giving a restored update with no version. Otherwise a found version is reported
    // below.
    if (version.isEmpty())
        kept->defaults.setBool(UpdateNotificationManager::kHasUpdateKey, true);
    auto *updates =
        new UpdateNotificationManager({kept->defaults, context.clock, kept->scheduler}, QStringLiteral("1.0"), kept);
    updates->setUpdaterController(&kept->updater);
    if (!version.isEmpty()) {
        updates->updaterDidFindUpdate(version);
        QCoreApplication::processEvents();
    }
    return updates;
}

void addUpdateScreens(ScreenList &screens)
{
    struct Banner
    {
        const char *name;
        QString version;
        bool canInstall;
    };
    const Banner banners[] = {
        {"banner", QStringLiteral("1.4.2"), true},
        {"banner-restored-without-version", QString(), true},
        {"banner-build-folder", QStringLiteral("1.4.2"), false},
        {"banner-long-version", QStringLiteral("2026.12.31.123456789.987654321"), true},
    };
    // Each banner becomes its own screen named updates/<name>, with a margin of 16.
    for (const Banner &b : banners) {
        screens.add(
            QStringLiteral("updates/%1").arg(QLatin1String(b.name)),
            [b](ScreenContext &context) -> QWidget * {
                return new UpdateBannerView(
                    updateStateForScreen(context, b.version, b.canInstall), [] {}, [] {});
            },
            QSize(kPopoverWidth, 0), 16);
    }

    using Step = UpdateProgress::Step;
    struct News
    {
        const char *name;
        std::optional<UpdateProgress> progress;
        std::optional<UpdateRefusal> refusal;
    };
    // Three screens carry progress with no refusal, and one carries a refusal with no progress, so
    // each shows one stage.
    const News news[] = {
        {"banner-downloading", UpdateProgress{Step::downloading, QStringLiteral("1.4.2"), 187, 500}, {}},
        {"banner-installing", UpdateProgress{Step::installing, QStringLiteral("1.4.2"), 500, 500}, {}},
        {"banner-restarting", UpdateProgress{Step::restarting, QStringLiteral("1.4.2"), 0, 0}, {}},
        {"banner-refused",
         {},
         UpdateRefusal{QStringLiteral("1.4.2"), QStringLiteral("The update's signature is not valid.")}},
    };
    for (const News &n : news) {
        screens.add(
            QStringLiteral("updates/%1").arg(QLatin1String(n.name)),
            [n](ScreenContext &context) -> QWidget * {
                // Each stage starts from a found, installable 1.4.2 and then applies its progress
                // or refusal. Events are delivered before the banner is built on the result.
                UpdateNotificationManager *updates = updateStateForScreen(context, QStringLiteral("1.4.2"), true);
                if (n.progress)
                    updates->updaterProgress(*n.progress);
                if (n.refusal)
                    updates->updaterDidRefuseUpdate(n.refusal->version, n.refusal->reason);
                QCoreApplication::processEvents();
                return new UpdateBannerView(
                    updates, [] {}, [] {});
            },
            QSize(kPopoverWidth, 0), 16);
    }
}

} // namespace tamlo::screenshots
