#pragma once

#include "ui/components/PlainButton.h"
#include "ui/shared/InsightsPageRules.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QTextLayout>
#include <QUuid>

class QVBoxLayout;

namespace tamlo {

class FoldReveal;
class SymbolIcon;
class TextLabel;

// The badge of an insight card: a disc tinted with the accent, carrying a symbol in
// the accent or, without one, the number.
class InsightBadge : public QWidget
{
    Q_OBJECT
public:
    InsightBadge(QColor accent, QString symbol, int number, int diameter, double symbolSize, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    QString m_symbol;
    int m_number;
    double m_symbolSize;
};

// A text in styled runs, wrapped to its width (also inside words that are longer
// than a line) and cut after maxLines with an ellipsis (0: never). Plain text only;
// screen readers read it as a label with the whole text.
class InsightTextView : public QLabel
{
    Q_OBJECT
public:
    InsightTextView(StyledText text, double lineSpacing = 0, QWidget *parent = nullptr);
    // One run in one style.
    InsightTextView(const QString &text, InsightTextStyle style, double lineSpacing = 0, QWidget *parent = nullptr);
    // Any font and colour, for the card's detail texts.
    InsightTextView(const QString &text, const QFont &font, const QColor &color, double lineSpacing = 0,
                    QWidget *parent = nullptr);

    void setMaximumLines(int lines);
    // Lines drawn at the current width, and whether text was cut.
    int shownLineCount() const;
    bool isTruncated() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Style
    {
        QFont font;
        QColor color;
    };
    Style styleOf(const StyledRun &run) const;
    // Lays the text out at width; the layout is kept for that width.
    QTextLayout &layoutFor(int width) const;
    int linesShown(const QTextLayout &layout) const;
    double heightOf(const QTextLayout &layout) const;

    StyledText m_runs;
    std::optional<Style> m_plainStyle; // one style for all runs
    double m_lineSpacing;
    int m_maximumLines = 0;
    mutable QTextLayout m_layout;
    mutable int m_layoutWidth = -1;
};

// A caption row: a symbol and upper-case text ("LOOKING AHEAD").
QWidget *makeInsightSectionTitle(const QString &symbol, const QColor &tint, const QString &title,
                                 QWidget *parent = nullptr);

// A centred row of a small symbol (9) and a short text in one colour, as the
// Insights pages end with ("Updates weekly").
QWidget *makeInsightNote(const QString &text, const QFont &font, const QColor &color, const QMargins &margins,
                         QWidget *parent = nullptr);

// One block of a card's opened part: a label ("WHAT") and its text.
struct InsightDetail
{
    QString label;
    QString text;
    QFont font;
    QColor color;
    double lineSpacing = 0;
};

// A card of the Insights page that opens and closes: a header (badge, text, tap
// hint while closed, chevron) that is one button, and, while open, the detail block.
// Looking-ahead cards and weekly cards differ only in what they are given. The
// card's open state belongs to its owner: a press only asks through
// toggleRequested.
class InsightCard : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QUuid id;
        QColor accent;
        QString badgeSymbol; // or, when empty, the number
        int number = 0;
        QWidget *text = nullptr;      // the header's text (the card takes it)
        int closedLines = 2;          // the header text's line limit while closed
        int openLines = 0;            // and while open (0: unlimited)
        QString hintWord;             // "context", "details"
        QString accessibleName;       // the header button's
        QList<InsightDetail> details; // shown while open (none: no block)
        QColor detailBackground;
        bool detailCloserToHeader = false; // the block starts 8 nearer the header
    };

    explicit InsightCard(Content content, QWidget *parent = nullptr);

    QUuid insightId() const { return m_id; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    ExpandableButton *headerButton() const { return m_header; }
    QWidget *detailBlock() const { return m_detail; }
    QWidget *tapHint() const { return m_hint; }

signals:
    // The header was pressed: the owner decides (and calls setOpen).
    void toggleRequested(const QUuid &id, bool wasOpen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The header as the open state says: line limit, hint, chevron, description.
    void showOpenState();

    QUuid m_id;
    QColor m_accent;
    QColor m_detailBackground;
    int m_closedLines;
    int m_openLines;
    bool m_open = false;
    ExpandableButton *m_header;
    InsightTextView *m_text = nullptr;
    QWidget *m_hint;
    QString m_hintText; // "Tap for details"
    SymbolIcon *m_chevron;
    QWidget *m_detail = nullptr;
    FoldReveal *m_fold = nullptr; // opens and closes the detail block
};

} // namespace tamlo
