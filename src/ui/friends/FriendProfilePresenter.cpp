/*
 * Opens, feeds and closes one profile sheet for the selected friend. present retires the sheet
 * when the selection goes or moves to another friend, builds a new sheet with fresh callbacks when
 * none is open, and on every call hands it the current live row and feed.
 */
#include "ui/friends/FriendProfilePresenter.h"

#include "ui/friends/FriendProfileView.h"

#include <QWidget>

namespace tamlo {

FriendProfilePresenter::FriendProfilePresenter(QWidget *host, const Clock &clock, Scheduler &scheduler,
                                               std::function<FriendProfileViewModel::Callbacks()> makeCallbacks,
                                               std::function<void()> onClosed)
    : QObject(host)
    , m_host(host)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_makeCallbacks(std::move(makeCallbacks))
    , m_onClosed(std::move(onClosed))
{}

FriendProfilePresenter::~FriendProfilePresenter()
{
    // The sheet is parented to the host's window, not to the presenter, so it is deleted here; if
    // it already closed and deleted itself, the QPointer holds null.
    delete m_sheet.data();
}

void FriendProfilePresenter::present(const std::optional<FriendProfile> &selected,
                                     const std::optional<FriendLiveActivity> &live, const QList<ActivityFeedItem> &feed)
{
    // m_sheet is reset before closing, so the check below builds a fresh sheet for the newly
    // selected friend; deleteLater postpones destruction until pending events are done.
    if (m_sheet && (!selected || m_sheet->model().profile().id != selected->id)) {
        FriendProfileView *closing = m_sheet;
        m_sheet = nullptr;
        closing->close();
        closing->deleteLater();
    }
    if (!selected)
        return;
    if (!m_sheet) {
        m_sheet = new FriendProfileView(*selected, m_makeCallbacks(), m_clock, m_scheduler, m_host->window());
        connect(m_sheet, &QDialog::finished, this, [this] {
            if (m_onClosed)
                m_onClosed();
        });
        // A sheet the person closes deletes itself; m_sheet then reads null and the next present
        // with a selection builds a new one.
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The sheet shows the page's copies as they change.
    m_sheet->model().setLiveActivity(live);
    m_sheet->model().setFeedItems(feed);
    // Opening waits until the host is visible, so a present while the page is hidden only updates
    // the sheet's model.
    if (!m_sheet->isVisible() && m_host->isVisible())
        m_sheet->open();
}

} // namespace tamlo

#include "moc_FriendProfilePresenter.cpp"
