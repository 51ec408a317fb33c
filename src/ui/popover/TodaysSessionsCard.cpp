/*
 * Builds the foldable "Today's Sessions" card: a header over a body that holds a current-session
 * section, a completed-sessions section with a card list and a view-all link, and an empty-state
 * text. follow() is the one place that turns the stored sessions, the active flag and the three
 * headers' expanded states into section visibility, fold states, the completed title and the
 * view-all text. The constructor, setSessions() and every header click call it. Session cards are
 * recreated only when the ids of the leading sessions change, and each shares the caller's
 * SessionExpansion.
 */
#include "ui/popover/TodaysSessionsCard.h"

#include "ui/components/CardShadow.h"
#include "ui/components/Motion.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/popover/CurrentSessionCard.h"
#include "ui/shared/CollapsibleSessionCard.h"
#include "ui/shared/SessionCardRules.h"
#include "ui/shared/SessionExpansion.h"
#include "ui/shared/SessionWidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// The card's inner margin, used for the header, section headers, list and view-all row so their
// left edges match.
constexpr int kInset = 16;
// The same radius feeds the shadow, the header's focus ring and paintEvent's fill, keeping all
// three on one outline.
constexpr double kSessionsCornerRadius = 12;
constexpr Spring kFoldSpring{0.45, 0.88};

// Section headers share a font, colours and circled chevrons. Only the symbol colour differs: blue
// for the running session, green for finished ones.
FoldHeader::Look sectionLook(const QColor &symbolColor)
{
    return {systemFont(13, FontWeight::semibold),
            SystemColors::secondaryLabel(),
            QStringLiteral("chevron.up.circle.fill"),
            QStringLiteral("chevron.down.circle"),
            14,
            symbolColor};
}

// A column without margins or spacing, for a section and its parts.
QVBoxLayout *column(QWidget *widget, int left = 0, int top = 0, int right = 0, int bottom = 0, int spacing = 0)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

TodaysSessionsCard::TodaysSessionsCard(FocusEngineInterface *viewModel, AppTrackerInterface *appTracker,
                                       SessionExpansion *expansion, QWidget *parent)
    : QWidget(parent)
    , m_expansion(expansion)
    , m_cardHeader(
          new FoldHeader(QStringLiteral("Today's Sessions"),
                         {systemFont(13, FontWeight::semibold), SystemColors::label(), QStringLiteral("chevron.up"),
                          QStringLiteral("chevron.down"), 12, SystemColors::secondaryLabel()},
                         this))
    , m_body(new QWidget(this))
    , m_currentSection(new QWidget(m_body))
    , m_currentHeader(
          new FoldHeader(QStringLiteral("Current Session"), sectionLook(SystemColors::blue()), m_currentSection))
    , m_currentBox(new QWidget(m_currentSection))
    , m_currentCard(new CurrentSessionCard(viewModel, appTracker, m_currentBox))
    , m_completedSection(new QWidget(m_body))
    , m_completedHeader(
          new FoldHeader(completedSessionsTitle(0), sectionLook(SystemColors::green()), m_completedSection))
    , m_listBlock(new QWidget(m_completedSection))
    , m_list(new QWidget(m_listBlock))
    , m_listLayout(column(m_list, kInset, 8, kInset, 0, 8))
    , m_viewAll(new RowButton(m_listBlock))
    , m_viewAllText(new TextLabel(QString(), systemFont(12, FontWeight::medium), SystemColors::blue(), m_viewAll))
    , m_empty(new TextLabel(QStringLiteral("No sessions yet today"), systemFont(13), SystemColors::secondaryLabel(),
                            m_body))
{
    (new CardShadow(this, kSessionsCornerRadius))->setLook(faintCardShadow());
    QVBoxLayout *outer = column(this);
    // The margins sit inside the header widget, so its click area covers the card's whole top
    // band.
    m_cardHeader->layout()->setContentsMargins(kInset, kInset, kInset, kInset);
    m_cardHeader->setFocusRingRadius(kSessionsCornerRadius);
    outer->addWidget(m_cardHeader);
    outer->addWidget(m_body);

    // The bottom margin closes the card below the last section. Parts are 16 px apart, starting
    // with a divider under the header.
    QVBoxLayout *body = column(m_body, 0, 0, 0, kInset, 16);
    body->addWidget(makeDivider(kInset, SystemColors::separator(), m_body));

    // The running session.
    QVBoxLayout *current = column(m_currentSection);
    m_currentHeader->layout()->setContentsMargins(kInset, 0, kInset, 0);
    current->addWidget(m_currentHeader);
    column(m_currentBox, kInset, 8, kInset, 0)->addWidget(m_currentCard);
    current->addWidget(m_currentBox);
    body->addWidget(m_currentSection);

    // Today's finished sessions.
    QVBoxLayout *completed = column(m_completedSection);
    m_completedHeader->layout()->setContentsMargins(kInset, 0, kInset, 0);
    completed->addWidget(m_completedHeader);
    QVBoxLayout *listed = column(m_listBlock);
    listed->addWidget(m_list);
    completed->addWidget(m_listBlock);
    auto *viewAllRow = new QHBoxLayout(m_viewAll);
    viewAllRow->setContentsMargins(kInset, 4, kInset, 0);
    viewAllRow->setSpacing(8);
    viewAllRow->addWidget(m_viewAllText);
    viewAllRow->addWidget(new SymbolIcon(QStringLiteral("arrow.right"), 10, SystemColors::blue(), m_viewAll), 0,
                          Qt::AlignVCenter);
    viewAllRow->addStretch(1);
    m_viewAll->setFocusRingRadius(4);
    listed->addWidget(m_viewAll);
    body->addWidget(m_completedSection);

    // A box of its own, so its padding goes with it when hidden.
    m_empty->setAlignment(Qt::AlignCenter);
    auto *emptyBox = new QWidget(m_body);
    column(emptyBox, 0, 20, 0, 20)->addWidget(m_empty);
    body->addWidget(emptyBox);

    // Each fold fades and moves in from the top on a spring; it starts open.
    const auto fold = [this](QWidget *block) {
        // Each fold is opened at creation; follow() then sets it from its header's expanded state.
        auto *reveal = new FoldReveal(block, kFoldSpring, this);
        reveal->setFades(true);
        reveal->setOpen(true);
        return reveal;
    };
    m_bodyFold = fold(m_body);
    m_currentFold = fold(m_currentBox);
    m_listFold = fold(m_listBlock);

    const auto toggle = [this](FoldHeader *header) {
        // The header's expanded flag is flipped first, so follow() reads the new state when it
        // opens or closes the matching fold.
        connect(header, &QAbstractButton::clicked, this, [this, header] {
            header->setExpanded(!header->isExpanded());
            follow();
        });
    };
    toggle(m_cardHeader);
    toggle(m_currentHeader);
    toggle(m_completedHeader);
    connect(m_viewAll, &QAbstractButton::clicked, this, &TodaysSessionsCard::viewAllTapped);
    // Applies the initial state, no sessions and none running, so todaysSessionsBody decides from
    // the start which parts show.
    follow();
}

void TodaysSessionsCard::setSessions(const QList<FocusSession> &todaysSessions, bool isSessionActive)
{
    // The list is kept so follow() can run again later, e.g. after a header click, without the
    // caller.
    m_sessions = todaysSessions;
    m_isSessionActive = isSessionActive;
    follow();
}

void TodaysSessionsCard::follow()
{
    const qsizetype count = m_sessions.size();
    // Which of the three parts show depends only on whether a session runs and how many finished
    // sessions there are. The folds depend only on the headers.
    const TodaysSessionsBody shown = todaysSessionsBody(m_isSessionActive, count);
    m_bodyFold->setOpen(m_cardHeader->isExpanded());
    m_currentSection->setVisible(shown.currentSession);
    m_currentFold->setOpen(m_currentHeader->isExpanded());
    m_completedSection->setVisible(shown.completedSessions);
    m_empty->parentWidget()->setVisible(shown.emptyText);

    // The title carries the count and is set only when it differs, so an unchanged title is not
    // reset.
    const QString title = completedSessionsTitle(count);
    if (m_completedHeader->title() != title)
        m_completedHeader->setTitle(title);
    m_listFold->setOpen(m_completedHeader->isExpanded());
    // No view-all text hides the link. Its label and accessible name are rewritten only when a
    // present text differs.
    const std::optional<QString> viewAll = viewAllText(count);
    m_viewAll->setVisible(viewAll.has_value());
    if (viewAll && m_viewAllText->text() != *viewAll) {
        m_viewAllText->setText(*viewAll);
        m_viewAll->setAccessibleName(*viewAll);
    }

    // The five newest, made again only when they are other sessions.
    QList<QUuid> ids;
    // A newly finished session at the front shifts every id, so the cards are rebuilt. The same
    // leading ids in the same order keep the existing cards.
    for (qsizetype i = 0; i < count && i < kTodaysSessionCardLimit; ++i)
        ids << m_sessions[i].id;
    if (ids == m_shownIds)
        return;
    m_shownIds = ids;
    qDeleteAll(m_cards);
    m_cards.clear();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Each card shares m_expansion, which records the open card. As a QPointer it becomes null
        // if that object is destroyed.
        auto *card = new CollapsibleSessionCard(m_sessions[i], m_expansion, m_list);
        m_listLayout->addWidget(card);
        m_cards << card;
    }
}

void TodaysSessionsCard::paintEvent(QPaintEvent *)
{
    // Paints the card's rounded background in the control colour; the children draw over it.
    paintRoundedFill(this, kSessionsCornerRadius, SystemColors::controlBackground());
}

} // namespace tamlo

#include "moc_TodaysSessionsCard.cpp"
