/*
 * Lists the friends who are focusing now. Each row has a green dot, the friend's name and a Join
 * button. The header shows an "N online" count, or an empty-state line replaces the list. `render`
 * runs on every `changed` signal of the model and sets the count and visibility each time. It
 * rebuilds the rows only when the shown ids and names or the joining flag change. Join buttons
 * call the model through a guarded pointer.
 */
#include "ui/friends/FocusingFriendsCard.h"

#include "ui/components/ControlButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/RowDivider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// The small green dot before a focusing friend's name.
class FocusDot : public QWidget
{
public:
    explicit FocusDot(QWidget *parent)
        : QWidget(parent)
    {
        // The fixed 6-by-6 size makes the dot a circle, because `paintEvent` fills an ellipse over
        // the whole rect.
        setFixedSize(6, 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::positive());
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

// The labels and the list start without a parent and get one when their layouts and the content
// widget are set up.
FocusingFriendsCard::FocusingFriendsCard(FriendsPageViewModel &page, QWidget *parent)
    : TamloCard(TamloCardStyle::standard, nullptr, parent)
    , m_page(page)
    , m_online(new TextLabel(QString(), systemFont(11), Theme::positive()))
    , m_empty(new TextLabel(QStringLiteral("No friends focusing right now"), systemFont(11), Theme::textMuted()))
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addLayout(
        cardHeader(QStringLiteral("person.2.fill"), Theme::accent(), QStringLiteral("Co-working"), m_online, content));

    m_empty->setWrappedCentered();
    auto *emptyBox = new QVBoxLayout;
    emptyBox->setContentsMargins(0, 4, 0, 4);
    emptyBox->addWidget(m_empty);
    column->addLayout(emptyBox);

    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    column->addWidget(m_list);
    setContent(content);
    connect(&m_page, &FriendsPageViewModel::changed, this, &FocusingFriendsCard::render);
    render();
}

void FocusingFriendsCard::render()
{
    const QList<FriendLiveActivity> focusing = m_page.focusingFriends();
    QList<std::pair<QUuid, QString>> shown;
    for (const FriendLiveActivity &activity : focusing)
        shown.append({activity.userId, activity.displayName});
    // The count and the visibility of the header, empty line and list are updated before the early
    // return, so they stay current even when the rows are kept.
    m_online->setText(QStringLiteral("%1 online").arg(focusing.size()));
    m_online->setVisible(!focusing.isEmpty());
    m_empty->setVisible(focusing.isEmpty());
    m_list->setVisible(!focusing.isEmpty());
    const bool joining = m_page.isJoiningSession();
    // `m_rendered` forces the first build, even for an empty list that equals the default
    // `m_shown`.
    if (m_rendered && shown == m_shown && joining == m_shownJoining)
        return;
    m_rendered = true;
    m_shown = shown;
    m_shownJoining = joining;

    clearRows(m_listLayout);
    // The `QPointer` becomes null if the model is destroyed, so a click then calls nothing.
    const QPointer<FriendsPageViewModel> model(&m_page);
    for (const auto &[userId, name] : shown) {
        auto *row = new QWidget(m_list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new FocusDot(row), 0, Qt::AlignVCenter);
        auto *label = new TextLabel(name, systemFont(12), Theme::textPrimary(), row);
        label->setElided();
        line->addWidget(label, 1);
        auto *join = new ControlButton(QStringLiteral("Join"), ControlButton::Style::borderedProminent,
                                       ControlButton::Size::mini, row);
        // Join buttons are disabled while a join is in progress. Because the joining flag is part
        // of the comparison above, a change in it rebuilds the rows and their enabled state.
        join->setEnabled(!joining);
        join->setAccessibleName(QStringLiteral("Join ") + name);
        // The friend's id is captured by value, so each button keeps its own id after the loop
        // moves on.
        connect(join, &QAbstractButton::clicked, this, [model, id = userId] {
            if (model)
                model->joinFriendSession(id);
        });
        line->addWidget(join, 0, Qt::AlignVCenter);
        addRow(m_listLayout, row);
    }
}

QList<ControlButton *> FocusingFriendsCard::joinButtons() const
{
    // The search is recursive, so it finds the Join button inside every row widget.
    return m_list->findChildren<ControlButton *>();
}

} // namespace tamlo

#include "moc_FocusingFriendsCard.cpp"
