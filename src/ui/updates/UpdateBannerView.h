#pragma once

#include "updates/UpdateStatus.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace tamlo {

class UpdateNotificationManager;

// "Tamlo 1.4.2 is available" for a found version; "A new update is available" for
// every other status (a restored flag without a version, a check under way, a
// failed check).
QString updateBannerText(const UpdateStatus &status);

// What the banner shows: its text, and whether "Restart to update" is offered
// (not where Tamlo cannot install its own updates).
struct UpdateBannerContent
{
    QString text;
    bool offersInstall = true;
    // A refused update: a warning, drawn in orange instead of green.
    bool warning = false;

    friend bool operator==(const UpdateBannerContent &, const UpdateBannerContent &) = default;
};
UpdateBannerContent updateBannerContent(const UpdateStatus &status, bool canInstallUpdates);
// The same, first for an update on its way in ("Downloading Tamlo 1.4.2… 37%",
// "Checking and installing Tamlo 1.4.2…", "Tamlo 1.4.2 is installed. Tamlo restarts
// in a moment.") and then for a refused one ("Tamlo 1.4.2 was not installed: …"),
// none of which offers "Restart to update".
UpdateBannerContent updateBannerContent(const UpdateStatus &status, bool canInstallUpdates,
                                        const std::optional<UpdateProgress> &progress,
                                        const std::optional<UpdateRefusal> &refusal);

// The one-line strip that tells the person a new version is ready: a green dot
// (orange for a refused update), the text, "Restart to update" and a close button on
// a rounded surface with a faint border of the dot's colour, 20 points in from each side. It follows the manager's
// status and holds no state of its own; its two buttons run onInstall and onDismiss. Hosts show it while the manager's
// isBannerVisible() holds, with onInstall = the manager's installUpdate and onDismiss = its dismissBanner.
class UpdateBannerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kOuterPadding = 20;
    static constexpr int kCornerRadius = 8;

    UpdateBannerView(UpdateNotificationManager *updateManager, std::function<void()> onInstall,
                     std::function<void()> onDismiss, QWidget *parent = nullptr);
    ~UpdateBannerView() override;

    UpdateBannerContent content() const { return m_content; }
    // The text (drawn, and named for screen readers) and the two buttons.
    QWidget *textWidget() const { return m_text; }
    QAbstractButton *installButton() const { return m_installButton; }
    QAbstractButton *closeButton() const { return m_closeButton; }
    // Green, or orange for a refused update.
    QColor dotColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor accentColor() const;
    void refresh();

    QPointer<UpdateNotificationManager> m_updateManager;
    std::function<void()> m_onInstall;
    std::function<void()> m_onDismiss;
    UpdateBannerContent m_content;
    QWidget *m_dot;
    QWidget *m_text;
    QAbstractButton *m_installButton;
    QAbstractButton *m_closeButton;
};

} // namespace tamlo
