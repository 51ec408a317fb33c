/*
 * Builds the main window's sidebar: a header with an optional popover button and a hide button,
 * one checkable SidebarRow per window tab, and a footer avatar and address that follow the auth
 * manager. Rows keep no selection of their own. They read the shared MainWindowState for the
 * selected tab, the hovered tab and the pending count. They write the selection on click and the
 * hover on enter and leave, so every row repaints from the same values. Rows paint their symbol,
 * title and badge by hand, placed by the padding constants here, and their size hint is built from
 * the same constants.
 */
#include "ui/mainwindow/Sidebar.h"

#include "ui/components/SpokenText.h"

#include "account/AuthManagerInterface.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/MainWindowState.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

// Shared by sizeHint and paintEvent: changing one changes both the row's height and where its
// contents are drawn.
constexpr double kRowCornerRadius = 6;
constexpr double kRowPaddingX = 8;
constexpr double kRowPaddingY = 7;
constexpr double kRowSpacing = 8;
constexpr double kRowSymbolSize = 14;
constexpr double kRowSymbolFrame = 20;
constexpr double kBadgePaddingX = 6;
constexpr double kBadgePaddingY = 2;

QFont rowTitleFont(bool selected)
{
    // sizeHint always measures with the semibold font, so a row keeps its size when it becomes
    // selected.
    return systemFont(13, selected ? FontWeight::semibold : FontWeight::regular);
}

QFont badgeFont()
{
    return systemFont(11, FontWeight::medium);
}

// The width never falls below the height, so short counts are circles and longer ones stretch into
// capsules; e.g. with a font 13 tall, a text 4 wide gives max(16, 17) = 17 by 17, and one 20 wide
// gives 32 by 17.
QSizeF badgeSize(const QString &text)
{
    const QFontMetricsF metrics(badgeFont());
    return {std::max(metrics.horizontalAdvance(text) + 2 * kBadgePaddingX, metrics.height() + 2 * kBadgePaddingY),
            metrics.height() + 2 * kBadgePaddingY};
}

// The footer's avatar: the initials on a faint accent disc.
class Avatar final : public QWidget
{
public:
    explicit Avatar(QWidget *parent)
        : QWidget(parent)
    {
        // A fixed square, so the ellipse drawn over rect() is a circle.
        setFixedSize(26, 26);
    }
    void setInitials(const QString &initials)
    {
        m_initials = initials;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Theme::accent(), 0.15));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Theme::accent());
        painter.setFont(systemFont(10, FontWeight::semibold));
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

} // namespace

// ---------------------------------------------------------------------------------

SidebarRow::SidebarRow(WindowTab tab, MainWindowState *state, QWidget *parent)
    : PlainButton(parent)
    , m_tab(tab)
    , m_state(state)
{
    readAsPageTab(this);
    // The raw value is both the painted title and the accessible name, and text() is what sizeHint
    // measures and paintEvent elides.
    setText(rawValue(tab));
    setAccessibleName(rawValue(tab));
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A press always selects the row's tab; its checked look follows the state.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click has already toggled the checkable button. Re-clicking the selected row unchecks
        // it and follow checks it again; without a state the row never reads as selected, and
        // follow unchecks it.
        if (m_state)
            m_state->setSelectedTab(m_tab);
        follow();
    });
    if (m_state) {
        connect(m_state, &MainWindowState::selectedTabChanged, this, &SidebarRow::follow);
        // Hover changes only repaint, since the fill opacity is read at paint time.
        connect(m_state, &MainWindowState::hoveredTabChanged, this, qOverload<>(&QWidget::update));
        // Only the Friends row can carry a badge, so only it reacts to the count.
        if (tab == WindowTab::friends)
            connect(m_state, &MainWindowState::pendingRequestCountChanged, this, &SidebarRow::follow);
    }
    // Sets the checked look and the description from the state as it stands at construction.
    follow();
}

bool SidebarRow::isSelected() const
{
    return m_state && m_state->selectedTab() == m_tab;
}

bool SidebarRow::isHovered() const
{
    return m_state && m_state->hoveredTab() == m_tab;
}

std::optional<QString> SidebarRow::badgeText() const
{
    return m_state ? sidebarBadgeText(m_tab, m_state->pendingRequestCount()) : std::nullopt;
}

double SidebarRow::fillOpacity() const
{
    return sidebarRowFillOpacity(isSelected(), isHovered());
}

void SidebarRow::follow()
{
    setChecked(isSelected());
    // The count is passed only while a badge shows, so the other rows pass 0 and get
    // pendingRequestsDescription's empty text.
    setAccessibleDescriptionIfChanged(
        this, m_state ? pendingRequestsDescription(badgeText() ? m_state->pendingRequestCount() : 0) : QString());
    updateGeometry();
    update();
}

QSize SidebarRow::sizeHint() const
{
    // The height fits the tallest of the title, the symbol box and a one-character badge, so a row
    // keeps one height with or without a badge.
    const double content = std::max({QFontMetricsF(rowTitleFont(true)).height(), symbolBoxSize(kRowSymbolSize),
                                     badgeSize(QStringLiteral("0")).height()});
    // The width leaves no room for a badge; paintEvent elides the title when one shows.
    const double title = QFontMetricsF(rowTitleFont(true)).horizontalAdvance(text());
    return {int(std::ceil(2 * kRowPaddingX + kRowSymbolFrame + kRowSpacing + title)),
            int(std::ceil(2 * kRowPaddingY + content))};
}

QSize SidebarRow::minimumSizeHint() const
{
    // A minimum width of 0 lets the sidebar's fixed width decide, and a narrow row elides its
    // title instead of widening the column.
    return {0, sizeHint().height()};
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const bool selected = isSelected();
    // At opacity 0 the fill is skipped, leaving unselected rows without the pointer clear.
    if (const double opacity = fillOpacity(); opacity > 0) {
        QPainterPath plate;
        plate.addRoundedRect(frame, kRowCornerRadius, kRowCornerRadius);
        painter.fillPath(plate, withOpacity(Theme::surfaceHover(), opacity));
    }
    if (showsFocusRing())
        paintFocusRing(painter, frame, kRowCornerRadius);

    const QRectF content = frame.adjusted(kRowPaddingX, kRowPaddingY, -kRowPaddingX, -kRowPaddingY);
    // The symbol gets a fixed 20-wide slot, so every title starts at the same x.
    const QRectF symbolFrame(content.left(), content.top(), kRowSymbolFrame, content.height());
    paintSymbol(painter, symbolFrame, symbolName(m_tab), kRowSymbolSize,
                selected ? QColor(Qt::white) : Theme::textTertiary());

    // trailing is the right edge left to the title; a badge pulls it left by its width plus the
    // spacing.
    double trailing = content.right();
    if (const std::optional<QString> badge = badgeText()) {
        const QSizeF size = badgeSize(*badge);
        // Right-aligned in the content and centred vertically; a radius of half the height makes
        // the ends round.
        const QRectF capsule(content.right() - size.width(), content.center().y() - size.height() / 2, size.width(),
                             size.height());
        QPainterPath shape;
        shape.addRoundedRect(capsule, size.height() / 2, size.height() / 2);
        painter.fillPath(shape, Theme::accent());
        painter.setPen(Qt::white);
        painter.setFont(badgeFont());
        painter.drawText(capsule, Qt::AlignCenter, *badge);
        trailing = capsule.left() - kRowSpacing;
    }

    const QRectF titleFrame(symbolFrame.right() + kRowSpacing, content.top(),
                            std::max(0.0, trailing - symbolFrame.right() - kRowSpacing), content.height());
    const QFont font = rowTitleFont(selected);
    painter.setFont(font);
    painter.setPen(selected ? QColor(Qt::white) : Theme::textSecondary());
    painter.drawText(titleFrame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, titleFrame.width()));
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    PlainButton::enterEvent(event);
    // Hover lives in the shared state, so entering one row replaces any other hovered tab, and
    // hoveredTabChanged repaints every row.
    if (m_state)
        m_state->setHoveredTab(m_tab);
}

void SidebarRow::leaveEvent(QEvent *event)
{
    PlainButton::leaveEvent(event);
    // Leaving clears the hover for all rows, whichever tab it named.
    if (m_state)
        m_state->setHoveredTab(std::nullopt);
}

// ---------------------------------------------------------------------------------

Sidebar::Sidebar(MainWindowState *state, AuthManagerInterface *authManager, const std::function<void()> &openPopover,
                 QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_authManager(authManager)
{
    // The fixed width decides the column; the rows' zero minimum width never narrows it.
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 32, 12, 0);
    column->setSpacing(0);

    // Header: the popover's button at the leading end, the hide button at the
    // trailing end, 12 above the rows.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 12);
    // Without a popover function there is no button, and the header holds only the stretch and the
    // hide button.
    if (openPopover) {
        auto *popover = new SymbolButton(QStringLiteral("flame.fill"), 13, Theme::textTertiary(), QSize(28, 28), this);
        popover->setPlate(withOpacity(Theme::surfaceHover(), 0.01), 6);
        popover->setAccessibleName(kOpenPopoverTitle);
        popover->setToolTip(kOpenPopoverTitle + QStringLiteral(" (") +
                            kOpenPopoverShortcut.toString(QKeySequence::NativeText) + u')');
        // The lambda holds its own copy of the function, so the caller's reference need not
        // outlive the sidebar.
        connect(popover, &QAbstractButton::clicked, this, [openPopover] { openPopover(); });
        header->addWidget(popover);
        m_popover = popover;
    }
    header->addStretch(1);
    auto *hide = new SymbolButton(QStringLiteral("sidebar.leading"), 13, Theme::textTertiary(), QSize(28, 28), this);
    // Nearly invisible, yet the whole square takes the click.
    hide->setPlate(withOpacity(Theme::surfaceHover(), 0.01), 6);
    hide->setAccessibleName(QStringLiteral("Hide Sidebar"));
    hide->setToolTip(QStringLiteral("Hide Sidebar (Ctrl+Alt+S)"));
    header->addWidget(hide);
    column->addLayout(header);
    m_hide = hide;
    // Hiding only writes showSidebar = false to the state; this widget does not hide itself here.
    connect(hide, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->setShowSidebar(false);
    });

    auto *rows = new QVBoxLayout;
    rows->setSpacing(2);
    // m_rows keeps the order of kAllWindowTabs, and row(tab) reads it back by sidebarIndex, so the
    // two orders must agree; the tooltip counts from 1, so the first tab says Ctrl+1.
    for (const WindowTab tab : kAllWindowTabs) {
        auto *row = new SidebarRow(tab, state, this);
        row->setToolTip(rawValue(tab) + QStringLiteral(" (Ctrl+") + QString::number(sidebarIndex(tab) + 1) + u')');
        rows->addWidget(row);
        m_rows.append(row);
    }
    column->addLayout(rows);
    column->addStretch(1);

    // Footer: avatar and address, 12 above the bottom.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 12);
    footer->setSpacing(8);
    auto *avatar = new Avatar(this);
    m_avatar = avatar;
    footer->addWidget(avatar);
    m_email = new TextLabel(QString(), systemFont(12), Theme::textTertiary(), this);
    m_email->setElided();
    footer->addWidget(m_email, 1);
    column->addLayout(footer);

    if (m_authManager)
        connect(m_authManager, &AuthManagerInterface::currentUserEmailChanged, this, &Sidebar::followAccount);
    followAccount();
}

SidebarRow *Sidebar::row(WindowTab tab) const
{
    // QList::value gives null for an index out of range, so a tab without a row yields null, which
    // focusSelectedTab checks.
    return m_rows.value(sidebarIndex(tab));
}

QString Sidebar::avatarInitials() const
{
    return m_initials;
}

QString Sidebar::emailLine() const
{
    return m_email->text();
}

void Sidebar::followAccount()
{
    // Without an auth manager the address is absent: the initials are "?" and the address line is
    // empty.
    const std::optional<QString> email = m_authManager ? m_authManager->currentUserEmail() : std::nullopt;
    m_initials = emailInitials(email);
    // The cast holds because m_avatar is only ever set to the Avatar made in the constructor.
    static_cast<Avatar *>(m_avatar)->setInitials(m_initials);
    m_avatar->setAccessibleName(QStringLiteral("Account"));
    // The initials serve as the description, so a screen reader hears them after the name
    // "Account".
    m_avatar->setAccessibleDescription(m_initials);
    m_email->setText(email.value_or(QString()));
}

} // namespace tamlo

#include "moc_Sidebar.cpp"
