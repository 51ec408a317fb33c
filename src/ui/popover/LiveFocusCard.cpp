/*
 * Builds the popover's live focus card and the pill that shows the place row. The card stacks the
 * place row and its help panel, the flame, and the level and hint texts. On each resize it
 * positions the score view by hand over the top-right corner. Its setters pass state on to the
 * child widgets and to a LiveSessionStop's facts. Each setter reads the current facts, changes
 * only its own fields and writes them back, so fields set by the other setters are kept. The pill
 * elides its text to a width the card derives from the room left beside the score.
 */
#include "ui/popover/LiveFocusCard.h"

#include "engine/FocusScore.h"
#include "ui/components/FocusRing.h"
#include "ui/components/Painting.h"
#include "ui/components/StatusStop.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/popover/FlameVisualization.h"
#include "ui/popover/FocusScoreView.h"
#include "ui/shared/CompactFocusScore.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

namespace {

// The padding around the pill's text: sizeHint adds it on both sides, and placeScore takes it off
// the room to get the text width.
constexpr double kPillPaddingX = 10;
constexpr double kPillPaddingY = 6;
constexpr double kPillRadius = 8;

// The same font is set on the pill and used for measuring, so the elided text and the size hint
// agree.
QFont pillFont()
{
    return systemFont(12, FontWeight::medium);
}

} // namespace

// ---------------------------------------------------------------------------------

PlacePill::PlacePill(QWidget *parent)
    : PlainButton(parent)
{
    // With a fixed size policy, the pill is exactly as wide as its sizeHint, which follows the
    // elided text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(pillFont());
    // Starts from the not-determined presentation, so m_row, the text and the enabled state are
    // set before the first paint.
    setPresentation(placeItem(LocationAuthorizationStatus::notDetermined, std::nullopt, false));
}

void PlacePill::setPresentation(const PlaceRowPresentation &row)
{
    // Compared before m_row is overwritten. Only a text change can change the size hint, so other
    // changes just repaint.
    const bool sizeChanged = row.text != m_row.text;
    m_row = row;
    const bool pressable = row.item == PlaceItem::permissionButton;
    // Only the permission button takes clicks and the keyboard.
    setEnabled(pressable);
    setFocusPolicy(pressable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setText(shownText());
    // The accessible name gets the full text, while the button's shown text may be elided.
    setAccessibleNameIfChanged(this, row.text);
    if (sizeChanged)
        updateGeometry();
    update();
}

// Called by the card on each resize. An unchanged width returns early, which avoids an extra
// relayout.
void PlacePill::setMaximumTextWidth(int width)
{
    if (width == m_maximumTextWidth)
        return;
    m_maximumTextWidth = width;
    setText(shownText());
    updateGeometry();
}

QString PlacePill::shownText() const
{
    // A negative width from a narrow card is clamped to 0 before eliding.
    return QFontMetricsF(font()).elidedText(m_row.text, Qt::ElideRight, std::max(0, m_maximumTextWidth));
}

QSize PlacePill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The width is the shown, elided text plus padding on both sides, so 80-wide text gives 100.
    // Both sizes round up to whole pixels.
    return {int(std::ceil(metrics.horizontalAdvance(shownText()) + 2 * kPillPaddingX)),
            int(std::ceil(metrics.height() + 2 * kPillPaddingY))};
}

void PlacePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kPillRadius, kPillRadius);
    // accentPill picks a fill of the accent at 15% opacity; otherwise the pill uses the raised
    // surface colour.
    painter.fillPath(shape, m_row.accentPill ? withOpacity(Theme::accent(), 0.15) : Theme::surfaceRaised());
    // Only a named place is drawn in the primary text colour; every other item uses the secondary
    // one.
    painter.setPen(m_row.item == PlaceItem::namedPlace ? Theme::textPrimary() : Theme::textSecondary());
    painter.setFont(font());
    // The text is drawn inside the horizontal padding, centred vertically on one line; text() is
    // already the elided string.
    painter.drawText(QRectF(rect()).adjusted(kPillPaddingX, 0, -kPillPaddingX, 0),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    // The focus ring follows the pill's rounded shape at the same radius.
    if (showsFocusRing())
        paintFocusRing(painter, QRectF(rect()), kPillRadius);
}

// ---------------------------------------------------------------------------------

QString LiveFocusCard::locationHelpText()
{
    return QStringLiteral("Location is turned off for Tamlo. Turn on location services in your desktop's "
                          "privacy settings and allow Tamlo to use them, then open this menu again.");
}

LiveFocusCard::LiveFocusCard(FocusScoreService *scoreService, QWidget *parent)
    : QWidget(parent)
    , m_placeSymbol(new SymbolIcon(QStringLiteral("location"), 12, Theme::textSecondary(), this))
    , m_pill(new PlacePill(this))
    , m_help(new QWidget(this))
    , m_flame(new FlameVisualization(FocusLevel::idle, this))
    , m_level(new TextLabel(QString(), systemFont(14, FontWeight::medium), Theme::textPrimary(), this))
    , m_plateau(new TextLabel(plateauHintText(), systemFont(11), Theme::textSecondary(), this))
    , m_score(new FocusScoreView(scoreService, this))
    , m_scoreService(scoreService)
    , m_speech(new LiveSessionStop(this))
{
    auto *column = new QVBoxLayout(this);
    // The score rises 8 above the place row: the card keeps that room at its top.
    column->setContentsMargins(0, kScoreRise, 0, 0);
    column->setSpacing(16);

    auto *placeRow = new QHBoxLayout;
    placeRow->setSpacing(8);
    placeRow->addWidget(m_placeSymbol, 0, Qt::AlignVCenter);
    placeRow->addWidget(m_pill, 0, Qt::AlignVCenter);
    placeRow->addStretch(1);
    auto *top = new QVBoxLayout;
    top->setSpacing(8);
    top->addLayout(placeRow);
    top->addWidget(m_help);
    column->addLayout(top);

    // The explanation of how to allow location, when no settings can be opened.
    auto *helpColumn = new QVBoxLayout(m_help);
    helpColumn->setContentsMargins(10, 8, 10, 8);
    helpColumn->setSpacing(6);
    auto *helpText = new TextLabel(locationHelpText(), systemFont(11), Theme::textSecondary(), m_help);
    helpText->setWordWrap(true);
    helpColumn->addWidget(helpText);
    auto *gotIt = new QPushButton(QStringLiteral("Got it"), m_help);
    gotIt->setFont(systemFont(11, FontWeight::medium));
    gotIt->setCursor(Qt::PointingHandCursor);
    helpColumn->addWidget(gotIt, 0, Qt::AlignRight);
    m_help->setAutoFillBackground(true);
    QPalette helpPalette = m_help->palette();
    helpPalette.setColor(QPalette::Window, Theme::surfaceRaised());
    m_help->setPalette(helpPalette);
    m_help->setAccessibleName(QStringLiteral("How to allow location"));
    // Hidden until setLocationHelpShown(true). "Got it" only emits locationHelpDismissed and does
    // not hide the panel itself.
    m_help->hide();
    connect(gotIt, &QPushButton::clicked, this, &LiveFocusCard::locationHelpDismissed);

    // The flame keeps a fixed height and takes the card's full width.
    m_flame->setFixedHeight(FlameVisualization::kCardHeight);
    m_flame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_flame);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(m_level, 0, Qt::AlignHCenter);
    m_plateau->setWrappedCentered();
    auto *plateauBox = new QVBoxLayout;
    plateauBox->setContentsMargins(0, 2, 0, 0);
    plateauBox->addWidget(m_plateau);
    texts->addLayout(plateauBox);
    auto *reassurance = new TextLabel(reassuranceText(), systemFont(11), Theme::textSecondary(), this);
    reassurance->setWrappedCentered();
    auto *reassuranceBox = new QVBoxLayout;
    reassuranceBox->setContentsMargins(0, 4, 0, 0);
    reassuranceBox->addWidget(reassurance);
    texts->addLayout(reassuranceBox);
    column->addLayout(texts);

    // Over the first layer, in the top-right corner, 4 in from the trailing edge.
    m_score->raise();
    connect(m_pill, &QAbstractButton::clicked, this, &LiveFocusCard::placeButtonPressed);
    // Without a score service nothing is connected, and followScore leaves the facts with no
    // loading and no yesterday score.
    if (scoreService) {
        connect(scoreService, &FocusScoreService::currentScoreChanged, this, &LiveFocusCard::followScore);
        connect(scoreService, &FocusScoreService::isLoadingChanged, this, &LiveFocusCard::followScore);
    }
    // Runs once here so the facts hold the score state before any signal arrives; setFocusState
    // then gives the flame, level text and hint their idle start.
    followScore();
    setFocusState(FocusLevel::idle, false);
}

// Sets the flame, the level text and the hint's visibility, and writes only the level field of the
// speech facts.
void LiveFocusCard::setFocusState(FocusLevel level, bool plateau)
{
    m_flame->setLevel(level);
    setAccessibleTexts(m_flame, QStringLiteral("Focus level"), displayName(level));
    m_level->setText(displayName(level));
    m_plateau->setVisible(plateau);
    LiveSessionFacts facts = m_speech->facts();
    facts.level = level;
    m_speech->setFacts(facts);
}

// Copies only the four session fields, so the level and score fields set by the other setters
// survive; any other fields of session are ignored.
void LiveFocusCard::setSession(const LiveSessionFacts &session)
{
    LiveSessionFacts facts = m_speech->facts();
    facts.active = session.active;
    facts.paused = session.paused;
    facts.sessionSeconds = session.sessionSeconds;
    facts.timeToNextLevel = session.timeToNextLevel;
    m_speech->setFacts(facts);
}

const LiveSessionFacts &LiveFocusCard::facts() const
{
    return m_speech->facts();
}

void LiveFocusCard::followScore()
{
    LiveSessionFacts facts = m_speech->facts();
    // Both score fields are refreshed on either signal: yesterdayScoreShown gets the loading flag
    // along with the current score.
    facts.scoreLoading = m_scoreService && m_scoreService->isLoading();
    facts.yesterdayScore =
        m_scoreService ? yesterdayScoreShown(m_scoreService->currentScore(), facts.scoreLoading) : std::nullopt;
    m_speech->setFacts(facts);
}

void LiveFocusCard::setPlaceRow(const PlaceRowPresentation &row)
{
    // The symbol and its colour follow the row's flags, while the pill receives the whole row.
    m_placeSymbol->setSymbol(row.filledSymbol ? QStringLiteral("location.fill") : QStringLiteral("location"));
    m_placeSymbol->setColor(row.accentSymbol ? Theme::accent() : Theme::textSecondary());
    m_pill->setPresentation(row);
}

void LiveFocusCard::setLocationHelpShown(bool shown)
{
    m_help->setVisible(shown);
}

void LiveFocusCard::resizeEvent(QResizeEvent *event)
{
    // The base handling runs first, then the score is placed for the new width.
    QWidget::resizeEvent(event);
    placeScore();
}

void LiveFocusCard::placeScore()
{
    const QSize side = m_score->sizeHint();
    // The score sits at its size hint, 4 in from the trailing edge and at the top, in the room the
    // kScoreRise top margin leaves.
    m_score->setGeometry(width() - 4 - side.width(), 0, side.width(), side.height());
    // The pill stays clear of the score in the corner.
    const int room = width() - side.width() - 4 - m_placeSymbol->sizeHint().width() - 8 - 8;
    // The padding comes off because the limit applies to the text alone: 268 - 20 = 248. A
    // negative result is clamped later in shownText.
    m_pill->setMaximumTextWidth(int(room - 2 * kPillPaddingX));
}

} // namespace tamlo

#include "moc_LiveFocusCard.cpp"
