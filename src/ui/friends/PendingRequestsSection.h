#pragma once

#include "ui/friends/FriendsPageViewModel.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace tamlo {

class ControlButton;

// A count on a soft accent capsule.
class CountBadge : public QWidget
{
public:
    explicit CountBadge(QWidget *parent = nullptr);

    void setCount(int count);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// One received request: the sender's avatar, name and the request's age, with
// "Accept" and "Decline".
class RequestRow : public QWidget
{
    Q_OBJECT
public:
    RequestRow(const RequestRowPresentation &row, FriendsPageViewModel &page, QWidget *parent = nullptr);

    const RequestRowPresentation &presentation() const { return m_row; }
    ControlButton *acceptButton() const { return m_accept; }
    ControlButton *declineButton() const { return m_decline; }

private:
    RequestRowPresentation m_row;
    ControlButton *m_accept;
    ControlButton *m_decline;
};

// The pending requests: the "Pending Requests" header with a count badge, then one
// row per request on a card.
class PendingRequestsSection : public QWidget
{
    Q_OBJECT
public:
    explicit PendingRequestsSection(FriendsPageViewModel &page, QWidget *parent = nullptr);

    // Rebuilds the rows only when what they show changed.
    void render();

    QList<RequestRow *> rows() const;
    CountBadge *badge() const { return m_badge; }

private:
    FriendsPageViewModel &m_page;
    CountBadge *m_badge;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<RequestRowPresentation> m_shown;
};

} // namespace tamlo
