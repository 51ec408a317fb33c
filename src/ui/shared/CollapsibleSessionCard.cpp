/*
 * Draws one focus session as a card: a header button shows its time, duration, category, level,
 * top app and place beside a chevron, and a details section with app usage, figures and quality
 * badges appears below only while expanded. Expansion lives in a shared SessionExpansion keyed by
 * session id: a header click toggles the id there, and its changed signal runs followExpansion,
 * which builds the details on first opening and drives their fold animation. Once a fold has fully
 * closed the details are deleted, so a closed card holds only its header. QualityBadge paints one
 * badge as a tinted pill.
 */
#include "ui/shared/CollapsibleSessionCard.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/shared/SessionExpansion.h"
#include "ui/shared/SessionWidgets.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

namespace {

// Shared by the card's outline and the header's focus ring, so the ring follows the card's
// corners.
constexpr double kCornerRadius = 8;
// Inset of the header's lines and of the details' body from the card's edges; the divider uses it
// too.
constexpr int kPadding = 12;
// Opening and closing.
constexpr Spring kSessionCardSpring{0.45, 0.88};

// The badge's inner gap left and right of its content; the Y value is the gap above and below.
constexpr double kBadgePaddingX = 6;
constexpr double kBadgePaddingY = 3;
// Point size of the badge's symbol; the box it is drawn in comes from symbolBoxSize.
constexpr double kBadgeSymbolSize = 9;
constexpr double kBadgeSpacing = 4;

// One font for measuring in sizeHint and drawing in paintEvent, so the painted label fits the
// hinted width.
QFont badgeFont()
{
    return systemFont(10, FontWeight::medium);
}

TextLabel *text(const QString &value, const QFont &font, const QColor &color, QWidget *parent)
{
    return new TextLabel(value, font, color, parent);
}

// The separator between header items, in secondary color at the size of its neighbours.
TextLabel *bullet(double size, QWidget *parent)
{
    return text(QStringLiteral("•"), systemFont(size), SystemColors::secondaryLabel(), parent);
}

} // namespace

// ---------------------------------------------------------------------------------

QualityBadge::QualityBadge(SessionBadgeType type, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
{
    // Fixed policy: the badge is exactly its sizeHint and is never stretched by its row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Screen readers announce the badge's label, described as a quality badge.
    setAccessibleName(badgeLabel(type));
    setAccessibleDescription(QStringLiteral("Quality badge"));
}

QSize QualityBadge::sizeHint() const
{
    const QFontMetricsF metrics(badgeFont());
    // Left padding, symbol box, gap, label advance, right padding; with a symbol box of 12 and a
    // 40-px label the width is 6 + 12 + 4 + 40 + 6 = 68.
    const double width = kBadgePaddingX + symbolBoxSize(kBadgeSymbolSize) + kBadgeSpacing +
                         metrics.horizontalAdvance(badgeLabel(m_type)) + kBadgePaddingX;
    // The taller of text and symbol plus 3 above and below; both sizes are rounded up so the
    // fractional measures are never cut off.
    const double height = kBadgePaddingY + std::max(metrics.height(), symbolBoxSize(kBadgeSymbolSize)) + kBadgePaddingY;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void QualityBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = badgeColor(m_type);
    QPainterPath shape;
    // Pill of radius 4 over the whole widget, filled with the badge color at 15% so the full-color
    // symbol and label stand out.
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, withOpacity(color, 0.15));
    const double box = symbolBoxSize(kBadgeSymbolSize);
    // The symbol sits at the left padding, centred vertically.
    paintSymbol(painter, QRectF(kBadgePaddingX, (height() - box) / 2, box, box), badgeSymbol(m_type), kBadgeSymbolSize,
                color);
    painter.setPen(color);
    painter.setFont(badgeFont());
    // The label starts after the symbol and the gap, left aligned, vertically centred, on one
    // line.
    painter.drawText(QRectF(kBadgePaddingX + box + kBadgeSpacing, 0, width(), height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, badgeLabel(m_type));
}

// ---------------------------------------------------------------------------------

CollapsibleSessionCard::CollapsibleSessionCard(const FocusSession &session, SessionExpansion *expansion,
                                               QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_card(sessionCardPresentation(session))
    , m_expansion(expansion)
    , m_header(new RowButton(this))
    , m_chevron(new SymbolIcon(QStringLiteral("chevron.down"), 12, SystemColors::secondaryLabel(), m_header))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);

    // The header reports the current state from the start; followExpansion keeps it in step
    // afterwards.
    setExpandedState(m_header, isExpanded());
    // Narrower than its lines ask, the header elides its application rather than
    // widening the list (a button would keep the width it asks for).
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_header->setFocusRingRadius(kCornerRadius);
    // Name and description come from the presentation, since the header's visible lines are
    // separate labels.
    m_header->setAccessibleName(m_card.spokenName());
    m_header->setAccessibleDescription(m_card.summaryText());
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    headerRow->setSpacing(12);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    // The text column takes all spare width (stretch 1); the chevron keeps its size, pinned to the
    // top.
    headerRow->addLayout(lines, 1);
    headerRow->addWidget(m_chevron, 0, Qt::AlignTop);

    // When, and how long on the wall clock.
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(text(m_card.timeRange, systemFont(13, FontWeight::semibold), SystemColors::label(), m_header));
    first->addWidget(bullet(13, m_header));
    first->addWidget(text(m_card.duration, systemFont(12, FontWeight::regular, FontDesign::monospaced),
                          SystemColors::secondaryLabel(), m_header));
    // The stretch keeps time and duration at the left.
    first->addStretch(1);
    lines->addLayout(first);

    // What kind of work, how deep, in which application.
    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    // The category is left out when the session has none; the bullet after it still appears.
    if (m_card.category) {
        second->addWidget(text(rawValue(*m_card.category), systemFont(12, FontWeight::medium),
                               toQColor(color(*m_card.category)), m_header));
    }
    second->addWidget(bullet(12, m_header));
    second->addWidget(text(m_card.levelName, systemFont(12, FontWeight::medium), m_card.levelColor, m_header));
    if (m_card.topApp) {
        second->addWidget(bullet(12, m_header));
        auto *app = text(*m_card.topApp, systemFont(12), SystemColors::secondaryLabel(), m_header);
        // Only the app name elides and takes the stretch, so a long name shortens before the level
        // and category do.
        app->setElided();
        second->addWidget(app, 1);
    } else {
        second->addStretch(1);
    }
    lines->addLayout(second);

    // Where.
    if (m_card.place) {
        // Place row only when the session has a place; its name elides like the app's.
        auto *third = new QHBoxLayout;
        third->setSpacing(4);
        third->addWidget(
            new SymbolIcon(QStringLiteral("mappin.circle.fill"), 11, SystemColors::secondaryLabel(), m_header), 0,
            Qt::AlignVCenter);
        auto *place = text(*m_card.place, systemFont(12), SystemColors::secondaryLabel(), m_header);
        place->setElided();
        third->addWidget(place, 1);
        lines->addLayout(third);
    }

    // The id is copied so the click handler does not refer back to the session.
    const QUuid id = session.id;
    connect(m_header, &QAbstractButton::clicked, this, [this, id] {
        // Without an expansion the header still takes clicks but nothing opens.
        if (m_expansion)
            m_expansion->toggle(id);
    });
    // Only cards with an expansion follow it; each change, for any session, re-reads this card's
    // state.
    if (expansion)
        connect(expansion, &SessionExpansion::changed, this, &CollapsibleSessionCard::followExpansion);
    // Brings chevron and details in line with the state at creation, so a card for an already
    // expanded session opens at once.
    followExpansion();
}

bool CollapsibleSessionCard::isExpanded() const
{
    // Without an expansion every card is closed.
    return m_expansion && m_expansion->isExpanded(m_session.id);
}

QList<QualityBadge *> CollapsibleSessionCard::badges() const
{
    // Badges exist only while the details do, so a closed card reports none.
    return m_details ? m_details->findChildren<QualityBadge *>() : QList<QualityBadge *>();
}

void CollapsibleSessionCard::followExpansion()
{
    const bool open = isExpanded();
    m_chevron->setSymbol(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    setExpandedState(m_header, open);
    // Details are built on first opening or after a finished close dropped them; reopening during
    // a closing fold reuses them and only reverses the fold.
    if (open && !m_details) {
        m_details = makeDetails();
        // Appended under the header in the card's column.
        layout()->addWidget(m_details);
        // The details fade and move in from under the header, and back.
        m_detailsFold = new FoldReveal(m_details, kSessionCardSpring, m_details);
        m_detailsFold->setFades(true);
        // When the fold reports closed, the details are discarded.
        connect(m_detailsFold, &FoldReveal::closed, this, &CollapsibleSessionCard::dropDetails);
    }
    // setOpen(false) starts the closing fold; setOpen(true) on fresh details starts the opening
    // one.
    if (m_detailsFold)
        m_detailsFold->setOpen(open);
}

void CollapsibleSessionCard::dropDetails()
{
    // Made only while open: they go once folded away (after the fold's own frame).
    m_details->deleteLater();
    // Both pointers are cleared so the next opening rebuilds details and fold.
    m_details = nullptr;
    m_detailsFold = nullptr;
}

QWidget *CollapsibleSessionCard::makeDetails()
{
    auto *details = new QWidget(this);
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Divider across the card's width between header and details.
    column->addWidget(makeDivider(kPadding, SystemColors::separator(), details));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(kPadding, 0, kPadding, kPadding);
    body->setSpacing(10);
    column->addLayout(body);

    const QFont mono = systemFont(11, FontWeight::medium, FontDesign::monospaced);
    // App usage row only when there are shares; they join into one elided line, e.g. "Editor 60% •
    // Browser 40%".
    if (!m_card.appUsage.isEmpty()) {
        auto *usage = new QVBoxLayout;
        usage->setSpacing(6);
        usage->addWidget(text(QStringLiteral("App Usage:"), systemFont(11, FontWeight::semibold),
                              SystemColors::secondaryLabel(), details));
        auto *shares = text(m_card.appUsage.join(QStringLiteral(" • ")), mono, SystemColors::label(), details);
        shares->setElided();
        usage->addWidget(shares);
        body->addLayout(usage);
    }

    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    // Each figure is a small symbol, its value in monospaced digits and a caption.
    const auto group = [&](const QString &symbol, const QColor &symbolColor, const QString &value,
                           const QColor &valueColor, const QString &caption) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(new SymbolIcon(symbol, 10, symbolColor, details), 0, Qt::AlignVCenter);
        row->addWidget(text(value, mono, valueColor, details));
        row->addWidget(text(caption, systemFont(11), SystemColors::secondaryLabel(), details));
        figures->addLayout(row);
    };
    // Deep work only when the presentation has a figure for it; efficiency is always shown, symbol
    // and value in its color.
    if (m_card.deepWork) {
        group(QStringLiteral("flame.fill"), SystemColors::orange(), *m_card.deepWork, SystemColors::label(),
              QStringLiteral("deep work"));
    }
    group(QStringLiteral("gauge.medium"), m_card.efficiencyColor, m_card.efficiency, m_card.efficiencyColor,
          QStringLiteral("efficiency"));
    figures->addStretch(1);
    body->addLayout(figures);

    // Badge row only when the session has badges, one QualityBadge each in a FlowRow spaced 6.
    if (!m_card.badges.empty()) {
        auto *badges = new FlowRow(6, details);
        for (SessionBadgeType type : m_card.badges)
            badges->addWidget(new QualityBadge(type, badges));
        body->addWidget(badges);
    }
    return details;
}

void CollapsibleSessionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel so the 1-px border lies on pixel centres and stays inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    // Control background at half opacity, then the border in the presentation's border color.
    painter.fillPath(shape, withOpacity(SystemColors::controlBackground(), 0.5));
    painter.setPen(QPen(m_card.border, 1));
    painter.drawPath(shape);
}

} // namespace tamlo

#include "moc_CollapsibleSessionCard.cpp"
