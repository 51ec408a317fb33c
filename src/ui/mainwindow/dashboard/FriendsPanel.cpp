/*
 * Builds the dashboard's friends card: a header with an online badge and a Manage button, a
 * co-working banner with Leave, and one of three bodies, a friend list, a no-friends block with
 * the person's code and Add Friends, or a sign-in prompt. refresh chooses what is visible from
 * which services exist and the model's copies of the social state, then refreshRows rebuilds the
 * row widgets only when the content they show differs. Rows report pointer hover to the model and
 * turn clicks into showProfile or joinFriendGroup. The model's signals come back to refresh and
 * presentProfile, which hands the selected friend, their live activity and the feed to the profile
 * presenter.
 */
#include "ui/mainwindow/dashboard/FriendsPanel.h"

#include "platform/Clock.h"
#include "ui/components/ControlButton.h"
#include "ui/components/Painting.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/FriendProfilePresenter.h"
#include "ui/friends/FriendProfileView.h"
#include "ui/friends/FriendsPageRules.h"
#include "ui/friends/RowDivider.h"
#include "ui/mainwindow/dashboard/DashboardViewModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

namespace {

constexpr int kAvatarSide = 30;
constexpr double kDotSide = 7;

// A text on a rounded plate: the online badge and the co-working banner.
class Plate : public QWidget
{
public:
    // A negative radius makes the plate a capsule, with a corner radius of half its current
    // height.
    Plate(QColor fill, double radius, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_radius(radius)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        // Recomputed at each paint so the capsule stays round after a height change: 20 px high
        // gives radius 10.
        const double radius = m_radius < 0 ? height() / 2.0 : m_radius;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    QColor m_fill;
    double m_radius; // negative: a capsule
};

// padding is the room above and below the column; children are centred horizontally.
QVBoxLayout *centredColumn(QWidget *widget, int padding)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, padding, 0, padding);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignHCenter);
    return column;
}

} // namespace

FriendsPanelRow::FriendsPanelRow(Content content, DashboardViewModel &model, QWidget *parent)
    : PlainButton(parent)
    , m_content(std::move(content))
    , m_model(model)
{
    const FriendLiveActivity &activity = m_content.entry.activity;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    // Layouts add no spacing next to a spacer: the avatar's room includes the gap.
    row->addSpacing(kAvatarSide + 8);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Names and status lines are elided so a long name cannot widen the row.
    auto *name = new TextLabel(activity.displayName, systemFont(12, FontWeight::medium), Theme::textPrimary(), this);
    name->setElided();
    auto *status = new TextLabel(
        m_content.status.text, systemFont(11),
        m_content.status.dimmed ? withOpacity(Theme::textSecondary(), 0.6) : Theme::textSecondary(), this);
    status->setElided();
    texts->addWidget(name);
    texts->addWidget(status);
    row->addLayout(texts, 1);

    auto *trailing = new QVBoxLayout;
    trailing->setSpacing(3);
    trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The age column is present only when the content has one.
    if (m_content.age) {
        trailing->addWidget(
            new TextLabel(*m_content.age, systemFont(11), withOpacity(Theme::textSecondary(), 0.7), this), 0,
            Qt::AlignRight);
    }
    // Join exists only when the content allows it; as a child button it takes its own clicks, so
    // pressing it joins without also opening the profile.
    if (m_content.showsJoin) {
        m_join = new ControlButton(QStringLiteral("Join"), ControlButton::Style::borderedProminent,
                                   ControlButton::Size::mini, this);
        m_join->setTint(Theme::accent());
        m_join->setAccessibleName(QStringLiteral("Join ") + activity.displayName);
        trailing->addWidget(m_join, 0, Qt::AlignRight);
        // The identifier is copied into the lambda, so the handler does not read back from the
        // row's content.
        const QUuid userId = activity.userId;
        connect(m_join, &QAbstractButton::clicked, this, [this, userId] { m_model.joinFriendGroup(userId); });
    }
    row->addLayout(trailing);

    // The spoken text is built from the clock's time when the row is made.
    setAccessibleName(friendRowAccessibleText(m_content.entry, model.services().clock.now()));
    const QUuid userId = activity.userId;
    connect(this, &QAbstractButton::clicked, this, [this, userId] { m_model.showProfile(userId); });
}

void FriendsPanelRow::setHovered(bool hovered)
{
    // Skips the repaint when the state is unchanged, since refreshRows calls this for every row on
    // every refresh.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void FriendsPanelRow::enterEvent(QEnterEvent *event)
{
    PlainButton::enterEvent(event);
    // Only the model's hovered identifier changes here; the highlight is applied in
    // FriendsPanel::refreshRows from that identifier.
    m_model.setHoveredFriendId(userId());
}

void FriendsPanelRow::leaveEvent(QEvent *event)
{
    PlainButton::leaveEvent(event);
    m_model.setHoveredFriendId(std::nullopt);
}

void FriendsPanelRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::surfaceHover());
        painter.drawRoundedRect(frame, 8, 8);
    }
    // The avatar: initials on a soft disc, the status dot at its lower right.
    const QPointF centre(4 + kAvatarSide / 2.0, frame.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Theme::accent(), 0.15));
    painter.drawEllipse(centre, kAvatarSide / 2.0, kAvatarSide / 2.0);
    painter.setFont(systemFont(10, FontWeight::semibold));
    painter.setPen(Theme::accent());
    painter.drawText(QRectF(centre.x() - kAvatarSide / 2.0, centre.y() - kAvatarSide / 2.0, kAvatarSide, kAvatarSide),
                     Qt::AlignCenter, m_content.initials);
    // Offset (10, 10) lies about 14.1 px from the centre, just inside the avatar's 15 px radius,
    // so the 3.5 px dot straddles its lower-right edge; the surface-coloured pen rings it off from
    // the disc.
    const QPointF dot = centre + QPointF(10, 10);
    painter.setPen(QPen(Theme::surface(), 1.5));
    painter.setBrush(m_content.entry.activity.isOnline() ? SystemColors::green() : SystemColors::gray());
    painter.drawEllipse(dot, kDotSide / 2, kDotSide / 2);
    // A keyboard focus ring, drawn over the same rounded frame as the hover plate.
    if (showsFocusRing())
        paintFocusRing(painter, frame, 8);
}

FriendsPanel::FriendsPanel(DashboardViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Header: the online badge and "Manage".
    auto *trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(8);
    // Radius −1 gives the badge a capsule; refresh hides this plate through m_badge's parent.
    auto *badgePlate = new Plate(withOpacity(Theme::accent(), 0.12), -1, trailing);
    auto *badgeRow = new QHBoxLayout(badgePlate);
    badgeRow->setContentsMargins(6, 2, 6, 2);
    m_badge = new TextLabel(QString(), systemFont(11), Theme::accent(), badgePlate);
    badgeRow->addWidget(m_badge);
    auto *manage =
        new ControlButton(QStringLiteral("Manage"), ControlButton::Style::plain, ControlButton::Size::small, trailing);
    manage->setTint(Theme::textSecondary());
    manage->setTitleFont(systemFont(11));
    m_manage = manage;
    trailingRow->addWidget(badgePlate, 0, Qt::AlignVCenter);
    trailingRow->addWidget(m_manage, 0, Qt::AlignVCenter);
    column->addWidget(new SectionHeader(QStringLiteral("Friends"), QStringLiteral("person.2.fill"), trailing, this));
    // Manage and Add Friends both go to manageFriends, the same action from two places.
    connect(m_manage, &QAbstractButton::clicked, this, [this] { m_model.manageFriends(); });

    // The co-working banner.
    m_banner = new Plate(withOpacity(Theme::accent(), 0.08), 8, this);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(8, 4, 8, 4);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(new SymbolIcon(QStringLiteral("person.3.fill"), 11, Theme::accent(), m_banner));
    m_bannerText = new TextLabel(QString(), systemFont(11, FontWeight::medium), Theme::textPrimary(), m_banner);
    m_bannerText->setElided();
    bannerRow->addWidget(m_bannerText, 1);
    auto *leave =
        new ControlButton(QStringLiteral("Leave"), ControlButton::Style::bordered, ControlButton::Size::mini, m_banner);
    bannerRow->addWidget(leave);
    connect(leave, &QAbstractButton::clicked, this, [this] { m_model.leaveFriendGroup(); });
    column->addWidget(m_banner);

    // The three bodies.
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    column->addWidget(m_list);

    m_noFriends = new QWidget(this);
    auto *noFriends = centredColumn(m_noFriends, 12);
    noFriends->addWidget(new SymbolIcon(QStringLiteral("person.2"), 20, withOpacity(Theme::textSecondary(), 0.5)), 0,
                         Qt::AlignHCenter);
    noFriends->addWidget(
        new TextLabel(QStringLiteral("No friends yet"), systemFont(12, FontWeight::medium), Theme::textSecondary()), 0,
        Qt::AlignHCenter);
    // Kept as its own widget so refresh can hide the code heading and code together when the code
    // is empty.
    m_codeBlock = new QWidget(m_noFriends);
    auto *codeColumn = new QVBoxLayout(m_codeBlock);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(3);
    codeColumn->addWidget(new TextLabel(QStringLiteral("Your code"), systemFont(11), Theme::textSecondary()), 0,
                          Qt::AlignHCenter);
    m_code =
        new TextLabel(QString(), tracked(systemFont(16, FontWeight::bold, FontDesign::monospaced), 3), Theme::accent());
    codeColumn->addWidget(m_code, 0, Qt::AlignHCenter);
    noFriends->addWidget(m_codeBlock, 0, Qt::AlignHCenter);
    auto *add = new ControlButton(QStringLiteral("Add Friends"), ControlButton::Style::borderedProminent,
                                  ControlButton::Size::small, m_noFriends);
    add->setTint(Theme::accent());
    add->setTitleFont(systemFont(11, FontWeight::medium));
    noFriends->addWidget(add, 0, Qt::AlignHCenter);
    connect(add, &QAbstractButton::clicked, this, [this] { m_model.manageFriends(); });
    column->addWidget(m_noFriends);

    m_signIn = new QWidget(this);
    auto *signIn = centredColumn(m_signIn, 16);
    signIn->addWidget(new SymbolIcon(QStringLiteral("person.2"), 20, withOpacity(Theme::textSecondary(), 0.5)), 0,
                      Qt::AlignHCenter);
    m_signInText = new TextLabel(QString(), systemFont(12), Theme::textSecondary());
    signIn->addWidget(m_signInText, 0, Qt::AlignHCenter);
    column->addWidget(m_signIn);

    const DashboardServices &services = m_model.services();
    // The presenter is given the model and its two member functions, so the sheet's remove and
    // block actions call back into the view model.
    m_profile =
        makeFriendProfilePresenter(this, services.clock, services.scheduler, &m_model,
                                   &DashboardViewModel::removeSelectedFriend, &DashboardViewModel::blockSelectedUser);

    connect(&m_model, &DashboardViewModel::friendsPanelChanged, this, &FriendsPanel::refresh);
    // Both signals lead to refresh, so a general change of the page also brings the panel up to
    // date.
    connect(&m_model, &DashboardViewModel::changed, this, &FriendsPanel::refresh);
    connect(&m_model, &DashboardViewModel::profileChanged, this, &FriendsPanel::presentProfile);
    // The open profile is presented again whenever the social copies change, so its live activity
    // follows them.
    connect(&m_model, &DashboardViewModel::socialStateChanged, this, &FriendsPanel::presentProfile);
    refresh();
}

FriendProfileView *FriendsPanel::profileSheet() const
{
    return m_profile->sheet();
}

void FriendsPanel::refresh()
{
    const DashboardServices &services = m_model.services();
    const FriendServiceInterface *friendsService = services.friendService;
    const DashboardSocialState &social = m_model.socialState();

    const std::optional<QString> badge =
        services.activityService ? onlineBadgeText(social.friendActivities) : std::nullopt;
    m_badge->setText(badge.value_or(QString()));
    m_badge->parentWidget()->setVisible(badge.has_value());
    m_manage->setVisible(friendsService != nullptr);

    const std::optional<QString> me =
        services.authManager ? services.authManager->currentUserId() : std::optional<QString>();
    const std::optional<QString> who = friendsGroupWho(social.activeGroup, social.groupParticipants, me);
    // The banner text is updated only when there is a who; while hidden it keeps its last text.
    if (who)
        m_bannerText->setText(friendsGroupText(*who));
    m_banner->setVisible(who.has_value());

    // The body follows from four facts: whether the friend service and the activity service exist,
    // whether any friends are listed, and whether isLocalMode holds.
    m_body =
        friendsPanelBody(friendsService != nullptr, services.activityService != nullptr,
                         friendsService && !friendsService->friends().isEmpty(), isLocalMode(services.authManager));
    m_list->setVisible(m_body == FriendsPanelBody::friendList);
    m_noFriends->setVisible(m_body == FriendsPanelBody::noFriends);
    const bool local = m_body == FriendsPanelBody::needsAccountService;
    m_signInText->setText(local ? QString::fromLatin1(kFriendsNeedAccountService)
                                : QStringLiteral("Sign in to see friend activity"));
    // One widget serves two bodies: the needsAccountService text and the sign-in text share it.
    m_signIn->setVisible(m_body == FriendsPanelBody::signInPrompt || local);
    if (m_body == FriendsPanelBody::noFriends) {
        m_code->setText(friendsService->myFriendCode());
        // The code heading and code are hidden together when the friend code is empty.
        m_codeBlock->setVisible(!friendsService->myFriendCode().isEmpty());
    }
    refreshRows();
}

void FriendsPanel::refreshRows()
{
    QList<FriendsPanelRow::Content> contents;
    // Outside the friend-list body contents stays empty, so a switch to another body deletes every
    // row below.
    if (m_body == FriendsPanelBody::friendList) {
        const DashboardServices &services = m_model.services();
        const QDateTime now = services.clock.now();
        const bool active = services.focusViewModel && services.focusViewModel->isSessionActive();
        const bool inGroup = m_model.socialState().activeGroup.has_value();
        for (const FriendsPanelEntry &entry :
             friendActivityList(services.friendService->friends(), m_model.socialState().friendActivities)) {
            contents.append({entry, friends::initials(entry.activity.displayName), friendStatusLine(entry.activity),
                             friendRowAge(entry, now), showsJoin(entry.activity, active, inGroup)});
        }
    }
    // Rows are made anew only when what they show changed.
    if (contents != m_shownRows) {
        m_shownRows = contents;
        // Deleting each holder widget also deletes the row and divider it owns, then the layout
        // item itself is freed.
        while (QLayoutItem *item = m_listLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_rows.clear();
        for (qsizetype i = 0; i < contents.size(); ++i) {
            auto *holder = new QWidget(m_list);
            auto *stack = new QVBoxLayout(holder);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            auto *row = new FriendsPanelRow(contents[i], m_model, holder);
            stack->addWidget(row);
            // A divider follows every row but the last: three friends get two dividers.
            if (i + 1 < contents.size()) {
                auto *divider = new RowDivider(holder);
                stack->addWidget(divider);
                stack->setContentsMargins(0, 0, 0, 0);
            }
            m_listLayout->addWidget(holder);
            m_rows.append(row);
        }
    }
    for (FriendsPanelRow *row : std::as_const(m_rows))
        row->setHovered(m_model.hoveredFriendId() == row->userId());
}

void FriendsPanel::presentProfile()
{
    // With nothing selected, the presenter gets no profile, no live activity and an empty feed.
    const std::optional<FriendProfile> &selected = m_model.selectedFriendForProfile();
    std::optional<FriendLiveActivity> live;
    QList<ActivityFeedItem> feed;
    if (selected) {
        const auto &activities = m_model.socialState().friendActivities;
        // Live activity is passed only when the copies hold an entry for the selected friend's
        // identifier.
        if (const auto found = activities.constFind(selected->id); found != activities.cend())
            live = *found;
        if (const RealtimeActivityService *activity = m_model.services().activityService)
            feed = activity->recentFeedItems();
    }
    m_profile->present(selected, live, feed);
}

} // namespace tamlo

#include "moc_FriendsPanel.cpp"
