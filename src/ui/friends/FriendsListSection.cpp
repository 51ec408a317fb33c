/*
 * Builds the friends list. Each friend becomes a FriendRow: a button whose child widgets show the
 * avatar, name, status and building lines, an optional co-work button and an actions menu, and
 * whose clicks and menu items call back into FriendsPageViewModel with the friend's id.
 * FriendsListSection listens for the page model's changed signal, updates the count, and rebuilds
 * all rows only when the list of row presentations differs from the one last drawn. A rebuild puts
 * keyboard focus back on the same friend's row, matched by id. Rows hold the page through a
 * QPointer, so their handlers do nothing once the model is gone.
 */
#include "ui/friends/FriendsListSection.h"

#include "ui/components/ControlButton.h"
#include "ui/components/FocusRing.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/Symbols.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/FriendAvatar.h"
#include "ui/friends/RowDivider.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo {

namespace {

constexpr int kRowPadding = 8;
constexpr int kMenuWidth = 24;

// Activity text uses the secondary colour, "online" the muted one; the friend code, and any other
// kind, falls out of the switch into the 12-point monospaced label.
TextLabel *statusLineLabel(const friends::StatusLine &line, QWidget *parent)
{
    switch (line.kind) {
    case friends::StatusLine::Kind::activity:
        return new TextLabel(line.text, systemFont(11), Theme::textSecondary(), parent);
    case friends::StatusLine::Kind::online:
        return new TextLabel(line.text, systemFont(11), Theme::textMuted(), parent);
    case friends::StatusLine::Kind::friendCode:
        break;
    }
    return new TextLabel(line.text, systemFont(12, FontWeight::regular, FontDesign::monospaced), Theme::textMuted(),
                         parent);
}

QIcon menuIcon(const QString &symbol, const QWidget *widget)
{
    // The symbol is drawn at the widget's device pixel ratio so the menu icon stays sharp on
    // high-DPI screens.
    return QIcon(symbolPixmap(symbol, 13, Theme::textPrimary(), widget->devicePixelRatioF()));
}

} // namespace

FriendRow::FriendRow(const FriendRowPresentation &row, FriendsPageViewModel &page, QWidget *parent)
    : QAbstractButton(parent)
    , m_row(row)
    , m_page(&page)
    , m_menuButton(
          new ControlButton(QStringLiteral("Actions"), ControlButton::Style::plain, ControlButton::Size::small, this))
    , m_menu(new QMenu(this))
{
    // TabFocus lets the keyboard reach the row while a mouse click does not move focus onto it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString name = row.profile.displayName;
    setText(name);
    setAccessibleName(name);
    // Screen readers get the name plus, for example, "<live status words>, <spoken status>" as the
    // description.
    setAccessibleDescription(friends::liveStatusWords(row.dot) + QStringLiteral(", ") + row.statusLine.spoken);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    layout->setSpacing(12);

    auto *avatar = new FriendAvatar(this);
    avatar->setPerson(name, row.initials, row.dot);
    layout->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto *nameLabel = new TextLabel(name, systemFont(14), Theme::textPrimary(), this);
    nameLabel->setElided();
    lines->addWidget(nameLabel);
    TextLabel *status = statusLineLabel(row.statusLine, this);
    status->setElided();
    lines->addWidget(status);
    // The building line appears only when the presentation carries one, so such rows are three
    // lines tall instead of two.
    if (row.buildingStatus) {
        auto *building = new TextLabel(*row.buildingStatus, systemFont(11), Theme::textTertiary(), this);
        building->setElided();
        lines->addWidget(building);
    }
    // Stretch 1 gives the text column all spare width, so long names elide while the buttons stay
    // at the right edge.
    layout->addLayout(lines, 1);

    if (row.coworkButton != FriendRowPresentation::CoworkButton::hidden) {
        const bool joining = row.coworkButton == FriendRowPresentation::CoworkButton::joining;
        m_cowork = new ControlButton(joining ? QStringLiteral("Joining...") : QStringLiteral("Co-work"),
                                     ControlButton::Style::borderedProminent, ControlButton::Size::mini, this);
        // While joining, the button reads "Joining..." and is disabled, so a second click cannot
        // start another join.
        m_cowork->setEnabled(!joining);
        m_cowork->setAccessibleName(QStringLiteral("Co-work with ") + name);
        const QUuid id = row.profile.id;
        connect(m_cowork, &QAbstractButton::clicked, this, [this, id] {
            // m_page is a QPointer; if the page model is destroyed before the row, the handler
            // does nothing.
            if (m_page)
                m_page->joinFriendSession(id);
        });
        layout->addWidget(m_cowork, 0, Qt::AlignVCenter);
    }

    m_menuButton->setSymbol(QStringLiteral("ellipsis.circle"), 14, Theme::textMuted());
    m_menuButton->setFixedWidth(kMenuWidth);
    m_menuButton->setAccessibleName(QStringLiteral("Actions for ") + name);
    layout->addWidget(m_menuButton, 0, Qt::AlignVCenter);

    const QUuid id = row.profile.id;
    // "View Profile" and a plain click on the row both open the same friend's profile by id.
    connect(m_menu->addAction(QStringLiteral("View Profile")), &QAction::triggered, this, [this, id] {
        if (m_page)
            m_page->showProfile(id);
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(menuIcon(QStringLiteral("person.badge.minus"), this), QStringLiteral("Remove Friend")),
            &QAction::triggered, this, [this, id] {
                if (m_page)
                    m_page->removeFriend(id);
            });
    connect(m_menu->addAction(menuIcon(QStringLiteral("slash.circle"), this), QStringLiteral("Block")),
            &QAction::triggered, this, [this, id] {
                if (m_page)
                    m_page->blockUser(id);
            });
    connect(m_menuButton, &QAbstractButton::clicked, this, &FriendRow::openMenu);
    connect(this, &QAbstractButton::clicked, this, [this, id] {
        if (m_page)
            m_page->showProfile(id);
    });
}

QList<QAction *> FriendRow::menuActions() const
{
    return m_menu->actions();
}

void FriendRow::openMenu()
{
    // The menu drops down from the bottom-left corner of the ellipsis button, mapped to screen
    // coordinates.
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

QSize FriendRow::sizeHint() const
{
    // Both size hints come from the layout, because the row's content is entirely its child
    // widgets.
    return layout()->sizeHint();
}

QSize FriendRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void FriendRow::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter act as a click and so open the profile, on top of the keys the base class
    // already handles.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    // The keyboard Menu key opens the same menu as the ellipsis button.
    if (event->key() == Qt::Key_Menu) {
        openMenu();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FriendRow::focusInEvent(QFocusEvent *event)
{
    // The previous ring state is passed in together with the reason the focus arrived, so the ring
    // can depend on how the row was reached.
    m_focusRing = showsFocusRing(event->reason(), m_focusRing);
    QAbstractButton::focusInEvent(event);
}

void FriendRow::paintEvent(QPaintEvent *)
{
    // The row paints nothing but its focus ring; everything else it shows comes from child
    // widgets.
    if (!hasFocus() || !m_focusRing)
        return;
    QPainter painter(this);
    QPainterPath ring;
    // The ring is inset by one pixel so its stroke stays inside the widget, with corners of radius
    // 6.
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    paintFocusRing(painter, ring);
}

FriendsListSection::FriendsListSection(FriendsPageViewModel &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_count(new TextLabel(QString(), systemFont(11), Theme::textSecondary()))
    , m_empty(new QWidget)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SectionHeader(QStringLiteral("Friends"), QStringLiteral("person.2"), m_count, this));

    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 16, 0, 16);
    emptyColumn->setSpacing(8);
    emptyColumn->addWidget(new SymbolIcon(QStringLiteral("person.2.slash"), 32, Theme::textMuted(), m_empty), 0,
                           Qt::AlignHCenter);
    emptyColumn->addWidget(new TextLabel(QStringLiteral("No friends yet"), systemFont(14), Theme::textMuted(), m_empty),
                           0, Qt::AlignHCenter);
    auto *hint = new TextLabel(QStringLiteral("Share your friend code to get started"), systemFont(11),
                               Theme::textMuted(), m_empty);
    hint->setWrappedCentered();
    emptyColumn->addWidget(hint);

    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);

    auto *cardContent = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardContent);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    // Adding the parentless m_empty and m_list to this layout reparents them to cardContent, which
    // the card then holds.
    cardColumn->addWidget(m_empty);
    cardColumn->addWidget(m_list);
    column->addWidget(new TamloCard(TamloCardStyle::standard, cardContent, this));
    connect(&m_page, &FriendsPageViewModel::changed, this, &FriendsListSection::render);
    // The first render sets the empty panel and rows before any change arrives.
    render();
}

void FriendsListSection::render()
{
    const QList<FriendRowPresentation> rows = m_page.friendRows();
    m_count->setText(QString::number(rows.size()));
    // m_rendered forces the first pass: a model that starts with no friends equals the empty
    // m_shown, and without the flag the empty panel and list visibility would never be set.
    if (m_rendered && rows == m_shown)
        return;
    m_rendered = true;
    m_shown = rows;
    m_empty->setVisible(rows.isEmpty());
    m_list->setVisible(!rows.isEmpty());

    // A keyboard user on a row stays on that friend's row when the rows are made anew.
    std::optional<QUuid> focused;
    // Focus is remembered by friend id, because the old row widgets are about to be removed.
    const QWidget *focus = QApplication::focusWidget();
    for (const FriendRow *row : this->rows()) {
        // Focus on a row's co-work or menu button also counts, and it returns on the new row
        // itself.
        if (focus && (row == focus || row->isAncestorOf(focus)))
            focused = row->presentation().profile.id;
    }
    clearRows(m_listLayout);
    for (const FriendRowPresentation &row : rows) {
        auto *widget = new FriendRow(row, m_page, m_list);
        addRow(m_listLayout, widget);
        if (row.hasDivider)
            addRow(m_listLayout, new RowDivider(m_list));
        if (focused == row.profile.id)
            widget->setFocus(Qt::TabFocusReason);
    }
}

QList<FriendRow *> FriendsListSection::rows() const
{
    // Only direct children are searched, and dividers are not FriendRow, so the list holds exactly
    // one entry per friend.
    return m_list->findChildren<FriendRow *>(Qt::FindDirectChildrenOnly);
}

bool FriendsListSection::showsEmptyPanel() const
{
    // isHidden answers for the panel itself, so the result holds even while the section is not on
    // screen.
    return !m_empty->isHidden();
}

} // namespace tamlo

#include "moc_FriendsListSection.cpp"
