/*
 * Builds the Insights page as widgets and keeps them in step with InsightsWindowModel. The
 * constructor lays out a fixed skeleton once: header, score row, weekly grid, pattern column,
 * locked state, account note and footer. On insightsChanged the view rebuilds only the cards, sets
 * section visibility from the model's sections(), and then applies the model's expanded id. A
 * weekly card's click goes to the model's toggleInsight, and the model's expandedInsightChanged
 * comes back as setOpen on each card, so the view never opens a card on its own. Each
 * non-spontaneous show calls onAppear, which rereads the cache and starts that cycle again.
 */
#include "ui/mainwindow/insights/InsightsWindowView.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/shared/InsightCards.h"
#include "ui/shared/InsightsPageRules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

constexpr int kPadding = 24;
constexpr double kCardRadius = 12;
constexpr int kScoreCardWidthBesideText = 260;
// Opening and closing a weekly card.
constexpr Spring kExpansionSpring{0.3, 0.7};

// Installs a vertical layout on parent with the given spacing and margins, and returns it so the
// caller can fill it.
QVBoxLayout *column(QWidget *parent, int spacing, const QMargins &margins = {})
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// The outline of a card, drawn inside its rectangle.
void paintCard(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &outline, double lineWidth,
               double radius = kCardRadius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the pen width keeps the stroke inside rect. For example, a 1.5 line is
    // inset 0.75 on each side, so it is not clipped at the widget's edge.
    const double inset = lineWidth / 2;
    const QRectF shape = rect.adjusted(inset, inset, -inset, -inset);
    // A width of 0 turns the pen off, since a QPen of width 0 would still draw a one-pixel
    // cosmetic line.
    painter.setPen(lineWidth > 0 ? QPen(outline, lineWidth) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, radius, radius);
}

// A widget that paints a rounded card behind its children.
class CardFrame : public QWidget
{
public:
    // Holds only the look. Callers install a layout on the frame for its children, and the colours
    // and radius stay fixed for its lifetime.
    CardFrame(QColor fill, QColor outline, double lineWidth, double radius, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_outline(outline)
        , m_lineWidth(lineWidth)
        , m_radius(radius)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintCard(painter, QRectF(rect()), m_fill, m_outline, m_lineWidth, m_radius);
    }

private:
    QColor m_fill;
    QColor m_outline;
    double m_lineWidth;
    double m_radius;
};

// A symbol in a 16-point square that sits 2 below the top of its row.
QWidget *rowMark(const QString &symbol, double size, const QColor &color, QWidget *parent, int frame = 16)
{
    auto *holder = new QWidget(parent);
    // The 2-point top margin and the trailing stretch keep the icon at the top of its holder,
    // however tall the row grows.
    auto *box = column(holder, 0, QMargins(0, 2, 0, 0));
    auto *icon = new SymbolIcon(symbol, size, color, holder);
    // frame sets the square's side (16 by default, 12 in detail boxes) independently of the
    // symbol's drawn size.
    icon->setFixedSize(frame, frame);
    box->addWidget(icon);
    box->addStretch(1);
    return holder;
}

// The how and action boxes of an open weekly card.
QWidget *detailBox(const QString &symbol, const QColor &symbolColor, const QString &text, const QFont &font,
                   const QColor &textColor, const QColor &fill, QWidget *parent)
{
    // A transparent outline with zero width leaves only the fill, with a radius of 4.
    auto *box = new CardFrame(fill, Qt::transparent, 0, 4, parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(rowMark(symbol, 10, symbolColor, box, 12), 0, Qt::AlignTop);
    // The text takes all the spare width of the row.
    row->addWidget(new InsightTextView(text, font, textColor, 2, box), 1);
    return box;
}

QWidget *makeHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *box = column(header, 4);
    box->addWidget(
        new TextLabel(QStringLiteral("Insights"), systemFont(24, FontWeight::semibold), Theme::textPrimary(), header));
    box->addWidget(new TextLabel(QStringLiteral("AI-powered patterns from your focus sessions"), systemFont(14),
                                 Theme::textSecondary(), header));
    return header;
}

QWidget *makeLookingAheadCard(const QString &text, QWidget *parent)
{
    // The outline is the accent at 15 % opacity, 1.5 wide.
    auto *card = new CardFrame(Theme::surface(), withOpacity(Theme::accent(), 0.15), 1.5, kCardRadius, parent);
    card->setAccessibleName(QStringLiteral("Looking ahead"));
    auto *box = column(card, 8, QMargins(20, 20, 20, 20));
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolIcon(QStringLiteral("sparkles"), 12, Theme::accent(), card), 0, Qt::AlignVCenter);
    title->addWidget(new TextLabel(QStringLiteral("LOOKING AHEAD"), tracked(systemFont(11, FontWeight::bold), 1.2),
                                   Theme::textSecondary(), card),
                     0, Qt::AlignVCenter);
    title->addStretch(1);
    box->addLayout(title);
    box->addSpacing(4);
    auto *paragraphs = new QVBoxLayout;
    paragraphs->setSpacing(12);
    // Each blank-line paragraph gets one row. An empty or whitespace-only text yields no rows, so
    // the card shows its title alone.
    const QStringList pieces = insightParagraphs(text);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Symbol and colour cycle by paragraph index, so the fifth paragraph repeats the first
        // paragraph's mark.
        row->addWidget(rowMark(lookingAheadSymbol(i), 10, lookingAheadColor(i), card), 0, Qt::AlignTop);
        // The first paragraph is set larger and in the primary colour as a lead, and the rest in
        // smaller secondary text.
        auto *paragraph =
            i == 0 ? new InsightTextView(pieces[i], systemFont(14, FontWeight::semibold), Theme::textPrimary(), 3, card)
                   : new InsightTextView(pieces[i], systemFont(12), Theme::textSecondary(), 3, card);
        row->addWidget(paragraph, 1);
        paragraphs->addLayout(row);
    }
    box->addLayout(paragraphs);
    // The stretch takes any height beyond the content, keeping the paragraphs at the top.
    box->addStretch(1);
    return card;
}

QWidget *makePatternCard(const QString &text, const QColor &accent, QWidget *parent)
{
    auto *card = new CardFrame(Theme::surface(), Theme::borderSubtle(), 1, kCardRadius, parent);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    // Every pattern card uses the eye symbol; only the accent varies with position.
    row->addWidget(new InsightBadge(accent, QStringLiteral("eye.fill"), 0, 28, 11, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QStringList pieces = insightParagraphs(text);
    // Nothing but white space: the text as it is stands as the headline.
    if (pieces.isEmpty())
        pieces << text;
    texts->addWidget(
        new InsightTextView(pieces.first(), systemFont(14, FontWeight::semibold), Theme::textPrimary(), 0, card));
    // Pieces after the first are set as smaller secondary text below the headline.
    for (qsizetype i = 1; i < pieces.size(); ++i)
        texts->addWidget(new InsightTextView(pieces[i], systemFont(12), Theme::textSecondary(), 2, card));
    row->addLayout(texts, 1);
    return card;
}

// The locked state's emblem: a disc lit from its centre with the sparkles on it.
class LockedEmblem final : public QWidget
{
public:
    explicit LockedEmblem(QWidget *parent)
        : QWidget(parent)
    {
        // The widget is 80 square, so the gradient radius of 40 reaches exactly the disc's edge.
        setFixedSize(80, 80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(rect());
        QRadialGradient light(disc.center(), 40);
        // The centre is a faint accent, fading to the raised surface colour at the rim.
        light.setColorAt(0, withOpacity(Theme::accent(), 0.08));
        light.setColorAt(1, Theme::surfaceRaised());
        painter.setPen(Qt::NoPen);
        painter.setBrush(light);
        painter.drawEllipse(disc);
        paintSymbol(painter, disc, QStringLiteral("sparkles"), 32, withOpacity(Theme::accent(), 0.6));
    }
};

QWidget *makeLockedState(QWidget *parent)
{
    auto *locked = new QWidget(parent);
    // The 80 above and below keeps the locked state well apart from the score row and from the
    // footer.
    auto *box = column(locked, 16, QMargins(0, 80, 0, 80));
    box->addWidget(new LockedEmblem(locked), 0, Qt::AlignHCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(new TextLabel(QStringLiteral("Unlock Your Patterns"), systemFont(20, FontWeight::semibold),
                                   Theme::textPrimary(), locked),
                     0, Qt::AlignHCenter);
    auto *explanation =
        new TextLabel(QStringLiteral("Complete 3+ focus sessions to unlock\nAI-powered insights about your workflow."),
                      systemFont(14), Theme::textSecondary(), locked);
    explanation->setWrappedCentered();
    texts->addWidget(explanation);
    box->addLayout(texts);
    return locked;
}

} // namespace

// ---------------------------------------------------------------------------------
// ScoreRing

ScoreRing::ScoreRing(QWidget *parent)
    : QWidget(parent)
{
    // The ring is a fixed 64 square; paintEvent insets the circle by 2 so the 4-wide pen stays
    // inside.
    setFixedSize(64, 64);
    // Starting from a default score sets the accessible name and the centre text before any real
    // score arrives.
    setScore({});
}

void ScoreRing::setScore(const FocusScoreData &score)
{
    m_score = score;
    // Screen readers hear the same number the ring shows.
    setAccessibleName(QStringLiteral("Focus score, ") + scoreRingText(score));
    update();
}

void ScoreRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor band = scoreRingColor(m_score);
    // An inset of 2 is half of the 4-wide pen, so the stroke fits within the 64 square.
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Theme::borderSubtle(), 4, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    const double fraction = scoreRingFraction(m_score.overallScore);
    // A score of 0 or below leaves only the grey track, with no coloured arc.
    if (fraction > 0) {
        // Qt arc angles are in sixteenths of a degree and run counter-clockwise when positive.
        // 90·16 is twelve o'clock, and the negative span runs the other way; for example, a score
        // of 75 spans -4320.
        painter.setPen(QPen(band, 4, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise.
        painter.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }
    // The number is drawn in the band colour even for a zero score.
    painter.setPen(band);
    painter.setFont(systemFont(22, FontWeight::semibold));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, scoreRingText(m_score));
}

// ---------------------------------------------------------------------------------
// InsightsScoreCard

InsightsScoreCard::InsightsScoreCard(QWidget *parent)
    : QWidget(parent)
    , m_ring(new ScoreRing(this))
    , m_band(new TextLabel(QString(), systemFont(14, FontWeight::semibold), Theme::textPrimary(), this))
    , m_hours(new TextLabel(QString(), systemFont(11), Theme::textSecondary(), this))
{
    // The card paints its own frame in paintEvent; this column only places the ring and the texts.
    auto *box = column(this, 12, QMargins(20, 20, 20, 20));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        new TextLabel(QStringLiteral("Focus Score"), systemFont(11, FontWeight::medium), Theme::textMuted(), this));
    texts->addWidget(m_band);
    auto *hours = new QHBoxLayout;
    hours->setSpacing(4);
    hours->addWidget(new SymbolIcon(QStringLiteral("clock"), 10, Theme::textSecondary(), this), 0, Qt::AlignVCenter);
    hours->addWidget(m_hours, 0, Qt::AlignVCenter);
    hours->addStretch(1);
    texts->addLayout(hours);
    row->addLayout(texts, 1);
    box->addLayout(row);
    // The card shows the default score until the view passes a real one.
    setScore({});
}

void InsightsScoreCard::setScore(const FocusScoreData &score)
{
    m_score = score;
    m_ring->setScore(score);
    // The band text and the hours line derive from the same score the ring shows, so all three
    // change together.
    m_band->setText(scoreLabel(score.overallScore));
    m_hours->setText(scoreHoursText(score.hoursTracked));
    update();
}

// Reads back what setScore last put in the label.
QString InsightsScoreCard::bandText() const
{
    return m_band->text();
}

QString InsightsScoreCard::hoursText() const
{
    return m_hours->text();
}

void InsightsScoreCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The outline is tinted with the band colour at 20 %. It follows each setScore, since that
    // call repaints.
    paintCard(painter, QRectF(rect()), Theme::surface(), withOpacity(scoreRingColor(m_score), 0.2), 1.5);
}

// ---------------------------------------------------------------------------------
// WeeklyInsightCard

WeeklyInsightCard::WeeklyInsightCard(const StructuredInsight &insight, const QColor &accent, QWidget *parent)
    : ExpandableButton(parent)
    , m_id(insight.id)
    , m_accent(accent)
    , m_chevron(new SymbolIcon(QStringLiteral("chevron.down"), 10, Theme::textMuted(), this))
    , m_what(new InsightTextView(insight.what, systemFont(12), Theme::textSecondary(), 2, this))
    , m_height(new SpringValue(0, this))
{
    // As wide as its column, as tall as its texts at that width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Screen readers name the card by its headline.
    setAccessibleName(insight.headline);

    // 3 of accent bar, then the content's own 12.
    auto *box = column(this, 8, QMargins(15, 16, 16, 16));
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // The badge symbol comes from the insight's words, while its accent is the one passed in for
    // its grid position.
    header->addWidget(new InsightBadge(m_accent, patternIcon(insight), 0, 24, 10, this), 0, Qt::AlignVCenter);
    auto *headline =
        new InsightTextView(insight.headline, systemFont(14, FontWeight::semibold), Theme::textPrimary(), 0, this);
    // The headline keeps its two-line limit whether the card is open or closed; only the what text
    // changes its limit in showContent.
    headline->setMaximumLines(2);
    header->addWidget(headline, 1, Qt::AlignVCenter);
    header->addWidget(m_chevron, 0, Qt::AlignVCenter);
    box->addLayout(header);
    box->addWidget(m_what);
    // The how and action boxes exist only for non-empty texts, so m_how or m_action may stay null;
    // showContent skips a null one.
    if (!insight.how.isEmpty()) {
        m_how = detailBox(QStringLiteral("chart.bar.fill"), Theme::teal(), insight.how, systemFont(11),
                          Theme::textSecondary(), Theme::surfaceRaised(), this);
        box->addWidget(m_how);
    }
    if (!insight.action.isEmpty()) {
        m_action = detailBox(QStringLiteral("lightbulb.fill"), Theme::amber(), insight.action,
                             systemFont(11, FontWeight::medium), Theme::textPrimary(),
                             withOpacity(Theme::amber(), 0.06), this);
        box->addWidget(m_action);
    }
    // The whole card takes the press.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every step of the spring reaches followHeight, which pins the height while the spring moves
    // and releases it once it settles.
    connect(m_height, &SpringValue::valueChanged, this, &WeeklyInsightCard::followHeight);
    // Cards start closed: the what text is limited to two lines and the detail boxes are hidden.
    showContent(false);
}

void WeeklyInsightCard::setOpen(bool open)
{
    // Compared before setExpanded. A call with the state the card already has still refreshes the
    // chevron and the content, but starts no animation.
    const bool changes = open != isExpanded();
    // The height is read before the content changes, to serve as the animation's start.
    const int from = height();
    setExpanded(open);
    m_chevron->setSymbol(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    showContent(open);
    update();
    if (!changes)
        return;
    // A card not yet laid out (height 0), or one whose spring reports it cannot move, gets
    // finish() instead of an animation.
    if (from <= 0 || !m_height->canMove()) {
        m_height->finish();
        return;
    }
    // The target is measured after showContent, so it is the height of the opened or closed texts
    // at the current width.
    const int to = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    // No animation runs when the new content is no taller or shorter than before.
    if (to <= 0 || to == from)
        return;
    // A closing card keeps its open texts until it has closed.
    if (!open)
        showContent(true);
    // The spring starts at the old height. For example, a card closing from 180 to 96 counts down
    // from 180.
    m_height->setValue(from);
    // Marks that this card is animating, so followHeight restores free sizing when the spring
    // settles.
    m_resizing = true;
    m_height->animateTo(to, kExpansionSpring);
    // It starts where it was, not at the height of its new content.
    if (m_height->isMoving())
        setFixedHeight(from);
}

bool WeeklyInsightCard::isResizing() const
{
    // Follows the spring itself, not m_resizing, so it turns false as soon as the spring stops
    // moving.
    return m_height->isMoving();
}

void WeeklyInsightCard::showContent(bool open)
{
    m_what->setMaximumLines(open ? 0 : 2);
    for (QWidget *box : {m_how, m_action}) {
        if (box)
            box->setVisible(open);
    }
    // updateGeometry lets the grid ask again for the card's height after the texts or boxes
    // change.
    updateGeometry();
}

void WeeklyInsightCard::followHeight(double height)
{
    // While the spring moves, the height is pinned to its rounded value, never below 0.
    if (m_height->isMoving()) {
        setFixedHeight(std::max(0, int(std::lround(height))));
        return;
    }
    // With no resize started by setOpen, there is nothing to release.
    if (!m_resizing)
        return;
    // Settled: the card takes the height its content asks for again.
    m_resizing = false;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The content is reset to the card's real state. This removes the open texts a closing card
    // kept during its animation.
    showContent(isExpanded());
}

void WeeklyInsightCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF frame(rect());
    // An open card's outline turns to its accent at 20 %; a closed card keeps the subtle border.
    paintCard(painter, frame, Theme::surface(), isExpanded() ? withOpacity(m_accent, 0.2) : Theme::borderSubtle(), 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_accent);
    // The 3-wide accent bar runs down the left edge with 8 left free at the top and bottom. On a
    // card under 16 tall it has no height.
    painter.drawRoundedRect(QRectF(0, 8, 3, std::max(frame.height() - 16, 0.0)), 2, 2);
    if (showsFocusRing())
        paintFocusRing(painter, frame, kCardRadius);
}

// ---------------------------------------------------------------------------------
// InsightsWindowView

InsightsWindowView::InsightsWindowView(InsightsWindowModel *model, QWidget *parent)
    : ScrollPage(kPadding, 24, parent)
    , m_model(model)
    , m_content(content())
{
    // The view takes the model as its child, so the model is deleted with the page.
    model->setParent(this);
    setObjectName(QStringLiteral("InsightsWindowView"));
    setAccessibleName(QStringLiteral("Insights"));

    QVBoxLayout *page = contentColumn();
    page->addWidget(makeHeader(m_content));

    // The score row holds the score card at index 0 and, after it, either the looking-ahead card
    // or a stretch. rebuildLookingAhead relies on that order.
    m_scoreRow = new QHBoxLayout;
    m_scoreRow->setSpacing(12);
    m_scoreCard = new InsightsScoreCard(m_content);
    m_scoreRow->addWidget(m_scoreCard, 0, Qt::AlignTop);
    page->addLayout(m_scoreRow);

    m_weeklySection = new QWidget(m_content);
    auto *weekly = column(m_weeklySection, 12);
    weekly->addWidget(new SectionHeader(QStringLiteral("Weekly Insights"), QStringLiteral("chart.line.uptrend.xyaxis"),
                                        nullptr, m_weeklySection));
    // Two columns with equal stretch and a small minimum. Weekly cards share the width evenly
    // rather than sizing the columns by their text.
    m_weeklyGrid = new QGridLayout;
    m_weeklyGrid->setHorizontalSpacing(12);
    m_weeklyGrid->setVerticalSpacing(12);
    m_weeklyGrid->setColumnStretch(0, 1);
    m_weeklyGrid->setColumnStretch(1, 1);
    m_weeklyGrid->setColumnMinimumWidth(0, 10);
    m_weeklyGrid->setColumnMinimumWidth(1, 10);
    weekly->addLayout(m_weeklyGrid);
    page->addWidget(m_weeklySection);

    m_patternsSection = new QWidget(m_content);
    auto *patterns = column(m_patternsSection, 12);
    patterns->addWidget(
        new SectionHeader(QStringLiteral("Observed Patterns"), QStringLiteral("eye"), nullptr, m_patternsSection));
    m_patternsColumn = new QVBoxLayout;
    m_patternsColumn->setSpacing(8);
    patterns->addLayout(m_patternsColumn);
    page->addWidget(m_patternsSection);

    // The locked state, account note and footer are built once; followInsights only shows or hides
    // them.
    m_locked = makeLockedState(m_content);
    page->addWidget(m_locked);
    m_accountServiceNote = makeInsightNote(QString::fromLatin1(kAIInsightsNeedAccountService), systemFont(14),
                                           Theme::textSecondary(), QMargins(0, 40, 0, 40), m_content);
    page->addWidget(m_accountServiceNote);
    m_footer = makeInsightNote(QStringLiteral("Updates weekly"), systemFont(11), Theme::textMuted(),
                               QMargins(0, 8, 0, 0), m_content);
    page->addWidget(m_footer);
    page->addStretch(1);
    setWidget(m_content);

    connect(model, &InsightsWindowModel::insightsChanged, this, &InsightsWindowView::followInsights);
    connect(model, &InsightsWindowModel::expandedInsightChanged, this, &InsightsWindowView::followExpansion);
    // A score change skips the card rebuild and refreshes only the score card.
    connect(model, &InsightsWindowModel::scoreChanged, this,
            [this] { m_scoreCard->setScore(m_model->currentScore()); });
    // The page takes the model's current state before any show, so it is consistent even before
    // onAppear has run.
    m_scoreCard->setScore(model->currentScore());
    followInsights();
}

void InsightsWindowView::showEvent(QShowEvent *event)
{
    ScrollPage::showEvent(event);
    // A window brought back from the task bar shows its page again; only a page that
    // comes on screen reads again.
    if (!event->spontaneous())
        m_model->onAppear();
}

void InsightsWindowView::followInsights()
{
    // The sections are computed once, and they drive both the looking-ahead rebuild and every
    // visibility below.
    const InsightsWindowSections sections = m_model->sections();
    rebuildLookingAhead(sections);
    rebuildWeekly();
    rebuildPatterns();
    m_weeklySection->setVisible(sections.weekly);
    m_patternsSection->setVisible(sections.observedPatterns);
    m_locked->setVisible(sections.locked);
    m_accountServiceNote->setVisible(sections.accountServiceNote);
    m_footer->setVisible(sections.footer);
    // New cards are built closed; this then opens the one the model names, if a card with that id
    // exists.
    followExpansion();
}

void InsightsWindowView::followExpansion()
{
    const std::optional<QUuid> &expanded = m_model->expandedInsightId();
    // A card opens only when its id equals the model's; an empty id closes every card.
    for (WeeklyInsightCard *card : std::as_const(m_weeklyCards))
        card->setOpen(expanded == card->insightId());
}

void InsightsWindowView::rebuildLookingAhead(const InsightsWindowSections &sections)
{
    // The row keeps the score card; what follows it is made again.
    while (m_scoreRow->count() > 1) {
        // takeAt(1) removes whatever follows the score card, whether a card or a stretch. A
        // stretch item has no widget, so its delete item->widget() deletes a null pointer, which
        // does nothing.
        QLayoutItem *item = m_scoreRow->takeAt(1);
        delete item->widget();
        delete item;
    }
    if (sections.lookingAhead) {
        // Beside the looking-ahead card, the score card is fixed at 260 wide. Otherwise its width
        // limits are reset so the stretch can keep it at its natural width on the left.
        m_scoreCard->setFixedWidth(kScoreCardWidthBesideText);
        m_lookingAhead = makeLookingAheadCard(m_model->lookingAhead().value_or(QString()), m_content);
        m_scoreRow->addWidget(m_lookingAhead, 1, Qt::AlignTop);
    } else {
        m_scoreCard->setMinimumWidth(0);
        m_scoreCard->setMaximumWidth(QWIDGETSIZE_MAX);
        m_scoreRow->addStretch(1);
    }
}

void InsightsWindowView::rebuildWeekly()
{
    // Deleting a card also removes it from the grid, along with its click connection to this view.
    for (WeeklyInsightCard *card : std::as_const(m_weeklyCards))
        delete card;
    m_weeklyCards.clear();
    const QList<StructuredInsight> &insights = m_model->weeklyInsights();
    for (qsizetype i = 0; i < insights.size(); ++i) {
        auto *card = new WeeklyInsightCard(insights[i], insightAccent(i), m_weeklySection);
        // The card passes its expanded state as it is at the click; the model closes an open card
        // and opens a closed one.
        connect(card, &QAbstractButton::clicked, this,
                [this, card] { m_model->toggleInsight(card->insightId(), card->isExpanded()); });
        // Cards are placed two per row; for example, insight 3 goes to row 1, column 1.
        m_weeklyGrid->addWidget(card, int(i / 2), int(i % 2), Qt::AlignVCenter);
        m_weeklyCards.append(card);
    }
}

void InsightsWindowView::rebuildPatterns()
{
    // Deleting each widget also takes it out of the column; the list of pointers is cleared
    // afterwards.
    qDeleteAll(m_patternCards);
    m_patternCards.clear();
    const QStringList &patterns = m_model->observedPatterns();
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        // Accents follow position alone, so pattern 0 and weekly card 0 share the first accent.
        QWidget *card = makePatternCard(patterns[i], insightAccent(i), m_patternsSection);
        m_patternsColumn->addWidget(card);
        m_patternCards.append(card);
    }
}

} // namespace tamlo

#include "moc_InsightsWindowView.cpp"
