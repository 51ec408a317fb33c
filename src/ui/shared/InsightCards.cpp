/*
 * Builds insight cards. Each card has a header button with a badge, a styled text and a tap hint,
 * and may have a detail block that folds open on a spring. InsightTextView lays out styled runs
 * with a QTextLayout cached per width and stops at a line limit, ending a cut line with an
 * ellipsis; the card switches that limit between its closed and open counts. A header click only
 * emits toggleRequested with the card's id and current state. The owner then calls setOpen, which
 * updates the header, text, hint, chevron and fold together. The card paints the header and detail
 * surfaces behind its children.
 */
#include "ui/shared/InsightCards.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

namespace {

// Shared by the header's focus ring and the card's surfaces, so their corners match.
constexpr double kInsightCornerRadius = 12;
constexpr int kCardPadding = 16;
constexpr const char *kEllipsis = "\u2026";
// This caps sizeHint's width; the real width comes from the layout.
constexpr int kPreferredWidth = 280; // a text's preferred width at most
constexpr Spring kExpansionSpring(0.3, 0.7);

// The header of a card: one button that opens and closes the card.
class InsightCardHeader final : public ExpandableButton
{
public:
    using ExpandableButton::ExpandableButton;

protected:
    // The card paints the surface behind; the header adds only the focus ring.
    void paintEvent(QPaintEvent *) override
    {
        // Without focus nothing is painted, so the card's surface shows through.
        if (!showsFocusRing())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, QRectF(rect()), kInsightCornerRadius);
    }
};

// The caption of a detail: a small tinted dot and the label ("WHAT").
QWidget *makeDetailLabel(const QString &label, const QColor &accent, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // The dot is the accent at 30% opacity, fixed at 6×6 and centred beside the label.
    auto *dot = new SymbolIcon(QStringLiteral("circle.fill"), 6, withOpacity(accent, 0.3), row);
    dot->setFixedSize(6, 6);
    line->addWidget(dot, 0, Qt::AlignVCenter);
    line->addWidget(new TextLabel(label, tracked(systemFont(10, FontWeight::bold), 0.5), accent, row), 0,
                    Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

QWidget *makeTapHint(const QString &text, QWidget *parent)
{
    auto *hint = new QWidget(parent);
    auto *line = new QHBoxLayout(hint);
    // The 4 top margin separates the hint from the text above it.
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(4);
    line->addWidget(new SymbolIcon(QStringLiteral("chevron.down"), 9, Theme::textSecondary(), hint), 0,
                    Qt::AlignVCenter);
    line->addWidget(new TextLabel(text, systemFont(10, FontWeight::medium), Theme::textSecondary(), hint), 0,
                    Qt::AlignVCenter);
    line->addStretch(1);
    return hint;
}

} // namespace

// ---------------------------------------------------------------------------------
// InsightBadge

InsightBadge::InsightBadge(QColor accent, QString symbol, int number, int diameter, double symbolSize, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
    , m_symbol(std::move(symbol))
    , m_number(number)
    , m_symbolSize(symbolSize)
{
    setFixedSize(diameter, diameter);
    // Clicks pass through to the header button underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InsightBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(m_accent, 0.15));
    painter.drawEllipse(QRectF(rect()));
    // A symbol takes precedence. The number is drawn only when the symbol is empty, using the
    // symbol size as the font size.
    if (!m_symbol.isEmpty()) {
        paintSymbol(painter, QRectF(rect()), m_symbol, m_symbolSize, m_accent);
        return;
    }
    painter.setPen(m_accent);
    painter.setFont(systemFont(m_symbolSize, FontWeight::bold, FontDesign::rounded));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_number));
}

// ---------------------------------------------------------------------------------
// InsightTextView

InsightTextView::InsightTextView(StyledText text, double lineSpacing, QWidget *parent)
    : QLabel(parent)
    , m_runs(std::move(text))
    , m_lineSpacing(lineSpacing)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // The label's text is what layoutFor lays out. Its format ranges are offsets into it, counted
    // by adding run lengths from 0.
    setText(plainText(m_runs));
    setFont(systemFont(13));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Height for width is turned on so parent layouts ask heightForWidth for each width they try.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

InsightTextView::InsightTextView(const QString &text, InsightTextStyle style, double lineSpacing, QWidget *parent)
    : InsightTextView(StyledText{{text, style}}, lineSpacing, parent)
{}

InsightTextView::InsightTextView(const QString &text, const QFont &font, const QColor &color, double lineSpacing,
                                 QWidget *parent)
    : InsightTextView(StyledText{{text, InsightTextStyle::body}}, lineSpacing, parent)
{
    // Once set, this style overrides every run in styleOf. The text is wrapped as one body run.
    m_plainStyle = Style{font, color};
}

InsightTextView::Style InsightTextView::styleOf(const StyledRun &run) const
{
    if (m_plainStyle)
        return *m_plainStyle;
    switch (run.style) {
    case InsightTextStyle::context:
        return {systemFont(11), Theme::textSecondary()};
    case InsightTextStyle::keyPhrase:
        return {systemFont(15, FontWeight::bold), Theme::textPrimary()};
    case InsightTextStyle::body:
        return {systemFont(13), Theme::textPrimary()};
    case InsightTextStyle::metric:
        return {systemFont(13, FontWeight::semibold), Theme::accent()};
    }
    // This is reached only for a value outside the listed styles; it matches body.
    return {systemFont(13), Theme::textPrimary()};
}

void InsightTextView::setMaximumLines(int lines)
{
    // An unchanged limit skips the relayout and repaint.
    if (lines == m_maximumLines)
        return;
    m_maximumLines = lines;
    // The line limit changes the height, so the parent layout must ask again.
    updateGeometry();
    update();
}

QTextLayout &InsightTextView::layoutFor(int width) const
{
    // The width is raised to at least 1 so a zero width still lays out. The cache is keyed on
    // width alone, and an unchanged width returns the layout already built.
    width = std::max(width, 1);
    if (width == m_layoutWidth)
        return m_layout;
    m_layoutWidth = width;
    m_layout.clearLayout();
    // The layout breaks lines only at the line separator; the length stays the same.
    QString shown = text();
    shown.replace(u'\n', QChar::LineSeparator);
    m_layout.setText(shown);
    // The first run's font is the base font; each run's own font comes from the format ranges
    // below.
    m_layout.setFont(m_runs.isEmpty() ? font() : styleOf(m_runs.first()).font);
    QTextOption option;
    // Words longer than the width are broken anywhere, so no line overflows.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    int start = 0;
    // Runs "Focus " (6) and "85%" (3) give the ranges [0, 6) and [6, 9).
    for (const StyledRun &run : m_runs) {
        const Style style = styleOf(run);
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = int(run.text.size());
        range.format.setFont(style.font);
        range.format.setForeground(style.color);
        formats << range;
        start += int(run.text.size());
    }
    m_layout.setFormats(formats);
    m_layout.beginLayout();
    double y = 0;
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // Each line sits below the last plus m_lineSpacing. With 16-high lines and a spacing of 4,
        // the lines are at y 0, 20 and 40.
        y += line.height() + m_lineSpacing;
    }
    m_layout.endLayout();
    return m_layout;
}

int InsightTextView::linesShown(const QTextLayout &layout) const
{
    const int lines = layout.lineCount();
    // A limit of 0 or less means every line shows. For example, 5 lines with a limit of 2 show 2.
    return m_maximumLines > 0 ? std::min(lines, m_maximumLines) : lines;
}

double InsightTextView::heightOf(const QTextLayout &layout) const
{
    const int shown = linesShown(layout);
    if (shown == 0)
        return 0;
    const QTextLine last = layout.lineAt(shown - 1);
    // The height ends at the bottom of the last shown line, so the spacing after it is not
    // counted. Two 16 lines with a spacing of 4 give 20 + 16 = 36.
    return last.position().y() + last.height();
}

int InsightTextView::shownLineCount() const
{
    return linesShown(layoutFor(width()));
}

bool InsightTextView::isTruncated() const
{
    const QTextLayout &layout = layoutFor(width());
    // The text is cut when the layout has more lines than the limit lets show.
    return linesShown(layout) < layout.lineCount();
}

int InsightTextView::heightForWidth(int width) const
{
    // Rounded up so a fractional last line is not clipped.
    return int(std::ceil(heightOf(layoutFor(width))));
}

QSize InsightTextView::sizeHint() const
{
    // The text on one line, within the width of a card: layouts give the real width
    // and ask the height for it.
    const QFontMetricsF metrics(m_runs.isEmpty() ? font() : styleOf(m_runs.first()).font);
    // An advance of 500 clamps to 280, and one of 10 clamps to 20.
    const int width = std::clamp(int(std::ceil(metrics.horizontalAdvance(text()))), 20, kPreferredWidth);
    return {width, heightForWidth(width)};
}

QSize InsightTextView::minimumSizeHint() const
{
    // Any width will do: the text wraps, inside words if it must.
    return {20, heightForWidth(std::max(width(), 20))};
}

void InsightTextView::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A new width can change the line count and so the height.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void InsightTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QTextLayout &layout = layoutFor(width());
    const int shown = linesShown(layout);
    // Only when lines are hidden does the last shown line get an ellipsis.
    const bool cut = shown < layout.lineCount();
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        if (!(cut && i == shown - 1)) {
            line.draw(&painter, QPointF());
            continue;
        }
        // The last line shown ends in an ellipsis in the style of the text it cuts.
        const int cutAt = line.xToCursor(width() - 12, QTextLine::CursorOnCharacter);
        const double x = line.cursorToX(cutAt);
        painter.save();
        // The clip hides the rest of the line past the cut.
        painter.setClipRect(QRectF(0, line.y(), x, line.height()));
        line.draw(&painter, QPointF());
        painter.restore();
        int position = 0;
        Style style = styleOf(m_runs.isEmpty() ? StyledRun{} : m_runs.first());
        for (const StyledRun &run : m_runs) {
            // This finds the run holding the cut. With runs of 6 and 3, a cut at 7 falls in the
            // second run.
            if (cutAt < position + run.text.size()) {
                style = styleOf(run);
                break;
            }
            position += int(run.text.size());
        }
        painter.setFont(style.font);
        painter.setPen(style.color);
        // The ellipsis is drawn on the line's baseline, right at the cut.
        painter.drawText(QPointF(x, line.y() + line.ascent()), QString::fromUtf8(kEllipsis));
    }
}

// ---------------------------------------------------------------------------------
// Section titles

QWidget *makeInsightSectionTitle(const QString &symbol, const QColor &tint, const QString &title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new SymbolIcon(symbol, 11, tint, row), 0, Qt::AlignVCenter);
    line->addWidget(
        new TextLabel(title, captionFont(systemFont(11, FontWeight::semibold)), Theme::textSecondary(), row), 0,
        Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

// Builds a centred row of an info icon and a text in the given font, colour and margins.
QWidget *makeInsightNote(const QString &text, const QFont &font, const QColor &color, const QMargins &margins,
                         QWidget *parent)
{
    auto *note = new QWidget(parent);
    auto *line = new QHBoxLayout(note);
    line->setContentsMargins(margins);
    line->setSpacing(4);
    // The stretches on both sides centre the icon and text in the row.
    line->addStretch(1);
    line->addWidget(new SymbolIcon(QStringLiteral("info.circle.fill"), 9, color, note), 0, Qt::AlignVCenter);
    line->addWidget(new TextLabel(text, font, color, note), 0, Qt::AlignVCenter);
    line->addStretch(1);
    return note;
}

// ---------------------------------------------------------------------------------
// InsightCard

InsightCard::InsightCard(Content content, QWidget *parent)
    : QWidget(parent)
    , m_id(content.id)
    , m_accent(content.accent)
    , m_detailBackground(content.detailBackground)
    , m_closedLines(content.closedLines)
    , m_openLines(content.openLines)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new InsightCardHeader(this);
    // A button keeps its preferred width; this one follows the card's and wraps.
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_header->setAccessibleName(content.accessibleName);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    row->setSpacing(14);
    // The badge is 28 across with a 13 symbol, pinned to the top beside text that may wrap.
    row->addWidget(new InsightBadge(m_accent, content.badgeSymbol, content.number, 28, 13, m_header), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    if (content.text) {
        // The caller's text widget is taken over. qobject_cast gives null for other widget types,
        // and then showOpenState leaves its line count alone.
        content.text->setParent(m_header);
        m_text = qobject_cast<InsightTextView *>(content.text);
        texts->addWidget(content.text);
    }
    m_hintText = QStringLiteral("Tap for ") + content.hintWord;
    m_hint = makeTapHint(m_hintText, m_header);
    // Like the badge and chevron, the hint lets clicks through to the header button.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_hint);
    row->addLayout(texts, 1);
    m_chevron = new SymbolIcon(QStringLiteral("chevron.down"), 12, m_accent, m_header);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_chevron, 0, Qt::AlignTop);
    column->addWidget(m_header);
    // The card does not flip itself. It reports its current state and waits for the owner to call
    // setOpen.
    connect(m_header, &QAbstractButton::clicked, this, [this] { emit toggleRequested(m_id, m_open); });

    // Without details there is no detail block or fold, and setOpen changes only the header.
    if (!content.details.isEmpty()) {
        m_detail = new QWidget(this);
        auto *block = new QVBoxLayout(m_detail);
        // With detailCloserToHeader the margins are 8 on top and 16 below; otherwise they are 12
        // and 12.
        const int top = content.detailCloserToHeader ? kCardPadding - 8 : 12;
        const int vertical = content.detailCloserToHeader ? kCardPadding : 12;
        block->setContentsMargins(kCardPadding, top, kCardPadding, vertical);
        block->setSpacing(16);
        auto *divider = new QWidget(m_detail);
        divider->setFixedHeight(1);
        // The 1-pixel divider is filled with the border colour through its palette.
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, Theme::border());
        divider->setPalette(palette);
        block->addWidget(divider);
        for (const InsightDetail &detail : content.details) {
            auto *section = new QVBoxLayout;
            section->setSpacing(6);
            section->addWidget(makeDetailLabel(detail.label, m_accent, m_detail));
            section->addWidget(
                new InsightTextView(detail.text, detail.font, detail.color, detail.lineSpacing, m_detail));
            block->addLayout(section);
        }
        column->addWidget(m_detail);
        // The fold takes the detail block and the expansion spring; setOpen drives it.
        m_fold = new FoldReveal(m_detail, kExpansionSpring, this);
    }
    // Brings the header, text limit, hint and chevron in line with the starting m_open.
    showOpenState();
}

void InsightCard::setOpen(bool open)
{
    // A repeated request does nothing, so a running fold is not restarted.
    if (open == m_open)
        return;
    m_open = open;
    showOpenState();
    if (m_fold)
        m_fold->setOpen(open);
}

void InsightCard::showOpenState()
{
    m_header->setExpanded(m_open);
    if (m_text)
        m_text->setMaximumLines(m_open ? m_openLines : m_closedLines);
    m_hint->setVisible(!m_open);
    m_chevron->setSymbol(m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    // The tap hint is spoken only while the card is closed, like the visible hint.
    m_header->setAccessibleDescription(m_open ? QString() : m_hintText);
    update();
}

void InsightCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath header;
    header.addRoundedRect(QRectF(m_header->geometry()), kInsightCornerRadius, kInsightCornerRadius);
    painter.fillPath(header, Theme::surfaceRaised());
    // The detail surface is painted only while its block is visible, in the detail background.
    if (m_detail && m_detail->isVisible()) {
        QPainterPath detail;
        detail.addRoundedRect(QRectF(m_detail->geometry()), kInsightCornerRadius, kInsightCornerRadius);
        painter.fillPath(detail, m_detailBackground);
    }
    painter.setPen(QPen(withOpacity(m_accent, 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    // A 0.5 inset puts the 1-pixel accent border on whole pixels inside the card.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kInsightCornerRadius, kInsightCornerRadius);
}

} // namespace tamlo

#include "moc_InsightCards.cpp"
