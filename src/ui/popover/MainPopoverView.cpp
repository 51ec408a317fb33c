/*
 * Builds the popover's widgets and keeps them in step with its controller. The constructor lays
 * out the header, the banner slot, the toast slot and a scroll area holding the three pages, and
 * connects the controller's signals to the follow methods. It then calls those methods once so the
 * first frame matches the current state. Each follow method reads the controller and pushes values
 * into the live card, tab buttons, page visibility or layout margins; several end in followExtras
 * because the content margins depend on the selected tab and the summary. Event filters report
 * heights to the controller, drop wheel turns while scrolling is locked and mirror the banner's
 * hidden state onto its slot.
 */
#include "ui/popover/MainPopoverView.h"

#include "ui/shared/LiveSessionClock.h"

#include "engine/FocusEngineInterface.h"
#include "insights/NotificationManager.h"
#include "ui/components/CrossFade.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/ScrollPage.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/components/UpdateBannerSlot.h"
#include "ui/popover/InsightNotificationView.h"
#include "ui/popover/LiveFocusCard.h"
#include "ui/popover/TodayPage.h"
#include "ui/popover/TodaysSummarySection.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

// Shared horizontal inset: the header, the live card, the summary slot and the placeholder pages
// all use it, so their edges line up.
constexpr int kSidePadding = 20;
// Duration of the eased scroll back to the top when the Focus tab is selected.
constexpr int kScrollToTopMs = 300;
constexpr int kPageFadeMs = 300;
constexpr int kTabHighlightMs = 150;
// Top margin of the page content; followExtras takes LiveFocusCard::kScoreRise off it while the
// Focus page is shown.
constexpr int kPageTopPadding = 12;

// A tab of the bar: its symbol and raw value, tinted and backed while selected.
class TabButton final : public PlainButton
{
public:
    // The highlight tween starts at 0 (unselected) and is owned by the button.
    TabButton(Tab tab, QWidget *parent)
        : PlainButton(parent)
        , m_tab(tab)
        , m_highlight(new TweenValue(0, this))
    {
        setCheckable(true);
        readAsPageTab(this);
        setAccessibleName(tabButtonAccessibleName(tab));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The highlight eases out to the newly selected tab.
        connect(m_highlight, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
        // toggled fires for clicks and for setChecked from followTab alike, so programmatic
        // selection animates the same way; it fires only on a real change, so re-checking a
        // checked tab starts no animation.
        connect(this, &QAbstractButton::toggled, this,
                [this](bool on) { m_highlight->animateTo(on ? 1 : 0, kTabHighlightMs, Motion::easeOut()); });
    }

    const TweenValue &highlight() const { return *m_highlight; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(systemFont(12, FontWeight::medium));
        // Left pad 10, symbol box, 4 gap, label advance, right pad 10; with a 12-wide box and a
        // 30-wide label that is 10+12+4+30+10 = 66. paintEvent uses the same offsets, so hint and
        // drawing agree.
        const double width = 10 + symbolBoxSize(10) + 4 + metrics.horizontalAdvance(rawValue(m_tab)) + 10;
        // The taller of the text line and the symbol box, plus 5 above and below.
        const double height = 5 + std::max(metrics.height(), symbolBoxSize(10)) + 5;
        // Rounded up so fractional font metrics never clip the last pixel.
        return {int(std::ceil(width)), int(std::ceil(height))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Clamped so the fill opacity and the blend factor stay within 0..1 whatever the tween
        // reports.
        const double highlight = std::clamp(m_highlight->value(), 0.0, 1.0);
        // At 0 no background is drawn at all, so unselected tabs show only the bar's track.
        if (highlight > 0) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(shape, withOpacity(Theme::accent(), 0.15 * highlight));
        }
        // The ends use the exact theme colors; in between the tint blends by the highlight, e.g.
        // 0.5 gives the colour halfway from secondary text to the soft accent.
        const QColor tint = highlight >= 1   ? Theme::accentSoft()
                            : highlight <= 0 ? Theme::textSecondary()
                                             : blend(Theme::textSecondary(), Theme::accentSoft(), highlight);
        const double box = symbolBoxSize(10);
        paintSymbol(painter, QRectF(10, (height() - box) / 2, box, box), tabSymbol(m_tab), 10, tint);
        painter.setPen(tint);
        painter.setFont(systemFont(12, FontWeight::medium));
        // Text starts right after the symbol (10 + box + 4), matching sizeHint; the rectangle runs
        // to the full width so the left-aligned label is not cut short.
        painter.drawText(QRectF(10 + box + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, rawValue(m_tab));
        if (showsFocusRing())
            paintFocusRing(painter, QRectF(rect()), 8);
    }

private:
    Tab m_tab;
    TweenValue *m_highlight; // 0 plain, 1 selected
};

// The gear and the window button: a 24 by 24 symbol, clickable over the whole square.
class IconButton final : public PlainButton
{
public:
    // help serves as both the tooltip and the accessible name.
    IconButton(QString symbol, const QString &help, QWidget *parent)
        : PlainButton(parent)
        , m_symbol(std::move(symbol))
    {
        setFixedSize(24, 24);
        setToolTip(help);
        setAccessibleName(help);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The symbol is drawn centred over the whole 24 by 24 square at size 12.
        paintSymbol(painter, QRectF(rect()), m_symbol, 12, Theme::textSecondary());
        if (showsFocusRing())
            paintFocusRing(painter, QRectF(rect()), 6);
    }

private:
    QString m_symbol;
};

// The header's row, with the divider over its bottom edge.
class HeaderRow final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A one-pixel line at the very bottom of the row, inside the 4 pixels of bottom margin
        // makeHeader gives the row's layout.
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Theme::border());
    }
};

// What a page shows until its own view exists.
QWidget *placeholderPage(const QString &title)
{
    // Created without a parent; adding it to the content layout reparents it under the content
    // widget.
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kSidePadding, 48, kSidePadding, 0);
    column->setSpacing(8);
    column->addWidget(new TextLabel(title, systemFont(14, FontWeight::medium), Theme::textPrimary(), page), 0,
                      Qt::AlignHCenter);
    column->addWidget(new TextLabel(QStringLiteral("Coming soon"), systemFont(11), Theme::textSecondary(), page), 0,
                      Qt::AlignHCenter);
    // The stretch keeps both labels at the top instead of centring them vertically.
    column->addStretch(1);
    return page;
}

// m_pages is indexed by this value, so the PopoverPage values must follow the order of m_pages:
// focus, today, insights.
int pageIndex(PopoverPage page)
{
    return int(page);
}

} // namespace

// m_controller is built first because the live card and the Today page below read services from
// it.
MainPopoverView::MainPopoverView(MainPopoverController::Services services, FocusEngineInterface *viewModel,
                                 AppTrackerInterface *appTracker, PopoverPlaceSource *places, QWidget *parent)
    : QWidget(parent)
    , m_controller(new MainPopoverController(services, viewModel, appTracker, places, this))
    , m_scroll(new TweenValue(0, this))
{
    setFixedSize(kWidth, kHeight);
    setObjectName(QStringLiteral("MainPopoverView"));
    setAccessibleName(QStringLiteral("Tamlo"));
    // Reparented so the place source is deleted with the view.
    if (places)
        places->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());

    // Hidden until setUpdateBanner gets a banner that is not itself hidden.
    m_bannerSlot = new QWidget(this);
    auto *bannerBox = new QVBoxLayout(m_bannerSlot);
    bannerBox->setContentsMargins(0, 0, 0, 4);
    m_bannerSlot->hide();
    column->addWidget(m_bannerSlot);

    m_toastSlot = new QWidget(this);
    auto *toastBox = new QVBoxLayout(m_toastSlot);
    // The banner's own shadow room below it stands in for the row's 8 of padding.
    toastBox->setContentsMargins(0, 0, 0, std::max(0, 8 - InsightNotificationView::kShadowBottom));
    // Hidden until followToast decides the row is shown.
    m_toastSlot->hide();
    column->addWidget(m_toastSlot);

    // The pager: one page at a time, scrolling vertically without indicators.
    m_pager = new QScrollArea(this);
    m_pager->setFrameShape(QFrame::NoFrame);
    // The page scrolls to each control the focus reaches; the area itself is no stop.
    m_pager->setFocusPolicy(Qt::NoFocus);
    scrollToFocusedControls(m_pager);
    // Resizable so the content takes the viewport's width; its height can still exceed the
    // viewport, and the vertical scroll bar's value keeps scrolling it though the bar is never
    // drawn.
    m_pager->setWidgetResizable(true);
    m_pager->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pager->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport, area and content stay transparent so the background painted by MainPopoverView
    // shows through.
    m_pager->viewport()->setAutoFillBackground(false);
    m_pager->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, kPageTopPadding, 0, 0);
    m_contentLayout->setSpacing(0);

    m_focusPage = new QWidget(m_content);
    auto *focusColumn = new QVBoxLayout(m_focusPage);
    focusColumn->setContentsMargins(0, 0, 0, 0);
    focusColumn->setSpacing(0);
    m_card = new LiveFocusCard(&m_controller->focusScoreService(), m_focusPage);
    // A layout of its own so followExtras can change the card's bottom padding without touching
    // the summary.
    m_cardBox = new QVBoxLayout;
    m_cardBox->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    m_cardBox->addWidget(m_card);
    focusColumn->addLayout(m_cardBox);
    // Shown only by followExtras, when the extras report a summary and the slot holds a widget.
    m_summarySlot = new QWidget(m_focusPage);
    auto *summaryBox = new QVBoxLayout(m_summarySlot);
    summaryBox->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    m_summarySlot->hide();
    focusColumn->addWidget(m_summarySlot);
    focusColumn->addStretch(1);

    auto *today = new TodayPage(*m_controller, m_content);
    connect(today, &TodayPage::openDashboardRequested, this, &MainPopoverView::openDashboardRequested);
    // The order here is what pageIndex relies on: focus, today, insights.
    m_pages = {m_focusPage, today, placeholderPage(QStringLiteral("Insights"))};
    for (QWidget *page : m_pages)
        m_contentLayout->addWidget(page);
    m_pager->setWidget(m_content);
    // The viewport is watched for resizes and wheel turns, the content for layout changes; see
    // eventFilter.
    m_pager->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    column->addWidget(m_pager, 1);

    // m_scroll drives the scroll bar, rounding its fractional value to whole pixels.
    connect(m_scroll, &TweenValue::valueChanged, this,
            [this](double value) { m_pager->verticalScrollBar()->setValue(int(std::lround(value))); });
    // The fade draws over the viewport; followTab calls capture and start around each page switch.
    m_pageFade = new CrossFade(m_pager->viewport(), kPageFadeMs, Motion::easeInOut());

    MainPopoverController *controller = m_controller;
    connect(controller, &MainPopoverController::selectedTabChanged, this, &MainPopoverView::followTab);
    connect(controller, &MainPopoverController::focusStateChanged, this, &MainPopoverView::followFocusState);
    connect(controller, &MainPopoverController::placeChanged, this, &MainPopoverView::followPlace);
    // Location help lives on the same place row, so both signals refresh it the same way.
    connect(controller, &MainPopoverController::locationHelpChanged, this, &MainPopoverView::followPlace);
    connect(controller, &MainPopoverController::extrasChanged, this, &MainPopoverView::followExtras);
    connect(controller, &MainPopoverController::scrollLockChanged, this, &MainPopoverView::followScrollLock);
    // Each second: what is not observed (the place pipeline) shows its news.
    connect(controller, &MainPopoverController::timeUpdated, this, &MainPopoverView::followPlace);
    connect(controller, &MainPopoverController::timeUpdated, this, &MainPopoverView::followSession);
    connect(m_card, &LiveFocusCard::placeButtonPressed, controller, &MainPopoverController::pressPlaceButton);
    connect(m_card, &LiveFocusCard::locationHelpDismissed, controller, &MainPopoverController::dismissLocationHelp);
    // With no notification manager no toast signals are connected, and followToast then sees no
    // notification.
    if (NotificationManager *banners = controller->notificationManager()) {
        connect(banners, &NotificationManager::currentNotificationChanged, this, &MainPopoverView::followToast);
        connect(banners, &NotificationManager::isVisibleChanged, this, &MainPopoverView::followToast);
    }

    // Installed after the connections; it calls followExtras itself to set the slot's visibility.
    setTodaysSummarySection(new TodaysSummarySection(*m_controller));

    // One pass of each follow method so the first frame matches the controller's current state.
    followTab();
    followFocusState();
    followPlace();
    followExtras();
    followToast();
}

MainPopoverView::~MainPopoverView() = default;

QWidget *MainPopoverView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *outer = new QVBoxLayout(header);
    // Header margins: side padding left and right, 12 above, 8 below the divider row.
    outer->setContentsMargins(kSidePadding, 12, kSidePadding, 8);
    auto *row = new HeaderRow(header);
    outer->addWidget(row);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 4);
    line->setSpacing(0);

    auto *bar = new RoundedPanel(10, Theme::surface(), row); // the tab bar's track
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    // m_tabButtons has three entries, so the tab bar may list at most three tabs.
    for (size_t i = 0; i < tabBarTabs().size(); ++i) {
        const Tab tab = tabBarTabs()[i];
        auto *button = new TabButton(tab, bar);
        // A click on a checkable button toggles it by itself; followTab then resets every button
        // from the controller's highlighted tab, so a click on the already selected tab does not
        // leave it unchecked.
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            m_controller->selectTab(tab);
            followTab();
        });
        buttons->addWidget(button);
        m_tabButtons[i] = button;
    }
    line->addWidget(bar, 0, Qt::AlignVCenter);
    line->addStretch(1);
    m_settingsButton = new IconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), row);
    m_dashboardButton = new IconButton(QStringLiteral("macwindow"), QStringLiteral("Open Dashboard"), row);
    line->addWidget(m_settingsButton, 0, Qt::AlignVCenter);
    line->addWidget(m_dashboardButton, 0, Qt::AlignVCenter);
    // Both header buttons forward their clicks as the view's own signals; the application decides
    // what opens.
    connect(m_settingsButton, &QAbstractButton::clicked, this, &MainPopoverView::openSettingsRequested);
    connect(m_dashboardButton, &QAbstractButton::clicked, this, &MainPopoverView::openDashboardRequested);
    return header;
}

// Linear search over the bar's tabs; null for a tab the bar does not show.
PlainButton *MainPopoverView::tabButton(Tab tab) const
{
    for (size_t i = 0; i < tabBarTabs().size(); ++i) {
        if (tabBarTabs()[i] == tab)
            return m_tabButtons[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Slots

void MainPopoverView::setUpdateBanner(QWidget *banner)
{
    // Setting the same banner again is a no-op, so the current banner is never deleted by mistake.
    if (m_updateBanner == banner)
        return;
    // The old banner stops being watched before its deferred deletion.
    if (m_updateBanner) {
        m_updateBanner->removeEventFilter(this);
        m_updateBanner->deleteLater();
    }
    m_updateBanner = banner;
    // Adding it to the slot reparents it; the filter watches its ShowToParent and HideToParent
    // events.
    if (banner) {
        m_bannerSlot->layout()->addWidget(banner);
        banner->installEventFilter(this);
    }
    // isHidden reflects only an explicit hide, so the slot shows correctly even while the popover
    // itself is off screen.
    m_bannerSlot->setVisible(banner && !banner->isHidden());
}

void MainPopoverView::setUpdateBannerSource(UpdateBannerSource *source)
{
    // Any previous animated slot is deleted at once; a null source leaves none.
    delete m_bannerMotion;
    m_bannerMotion = nullptr;
    if (!source)
        return;
    m_bannerMotion = new UpdateBannerSlot(source, QMargins(0, 0, 0, 4), this);
    // The view's own column from the constructor; the animated slot goes right below the static
    // banner slot and above the toast.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->indexOf(m_bannerSlot) + 1, m_bannerMotion);
}

QWidget *MainPopoverView::updateBanner() const
{
    // A banner set through setUpdateBanner takes precedence over the animated slot's.
    if (m_updateBanner)
        return m_updateBanner;
    return m_bannerMotion ? m_bannerMotion->banner() : nullptr;
}

void MainPopoverView::setTodaysSummarySection(QWidget *section)
{
    QLayout *box = m_summarySlot->layout();
    // takeAt(0) until it returns null empties the slot; widgets are deleted later, layout items at
    // once. A null section just leaves the slot empty.
    while (QLayoutItem *item = box->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (section)
        box->addWidget(section);
    followExtras();
}

void MainPopoverView::setPage(PopoverPage page, QWidget *content)
{
    // The Focus page holds the live card and summary slot and cannot be replaced; a null content
    // is ignored.
    if (page == PopoverPage::focus || !content)
        return;
    // A reference into m_pages, so the assignment below updates the array itself.
    QWidget *&slot = m_pages[size_t(pageIndex(page))];
    // replaceWidget keeps the new page at the old one's position in the content layout.
    m_contentLayout->replaceWidget(slot, content);
    slot->deleteLater();
    slot = content;
    // Re-applies visibility so the new page is shown only if its tab is selected.
    followTab();
}

QWidget *MainPopoverView::page(PopoverPage page) const
{
    return m_pages[size_t(pageIndex(page))];
}

// ---------------------------------------------------------------------------------
// Following the controller

void MainPopoverView::followTab()
{
    const Tab selected = m_controller->selectedTab();
    // With no highlighted tab no button is checked, since an empty optional equals no tab.
    const std::optional<Tab> highlighted = highlightedTab(selected);
    for (size_t i = 0; i < m_tabButtons.size(); ++i)
        m_tabButtons[i]->setChecked(highlighted == tabBarTabs()[i]);
    const int shown = pageIndex(pageForTab(selected));
    // The page that leaves fades out as the new one fades in (on screen only).
    QWidget *leaving = nullptr;
    // isVisible is false while the popover is off screen, so nothing is captured or faded there.
    for (QWidget *page : m_pages) {
        if (page->isVisible() && page != m_pages[size_t(shown)])
            leaving = page;
    }
    // Captured before the visibility switch, while the leaving page is still shown.
    const bool fades = m_pageFade->capture(leaving);
    for (size_t i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(int(i) == shown);
    if (fades)
        m_pageFade->start(m_pages[size_t(shown)]);
    // The top padding depends on whether the Focus page is shown, so the margins follow the tab.
    followExtras();
    // Back on Focus, the page scrolls to its top.
    if (selected == Tab::focus) {
        // The tween first jumps to the current offset so the animation starts where the page is,
        // e.g. from 180 down to 0 over 300 ms.
        m_scroll->setValue(m_pager->verticalScrollBar()->value());
        m_scroll->animateTo(0, kScrollToTopMs, Motion::easeInOut());
    }
    // Re-applies the scroll lock to the pager after the page change.
    followScrollLock();
}

double MainPopoverView::tabHighlight(Tab tab) const
{
    // Every entry of m_tabButtons is created as a TabButton in makeHeader, which the cast relies
    // on; a tab missing from the bar gives 0.
    const auto *button = static_cast<const TabButton *>(tabButton(tab));
    return button ? button->highlight().value() : 0;
}

bool MainPopoverView::isFadingPages() const
{
    return m_pageFade->isFading();
}

double MainPopoverView::pageFadeProgress() const
{
    return m_pageFade->progress();
}

bool MainPopoverView::isPageDrawnAsPicture(PopoverPage page) const
{
    // Whether the fade currently draws this page as a captured picture rather than live.
    return m_pageFade->drawsPictureOf(this->page(page));
}

void MainPopoverView::followFocusState()
{
    const FocusEngineInterface *engine = m_controller->viewModel();
    // Without an engine the card shows idle and no plateau.
    m_card->setFocusState(engine ? engine->focusLevel() : FocusLevel::idle, engine && engine->plateau());
    // A focus change also refreshes the session figures.
    followSession();
}

void MainPopoverView::followSession()
{
    // The figures the session card draws, said on the live card.
    const FocusEngineInterface *engine = m_controller->viewModel();
    // Runs on every controller time tick as well, so the figures advance each second.
    m_card->setSession(liveSessionFacts(engine, FocusLevel::idle));
}

void MainPopoverView::followPlace()
{
    m_card->setPlaceRow(m_controller->placeRow());
    m_card->setLocationHelpShown(m_controller->isShowingLocationHelp());
}

void MainPopoverView::followExtras()
{
    const PopoverExtras extras = m_controller->extras();
    // The card's bottom padding depends on which extras follow it.
    m_cardBox->setContentsMargins(kSidePadding, 0, kSidePadding, liveCardBottomPadding(extras));
    // The slot shows only when the extras report a summary and a section has actually been
    // installed.
    m_summarySlot->setVisible(extras.hasSummary && m_summarySlot->layout()->count() > 0);
    // The live card keeps the score's rise inside its own top edge.
    const bool onFocus = pageForTab(m_controller->selectedTab()) == PopoverPage::focus;
    // e.g. with a score rise of r, the Focus page starts at 12 − r so the rise stays inside its
    // top; other pages start at 12. The bottom inset comes from the controller.
    m_contentLayout->setContentsMargins(0, kPageTopPadding - (onFocus ? LiveFocusCard::kScoreRise : 0), 0,
                                        m_controller->pageBottomInset());
}

void MainPopoverView::followToast()
{
    NotificationManager *banners = m_controller->notificationManager();
    // Without a manager there is no notification, so no toast is built.
    const std::optional<InsightNotification> notification =
        banners ? banners->currentNotification() : std::optional<InsightNotification>();
    // toastPresentation decides separately whether a banner exists and whether its row is shown.
    const ToastPresentation shown = toastPresentation(banners && banners->isVisible(), notification.has_value());
    // An existing toast goes when no banner should show or when the current notification has a
    // different id.
    if (m_toast && (!shown.hasBanner || notification->id != m_toastId)) {
        // Not deleted at once: the dismissal may come from inside the banner.
        m_toast->hide();
        m_toast->deleteLater();
        m_toast = nullptr;
    }
    if (shown.hasBanner && !m_toast) {
        // Guarded pointer, so dismissing does nothing once the manager is gone.
        const QPointer<NotificationManager> manager(banners);
        m_toast = new InsightNotificationView(*notification, [manager] {
            if (manager)
                manager->dismissNotification();
        });
        // Remembering the id lets repeated signals for the same notification keep the existing
        // view.
        m_toastId = notification->id;
        m_toastSlot->layout()->addWidget(m_toast);
    }
    // The row's visibility follows rowShown, which can differ from whether a banner widget exists.
    m_toastSlot->setVisible(shown.rowShown);
    // Re-applies the margins now that the toast row may have changed.
    followExtras();
}

void MainPopoverView::followScrollLock()
{
    const bool locked = m_controller->isScrollLocked();
    // Disabling the bar stops programmatic and keyboard scrolling through it; wheel turns are
    // dropped in eventFilter.
    m_pager->verticalScrollBar()->setEnabled(!locked);
}

void MainPopoverView::measure()
{
    // The content's size hint, not its height, is reported, because a resizable scroll area
    // stretches the content to at least the viewport.
    m_controller->reportViewportHeight(m_pager->viewport()->height());
    m_controller->reportContentHeight(m_content->sizeHint().height());
}

// ---------------------------------------------------------------------------------
// Events

void MainPopoverView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

void MainPopoverView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing runs the controller's appearance steps, then reports the current heights.
    m_controller->appear();
    measure();
}

void MainPopoverView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding runs the controller's disappearance steps.
    m_controller->disappear();
}

bool MainPopoverView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pager->viewport()) {
        // Each viewport resize reports the heights again.
        if (event->type() == QEvent::Resize)
            measure();
        // A locked pager takes no wheel turns.
        else if (event->type() == QEvent::Wheel && m_controller->isScrollLocked())
            return true;
    } else if (watched == m_content && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        measure();
    } else if (watched == m_updateBanner &&
               (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        // The slot mirrors the banner's own hidden flag, so the banner's host controls the row.
        m_bannerSlot->setVisible(!m_updateBanner->isHidden());
    }
    // Events are passed on, never consumed here except the locked wheel turn above.
    return QWidget::eventFilter(watched, event);
}

} // namespace tamlo

#include "moc_MainPopoverView.cpp"
