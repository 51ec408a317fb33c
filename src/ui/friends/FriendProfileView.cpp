/*
 * Builds the modal friend profile sheet and redraws it from its view model. The constructor lays
 * out a fixed header, a divider and a scrolling column of current activity, recent feed and the
 * remove and block actions, then routes clicks to the model and the model's changed signal to
 * render. render shows or hides each section from the model's state, disables the actions while a
 * request runs and calls showConfirmation, which opens or tears down the confirmation box to match
 * the model. LevelBars fill with a staggered animation the first time they show and switch
 * straight to later levels.
 */
#include "ui/friends/FriendProfileView.h"

#include "platform/Scheduler.h"
#include "ui/components/ColorDot.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/PlainButton.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/ScrollPage.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/ActivityFeedView.h"
#include "ui/friends/AvatarDisc.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Each level bar is 20 by 4 pixels with 2 pixels between bars; LevelBars derives its fixed width
// from these, so n bars take n*20 + (n-1)*2 pixels.
constexpr int kBarWidth = 20;
constexpr int kBarHeight = 4;
constexpr int kBarSpacing = 2;

// "Remove friend" and "Block user": a symbol and a title across the sheet's width on
// a rounded plate that the pointer brightens.
class SheetAction : public PlainButton
{
public:
    // The text and plate colours at rest and under the pointer; the hover tween blends each pair.
    struct Look
    {
        QColor text;
        QColor hoverText;
        QColor plate;
        QColor hoverPlate;
    };

    SheetAction(const QString &symbol, const QString &title, Look look, QWidget *parent)
        : PlainButton(parent)
        , m_symbol(symbol)
        , m_look(look)
        , m_hover(new TweenValue(0, this))
    {
        setText(title);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // m_hover runs from 0 at rest to 1 under the pointer, and each step repaints the button.
        connect(m_hover, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
    }

    // The height is one line of 12-point text plus 16 pixels of padding; the 200 width is only a
    // hint, because the Expanding policy lets the layout stretch the button across the sheet.
    QSize sizeHint() const override { return {200, QFontMetrics(systemFont(12)).height() + 16}; }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        PlainButton::enterEvent(event);
        // Enter and leave drive the same tween, toward 1 and toward 0, over Motion's quick
        // duration.
        m_hover->animateTo(1, Motion::quickMs, Motion::easeOut());
    }
    void leaveEvent(QEvent *event) override
    {
        PlainButton::leaveEvent(event);
        m_hover->animateTo(0, Motion::quickMs, Motion::easeOut());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // t lies between 0 and 1 and blends both the plate and the text colour, so the hover look
        // fades in rather than switching.
        const double t = m_hover->value();
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(plate, blend(m_look.plate, m_look.hoverPlate, t));
        // The plate is already filled, so a disabled button, as render sets while the model is
        // working, dims only its symbol and title.
        if (!isEnabled())
            painter.setOpacity(0.5);
        const QColor color = blend(m_look.text, m_look.hoverText, t);
        const QFont font = systemFont(12);
        const double symbolSide = symbolBoxSize(12);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
        // Symbol, a 6-pixel gap and title are centred as one group: x is half the leftover width,
        // so a 300-wide button with a 100-wide group starts drawing at 100.
        const double total = symbolSide + 6 + textWidth;
        const double x = (width() - total) / 2;
        paintSymbol(painter, QRectF(x, (height() - symbolSide) / 2, symbolSide, symbolSide), m_symbol, 12, color);
        painter.setFont(font);
        painter.setPen(color);
        // The title rect is one pixel wider than the measured advance, leaving room for rounding
        // of fractional widths.
        painter.drawText(QRectF(x + symbolSide + 6, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        if (showsFocusRing())
            paintFocusRing(painter, QRectF(rect()), 8);
    }

private:
    QString m_symbol;
    Look m_look;
    TweenValue *m_hover;
};

// A caption with its symbol: "Current activity", "Recent activity".
QWidget *caption(const QString &symbol, const QString &title, const QColor &color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new SymbolIcon(symbol, 12, color, row), 0, Qt::AlignVCenter);
    line->addWidget(new TextLabel(title, systemFont(12, FontWeight::semibold), color, row), 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

// The line under the header.
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A 1-pixel-high widget painted in the border colour through its palette's Window role;
    // autoFillBackground is what makes that colour actually paint.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::border());
    line->setPalette(palette);
    return line;
}

} // namespace

// --- The level bars

LevelBars::LevelBars(Scheduler &scheduler, QWidget *parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
{
    // The width follows from the bar constants, so the widget fits its bars exactly with no slack.
    setFixedSize(friends::kLevelBars * kBarWidth + (friends::kLevelBars - 1) * kBarSpacing, kBarHeight);
    for (int i = 0; i < friends::kLevelBars; ++i) {
        // One tween per bar, from 0 (empty) to 1 (lit); every change repaints.
        auto *fill = new TweenValue(0, this);
        connect(fill, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
        m_fill.append(fill);
    }
}

// Idle, and any value outside the enum, gives the same surface colour as an empty bar, so lit bars
// are indistinguishable from unlit ones; deep3 is a fixed HSV colour rather than a theme colour.
QColor LevelBars::barColor(FocusLevel level)
{
    switch (level) {
    case FocusLevel::idle:
        break;
    case FocusLevel::warmUp:
        return Theme::orange();
    case FocusLevel::deep1:
        return Theme::yellow();
    case FocusLevel::deep2:
        return Theme::deepWork();
    case FocusLevel::deep3:
        return QColor::fromHsvF(1.0 / 3.0, 0.9, 0.55);
    }
    return Theme::surfaceRaised();
}

void LevelBars::setLevel(FocusLevel level)
{
    // Before the first show only the level is stored; showEvent reads it then and runs the fill
    // animation.
    m_level = level;
    if (m_appeared) {
        // Once the bars have filled, a new level re-colours them at once.
        for (int i = 0; i < friends::kLevelBars; ++i)
            m_fill[i]->setValue(i < rawValue(level) ? 1 : 0);
    }
    setAccessibleName(QStringLiteral("Focus level"));
    // The accessible name is fixed and the description carries the level's display name.
    setAccessibleDescription(displayName(level));
    update();
}

void LevelBars::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, such as the sheet reappearing, skip the animation and keep the fill as it is.
    if (m_appeared)
        return;
    m_appeared = true;
    // The first time they show, the bars fill one after another from the left.
    for (int i = 0; i < friends::kLevelBars; ++i) {
        // Bar i is lit when its index is below the level's raw value, so a raw value of 2 lights
        // bars 0 and 1 and leaves the rest empty.
        const double target = i < rawValue(m_level) ? 1 : 0;
        // With animations off the bars take their final fill at once.
        if (!Motion::animationsEnabled()) {
            m_fill[i]->setValue(target);
            continue;
        }
        // Each bar starts 0.08 s after the one to its left and fills over 500 ms; the timer is
        // tied to that bar's tween. The lambda reads m_level again when it fires, so a level set
        // during the stagger is the one the bar animates to.
        m_scheduler.singleShot(seconds(i * 0.08), m_fill[i], [fill = m_fill[i], this, i] {
            fill->animateTo(i < rawValue(m_level) ? 1 : 0, 500, Motion::easeOut());
        });
    }
}

void LevelBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor lit = barColor(m_level);
    for (int i = 0; i < friends::kLevelBars; ++i) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(i * (kBarWidth + kBarSpacing), 0, kBarWidth, kBarHeight), 2, 2);
        // Each bar is blended from the empty surface colour toward the level's colour by its tween
        // value, so a tween halfway through gives a half-mixed colour.
        painter.fillPath(bar, blend(Theme::surfaceRaised(), lit, m_fill[i]->value()));
    }
}

// --- The sheet

FriendProfileView::FriendProfileView(FriendProfile profile, FriendProfileViewModel::Callbacks callbacks,
                                     const Clock &clock, Scheduler &scheduler, QWidget *parent)
    : QDialog(parent)
    , m_model(new FriendProfileViewModel(std::move(profile), std::move(callbacks), this))
{
    const FriendProfile &friendProfile = m_model->profile();
    setWindowTitle(friendProfile.displayName);
    setAccessibleName(QStringLiteral("Profile of ") + friendProfile.displayName);
    // Window-modal blocks input only to the window the sheet was opened over.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    setMinimumHeight(400);
    QPalette palette = Theme::palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(makeHeader());
    column->addWidget(divider(this));

    // Only the sections scroll; the header and divider stay above them, and the stretch factor 1
    // gives the scroll area all the sheet's spare height.
    auto *sections = new ScrollPage(24, 24, this);
    QWidget *content = sections->content();
    sections->contentColumn()->addWidget(makeCurrentActivity(scheduler, content));
    sections->contentColumn()->addWidget(makeRecentActivity(clock, scheduler, content));
    sections->contentColumn()->addLayout(makeActions(content));
    sections->contentColumn()->addStretch(1);
    sections->setWidget(content);
    column->addWidget(sections, 1);

    // These connects read m_close, m_remove and m_block, so the make functions above must run
    // first; the buttons only ask the model, and the sheet changes when the model emits changed or
    // dismissed.
    connect(m_close, &QAbstractButton::clicked, m_model, &FriendProfileViewModel::close);
    connect(m_remove, &QAbstractButton::clicked, m_model, &FriendProfileViewModel::askToRemove);
    connect(m_block, &QAbstractButton::clicked, m_model, &FriendProfileViewModel::askToBlock);
    connect(m_model, &FriendProfileViewModel::changed, this, &FriendProfileView::render);
    // Accepting ends the dialog and emits finished, which the presenter turns into clearing the
    // selection.
    connect(m_model, &FriendProfileViewModel::dismissed, this, &QDialog::accept);
    render();
}

// Avatar, name, friend code, what they build, and the close button.
QBoxLayout *FriendProfileView::makeHeader()
{
    const FriendProfile &friendProfile = m_model->profile();
    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    header->setSpacing(16);
    AvatarDisc::Look avatarLook;
    avatarLook.side = 48;
    avatarLook.fontSize = 18;
    avatarLook.semibold = true;
    avatarLook.hoverFillOpacity = 0.35;
    avatarLook.hoverScale = 1.06;
    m_avatar = new AvatarDisc(m_model->initials(), avatarLook, this);
    m_avatar->setTracksHover(true);
    m_avatar->setAccessibleName(friendProfile.displayName);
    header->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name =
        new TextLabel(friendProfile.displayName, systemFont(18, FontWeight::semibold), Theme::textPrimary(), this);
    name->setElided();
    names->addWidget(name);
    names->addWidget(new TextLabel(friendProfile.friendCode, systemFont(11), Theme::textMuted(), this));
    // The building line is filled and shown or hidden once here; render never updates it.
    m_building =
        new TextLabel(m_model->buildingStatus().value_or(QString()), systemFont(12), Theme::textSecondary(), this);
    m_building->setElided();
    m_building->setVisible(m_model->buildingStatus().has_value());
    names->addWidget(m_building);
    header->addLayout(names, 1);
    auto *close = new SymbolButton(QStringLiteral("xmark.circle.fill"), 20, Theme::textMuted(), QSize(28, 28), this);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close"));
    // Stored so the constructor can connect the close button after makeHeader returns.
    m_close = close;
    header->addWidget(close, 0, Qt::AlignVCenter);
    return header;
}

// "Current activity": the status line and, while they focus, the level bars and name.
QWidget *FriendProfileView::makeCurrentActivity(Scheduler &scheduler, QWidget *parent)
{
    m_current = new QWidget(parent);
    auto *currentColumn = new QVBoxLayout(m_current);
    currentColumn->setContentsMargins(0, 0, 0, 0);
    currentColumn->setSpacing(8);
    currentColumn->addWidget(
        caption(QStringLiteral("bolt.fill"), QStringLiteral("Current activity"), Theme::positive(), m_current));
    auto *panel = new RoundedPanel(12, Theme::surface(), m_current);
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 16, 16, 16);
    panelRow->setSpacing(8);
    // Starts in the positive colour; render recolours it and sets its name on every pass.
    m_dot = new ColorDot(Theme::positive(), 8, panel);
    panelRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    auto *statusColumn = new QVBoxLayout;
    statusColumn->setSpacing(2);
    m_statusLine = new TextLabel(QString(), systemFont(14), Theme::textPrimary(), panel);
    m_statusLine->setElided();
    statusColumn->addWidget(m_statusLine);
    // The bars and the level name share one row, so render can hide both at once when the friend
    // is not focusing.
    m_levelRow = new QWidget(panel);
    auto *levelLine = new QHBoxLayout(m_levelRow);
    levelLine->setContentsMargins(0, 0, 0, 0);
    levelLine->setSpacing(kBarSpacing);
    m_bars = new LevelBars(scheduler, m_levelRow);
    levelLine->addWidget(m_bars, 0, Qt::AlignVCenter);
    levelLine->addSpacing(4);
    m_levelName = new TextLabel(QString(), systemFont(11), Theme::textMuted(), m_levelRow);
    levelLine->addWidget(m_levelName, 0, Qt::AlignVCenter);
    levelLine->addStretch(1);
    statusColumn->addWidget(m_levelRow);
    panelRow->addLayout(statusColumn, 1);
    currentColumn->addWidget(panel);
    return m_current;
}

// "Recent activity": their events with reaction pills that work.
QWidget *FriendProfileView::makeRecentActivity(const Clock &clock, Scheduler &scheduler, QWidget *parent)
{
    m_recent = new QWidget(parent);
    auto *recentColumn = new QVBoxLayout(m_recent);
    recentColumn->setContentsMargins(0, 0, 0, 0);
    recentColumn->setSpacing(8);
    recentColumn->addWidget(
        caption(QStringLiteral("clock"), QStringLiteral("Recent activity"), Theme::textSecondary(), m_recent));
    // Reactions go straight to the model through a guarded pointer, so one that fires after the
    // model is gone does nothing.
    m_feed = new ActivityFeedView(
        clock, scheduler,
        [model = QPointer(m_model)](const QUuid &id, ReactionType type) {
            if (model)
                model->toggleReaction(id, type);
        },
        m_recent);
    recentColumn->addWidget(m_feed);
    return m_recent;
}

// "Remove friend", "Block user" and the line that says why one of them failed.
QBoxLayout *FriendProfileView::makeActions(QWidget *parent)
{
    auto *actions = new QVBoxLayout;
    actions->setSpacing(8);
    // Remove keeps its red text at rest and on hover and only deepens its plate from 10% to 20%
    // red; Block has no plate at rest, gains a raised one under the pointer, and its text moves
    // from muted to secondary.
    m_remove = new SheetAction(QStringLiteral("person.badge.minus"), QStringLiteral("Remove friend"),
                               {Theme::negative(), Theme::negative(), withOpacity(Theme::negative(), 0.1),
                                withOpacity(Theme::negative(), 0.2)},
                               parent);
    m_block =
        new SheetAction(QStringLiteral("hand.raised.fill"), QStringLiteral("Block user"),
                        {Theme::textMuted(), Theme::textSecondary(), Qt::transparent, Theme::surfaceRaised()}, parent);
    actions->addWidget(m_remove);
    actions->addWidget(m_block);
    m_error = new TextLabel(QString(), systemFont(11), Theme::negative(), parent);
    m_error->setWrappedCentered();
    actions->addWidget(m_error);
    return actions;
}

bool FriendProfileView::showsCurrentActivity() const
{
    // isHidden reports what render chose even while the sheet itself is off screen, where
    // isVisible would be false.
    return !m_current->isHidden();
}

bool FriendProfileView::showsRecentActivity() const
{
    return !m_recent->isHidden();
}

void FriendProfileView::render()
{
    const std::optional<friends::CurrentActivity> current = m_model->currentActivity();
    m_current->setVisible(current.has_value());
    if (current) {
        // The dot, status line, bars and level name are refreshed only when there is a current
        // activity; while the section is hidden they keep their last values.
        m_dot->setColor(current->focusing ? Theme::positive() : SystemColors::gray());
        m_dot->setAccessibleName(current->focusing ? QStringLiteral("Focusing") : QStringLiteral("Idle"));
        m_statusLine->setText(current->statusLine);
        m_statusLine->setColor(current->statusIsIdle ? Theme::textSecondary() : Theme::textPrimary());
        m_levelRow->setVisible(current->focusing);
        m_bars->setLevel(current->level);
        m_levelName->setText(current->levelName);
    }
    // The feed gets the items even when there are none, so old entries are cleared, while the
    // section hides instead of showing a bare caption.
    m_recent->setVisible(!m_model->recentFeedItems().isEmpty());
    m_feed->setFeedItems(m_model->recentFeedItems());
    // Both actions are disabled while a request runs, so a second remove or block cannot start
    // before the first has answered.
    m_remove->setEnabled(!m_model->isWorking());
    m_block->setEnabled(!m_model->isWorking());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    // Runs on every render, so the message box follows the model's confirmation state in both
    // directions.
    showConfirmation();
}

void FriendProfileView::showConfirmation()
{
    const FriendProfileViewModel::Confirmation asked = m_model->confirmation();
    if (asked == FriendProfileViewModel::Confirmation::none) {
        // The model has settled or withdrawn the question; the box is hidden now, deleted later,
        // and m_confirmation is cleared so the next question builds a new box.
        if (m_confirmation) {
            m_confirmation->deleteLater();
            m_confirmation->hide();
            m_confirmation = nullptr;
        }
        return;
    }
    // A box already open is left as it is, so renders while it is up never stack a second box.
    if (m_confirmation)
        return;
    const bool removing = asked == FriendProfileViewModel::Confirmation::remove;
    m_confirmation = new QMessageBox(this);
    m_confirmation->setIcon(QMessageBox::Warning);
    m_confirmation->setWindowTitle(removing ? QStringLiteral("Remove friend?") : QStringLiteral("Block this user?"));
    m_confirmation->setText(removing ? QStringLiteral("Remove friend?") : QStringLiteral("Block this user?"));
    m_confirmation->setInformativeText(
        removing ? QStringLiteral("You will no longer see each other's activity.")
                 : QStringLiteral("They won't be able to send you friend requests or see your activity."));
    // Plain text format keeps the fixed texts from being read as rich text.
    m_confirmation->setTextFormat(Qt::PlainText);
    QPushButton *destructive = m_confirmation->addButton(removing ? QStringLiteral("Remove") : QStringLiteral("Block"),
                                                         QMessageBox::DestructiveRole);
    QPushButton *cancel = m_confirmation->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Enter nor Escape confirms the
    // destructive action.
    m_confirmation->setDefaultButton(cancel);
    m_confirmation->setEscapeButton(cancel);
    // The handlers hold a guarded model and use the model as their context, so they stop firing
    // once the model is deleted.
    const QPointer<FriendProfileViewModel> model(m_model);
    // Only the Remove or Block button confirms; any other button cancels the question.
    connect(m_confirmation, &QMessageBox::buttonClicked, m_model, [model, destructive](QAbstractButton *button) {
        if (!model)
            return;
        if (button == destructive)
            model->confirm();
        else
            model->cancelConfirmation();
    });
    // Closed another way (the window's close button): cancelled.
    connect(m_confirmation, &QDialog::rejected, m_model, [model] {
        // Clicking Cancel also rejects the box; by then the click handler has cleared the
        // question, and this check keeps cancelConfirmation from running twice.
        if (model && model->confirmation() != FriendProfileViewModel::Confirmation::none)
            model->cancelConfirmation();
    });
    // open shows the box modal to the sheet and returns at once; the answer arrives through the
    // handlers above.
    m_confirmation->open();
}

} // namespace tamlo

#include "moc_FriendProfileView.cpp"
