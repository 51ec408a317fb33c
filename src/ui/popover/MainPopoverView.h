#pragma once

#include "ui/popover/InsightNotificationView.h"
#include "ui/popover/MainPopoverController.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QScrollArea;
class QVBoxLayout;

namespace tamlo {

class CrossFade;
class InsightNotificationView;
class LiveFocusCard;
class PlainButton;
class TweenValue;
class UpdateBannerSlot;
class UpdateBannerSource;

// The popover shown under the tray flame while someone is signed in, 360 by 420:
// the header (tab bar, settings and "Open Dashboard" buttons), the update banner's
// slot, the insight toast, and the vertically scrolling pager with the Focus, Today
// and Insights pages. The state and the rules live in its controller; this widget
// lays them out. It follows the screen: each showing runs the controller's
// appearance steps and starts its one-second tick, hiding stops it.
//
// Slots for what other views fill in: the update banner, today's summary section on
// the Focus page, and the Today and Insights pages. The popover fills today's
// section and the Today page itself; the Insights page shows a short placeholder
// until it is filled.
class MainPopoverView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 420;

    // places: the place components (the view takes ownership; may be null).
    MainPopoverView(MainPopoverController::Services services, FocusEngineInterface *viewModel,
                    AppTrackerInterface *appTracker, PopoverPlaceSource *places, QWidget *parent = nullptr);
    ~MainPopoverView() override;

    MainPopoverController &controller() { return *m_controller; }

    // --- Slots ------------------------------------------------------------------------
    // The update banner, shown under the header while the banner widget itself is
    // not hidden (its host hides it without an update or once dismissed); the
    // popover takes ownership. Null empties the slot.
    void setUpdateBanner(QWidget *banner);
    // The update banner that the source shows and hides, moving in from the top and
    // fading in on a spring and leaving the same way.
    void setUpdateBannerSource(UpdateBannerSource *source);
    // The banner shown now (also while it moves out), if any.
    QWidget *updateBanner() const;
    UpdateBannerSlot *updateBannerSlot() const { return m_bannerMotion; }
    // Today's summary section under the live card (shown while the summary exists).
    void setTodaysSummarySection(QWidget *section);
    // The page shown for a tab column (today or insights); the popover takes ownership.
    void setPage(PopoverPage page, QWidget *content);
    QWidget *page(PopoverPage page) const;

    // --- Parts, for tests -------------------------------------------------------------
    LiveFocusCard *liveFocusCard() const { return m_card; }
    PlainButton *tabButton(Tab tab) const;
    PlainButton *settingsButton() const { return m_settingsButton; }
    PlainButton *dashboardButton() const { return m_dashboardButton; }
    InsightNotificationView *insightToast() const { return m_toast; }
    QScrollArea *pager() const { return m_pager; }
    // How far a tab's highlight has come in, 0 to 1.
    double tabHighlight(Tab tab) const;
    // The pages cross-fade after a tab change: 0 at its start, 1 when done.
    bool isFadingPages() const;
    double pageFadeProgress() const;
    // While the pages fade the new page is drawn as its picture (it is live for the
    // focus and the screen reader all the same).
    bool isPageDrawnAsPicture(PopoverPage page) const;

signals:
    // The gear: the application opens its settings.
    void openSettingsRequested();
    // "Open Dashboard": the application opens the main window.
    void openDashboardRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader();
    void followTab();
    void followFocusState();
    void followSession();
    void followPlace();
    void followExtras();
    void followToast();
    void followScrollLock();
    void measure();

    MainPopoverController *m_controller;
    std::array<PlainButton *, 3> m_tabButtons{};
    PlainButton *m_settingsButton = nullptr;
    PlainButton *m_dashboardButton = nullptr;
    QWidget *m_bannerSlot = nullptr;
    QPointer<QWidget> m_updateBanner;
    UpdateBannerSlot *m_bannerMotion = nullptr;
    QWidget *m_toastSlot = nullptr;
    QPointer<InsightNotificationView> m_toast;
    QUuid m_toastId;
    QScrollArea *m_pager = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_focusPage = nullptr;
    QVBoxLayout *m_cardBox = nullptr;
    LiveFocusCard *m_card = nullptr;
    QWidget *m_summarySlot = nullptr;
    std::array<QWidget *, 3> m_pages{};
    TweenValue *m_scroll = nullptr;
    CrossFade *m_pageFade = nullptr;
};

} // namespace tamlo
