/*
 * Shows the page's received friend requests as a header with a count badge over a card of request
 * rows, rebuilt from the view model. On each changed signal the section reads requestRows from the
 * page and sets the badge's count. It recreates the row widgets only when the row presentations
 * differ from the ones last shown. Each row sends Accept and Decline straight to the page's
 * acceptRequest or rejectRequest, keyed by the request's id.
 */
#include "ui/friends/PendingRequestsSection.h"

#include "ui/components/ControlButton.h"
#include "ui/components/Painting.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/FriendAvatar.h"
#include "ui/friends/RowDivider.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

CountBadge::CountBadge(QWidget *parent)
    : QWidget(parent)
{
    // A fixed size policy makes the badge take exactly its sizeHint, so it hugs its text instead
    // of stretching across the header.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setCount(int count)
{
    m_text = QString::number(count);
    setAccessibleName(QStringLiteral("%1 pending").arg(count));
    // The size hint depends on the text's width, so the layout must be told; without this, going
    // from 9 to 10 would keep the narrower capsule.
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const
{
    const QFontMetricsF metrics(systemFont(11));
    // The width is the text's advance plus 8 on each side, and the height is the line height plus
    // 2 above and below. Both are rounded up so the capsule never cuts the text: an advance of
    // 13.2 gives a width of 30.
    return {int(std::ceil(metrics.horizontalAdvance(m_text) + 16)), int(std::ceil(metrics.height() + 4))};
}

void CountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Theme::accent(), 0.15));
    // A radius of half the height turns both ends into full half circles, so the badge is a
    // capsule at any width.
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setFont(systemFont(11));
    painter.setPen(Theme::accent());
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

RequestRow::RequestRow(const RequestRowPresentation &row, FriendsPageViewModel &page, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_accept(new ControlButton(QStringLiteral("Accept"), ControlButton::Style::borderedProminent,
                                 ControlButton::Size::small, this))
    , m_decline(new ControlButton(QStringLiteral("Decline"), ControlButton::Style::bordered, ControlButton::Size::small,
                                  this))
{
    setAccessibleName(QStringLiteral("Request from ") + row.senderName);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);

    auto *avatar = new FriendAvatar(this);
    // No picture is passed, so the avatar draws from the name and initials alone.
    avatar->setPerson(row.senderName, row.initials, std::nullopt);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *name = new TextLabel(row.senderName, systemFont(14), Theme::textPrimary(), this);
    name->setElided();
    lines->addWidget(name);
    lines->addWidget(new TextLabel(row.age, systemFont(11), Theme::textMuted(), this));
    // Stretch 1 gives the text column all spare width, which keeps both buttons at the row's right
    // edge.
    layout->addLayout(lines, 1);

    m_accept->setAccessibleName(QStringLiteral("Accept ") + row.senderName);
    m_decline->setAccessibleName(QStringLiteral("Decline ") + row.senderName);
    layout->addWidget(m_accept, 0, Qt::AlignVCenter);
    layout->addWidget(m_decline, 0, Qt::AlignVCenter);

    // The row holds the model only by reference, so the clicks go through a guarded pointer and do
    // nothing once the model is gone. The id is copied so the handlers never read the row.
    const QPointer<FriendsPageViewModel> model(&page);
    const QUuid id = row.id;
    connect(m_accept, &QAbstractButton::clicked, this, [model, id] {
        if (model)
            model->acceptRequest(id);
    });
    connect(m_decline, &QAbstractButton::clicked, this, [model, id] {
        if (model)
            model->rejectRequest(id);
    });
}

PendingRequestsSection::PendingRequestsSection(FriendsPageViewModel &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_badge(new CountBadge)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        new SectionHeader(QStringLiteral("Pending Requests"), QStringLiteral("person.badge.clock"), m_badge, this));
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    column->addWidget(new TamloCard(TamloCardStyle::standard, m_list, this));
    connect(&m_page, &FriendsPageViewModel::changed, this, &PendingRequestsSection::render);
    render();
}

void PendingRequestsSection::render()
{
    const QList<RequestRowPresentation> rows = m_page.requestRows();
    // The badge is set before the equality check, so the count is renewed even when the rows are
    // not rebuilt.
    m_badge->setCount(int(rows.size()));
    // Equal presentations mean the widgets already show these rows. Rebuilding would delete the
    // buttons, and with them any keyboard focus on them.
    if (rows == m_shown && !m_listLayout->isEmpty())
        return;
    m_shown = rows;
    // Deletes the old rows and dividers before the new ones are added.
    clearRows(m_listLayout);
    for (const RequestRowPresentation &row : rows) {
        addRow(m_listLayout, new RequestRow(row, m_page, m_list));
        if (row.hasDivider)
            addRow(m_listLayout, new RowDivider(m_list));
    }
}

QList<RequestRow *> PendingRequestsSection::rows() const
{
    // Only the list's own children of type RequestRow are returned, so dividers are left out. Rows
    // removed by clearRows are already deleted and never appear.
    return m_list->findChildren<RequestRow *>(Qt::FindDirectChildrenOnly);
}

} // namespace tamlo

#include "moc_PendingRequestsSection.cpp"
