// The view kit on its own: gallery, palette, type scale and symbols.
#include "ScreenRegistry.h"

#include "ui/components/PillSelector.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/StatStrip.h"
#include "ui/components/Symbols.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo::screenshots {

namespace {

// Returns an empty widget holding a zero-margin QVBoxLayout; callers add to it through layout()
// and sometimes cast it back to QVBoxLayout.
QWidget *column(int spacing)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// Title in 14-point semibold above a word-wrapped 12-point line, both placed inside a TamloCard of
// the given style.
TamloCard *sampleCard(TamloCardStyle style, const QString &title, const QString &line)
{
    auto *content = column(6);
    content->layout()->addWidget(new TextLabel(title, systemFont(14, FontWeight::semibold), Theme::textPrimary()));
    auto *text = new TextLabel(line, systemFont(12), Theme::textSecondary());
    text->setWordWrap(true);
    content->layout()->addWidget(text);
    return new TamloCard(style, content);
}

QWidget *gallery()
{
    auto *page = column(16);
    // The static_cast holds because column always installs a QVBoxLayout on the widget it returns.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    layout->addWidget(new SectionHeader(QStringLiteral("Range"), QStringLiteral("calendar")));
    auto *pills = new QHBoxLayout;
    pills->setSpacing(16);
    // Text-only pills with 14 selected, then icon pills with 0 selected; the stretch at the end
    // keeps both pinned to the left edge.
    pills->addWidget(new PillSelector(
        {{7, QStringLiteral("7 Days"), {}}, {14, QStringLiteral("14 Days"), {}}, {30, QStringLiteral("30 Days"), {}}},
        14));
    pills->addWidget(new PillSelector({{0, QStringLiteral("Focus"), QStringLiteral("flame.fill")},
                                       {1, QStringLiteral("Today"), QStringLiteral("clock.fill")},
                                       {2, QStringLiteral("Insights"), QStringLiteral("sparkles")}},
                                      0));
    pills->addStretch(1);
    layout->addLayout(pills);

    auto *count = new TextLabel(QStringLiteral("Last 7 days"), systemFont(11), Theme::textSecondary());
    // The label is passed as the header's trailing item, so it is drawn on the same row as the
    // title.
    layout->addWidget(new SectionHeader(QStringLiteral("This Week"), QStringLiteral("chart.bar.xaxis"), count));
    // Four stat items; only the first and third carry a change text, so the strip shows both kinds
    // of item.
    layout->addWidget(new StatStrip({
        StatStripItem(QStringLiteral("clock.fill"), Theme::accent(), QStringLiteral("12h 40m"),
                      QStringLiteral("Focus Time"), QStringLiteral("+12%"), true),
        StatStripItem(QStringLiteral("flame.fill"), SystemColors::orange(), QStringLiteral("18"),
                      QStringLiteral("Sessions")),
        StatStripItem(QStringLiteral("bolt.fill"), Theme::deepWork(), QStringLiteral("7h 5m"),
                      QStringLiteral("Deep Work"), QStringLiteral("+4%"), false),
        StatStripItem(QStringLiteral("timer"), Theme::positive(), QStringLiteral("42m"), QStringLiteral("Avg Session")),
    }));

    layout->addWidget(new SectionHeader(QStringLiteral("Cards")));
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(
        sampleCard(TamloCardStyle::standard, QStringLiteral("Default"), QStringLiteral("The card most pages stack.")));
    cards->addWidget(sampleCard(TamloCardStyle::interactive, QStringLiteral("Interactive"),
                                QStringLiteral("Lights up under the pointer.")));
    auto *hovered = sampleCard(TamloCardStyle::interactive, QStringLiteral("Interactive, hovered"),
                               QStringLiteral("Deep accent stroke, soft shadow."));
    // A synthetic enter event is sent straight to the card; sendEvent delivers it synchronously,
    // so the card takes on its hovered look without a pointer being over it.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(hovered, &enter);
    cards->addWidget(hovered);
    cards->addWidget(
        sampleCard(TamloCardStyle::hero, QStringLiteral("Hero"), QStringLiteral("Accent stroke, 20 of padding.")));
    layout->addLayout(cards);

    // A header with nothing under it closes the gallery.
    layout->addWidget(new SectionHeader(QStringLiteral("Completed Sessions"), QStringLiteral("checkmark.circle")));
    return page;
}

// One swatch: the colour and its name.
class Swatch : public QWidget
{
public:
    // 150 by 64: a 36-pixel colour box and then two 12-pixel text rows at y 40 and 52.
    Swatch(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(color)
    {
        setFixedSize(150, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The half-pixel offset puts the one-pixel stroke on pixel centres, and the 149 width
        // keeps the right edge inside the 150-pixel widget.
        box.addRoundedRect(QRectF(0.5, 0.5, 149, 36), 8, 8);
        painter.fillPath(box, m_color);
        painter.setPen(QPen(Theme::borderSubtle(), 1));
        painter.drawPath(box);
        painter.setPen(Theme::textPrimary());
        painter.setFont(systemFont(11, FontWeight::medium));
        painter.drawText(QRectF(0, 40, 150, 12), Qt::AlignLeft, m_name);
        painter.setPen(Theme::textSecondary());
        painter.setFont(systemFont(11, FontWeight::regular, FontDesign::monospaced));
        // Prints the colour as #RRGGBB in capitals, in the monospaced font so the codes line up.
        painter.drawText(QRectF(0, 52, 150, 12), Qt::AlignLeft, m_color.name(QColor::HexRgb).toUpper());
    }

private:
    QString m_name;
    QColor m_color;
};

QWidget *palette()
{
    // Thirty-two named colours; with four per row the grid comes out at eight rows.
    const QList<std::pair<const char *, const QColor &>> colors{
        {"textPrimary", Theme::textPrimary()},
        {"textSecondary", Theme::textSecondary()},
        {"textTertiary", Theme::textTertiary()},
        {"textMuted", Theme::textMuted()},
        {"accent", Theme::accent()},
        {"accentSoft", Theme::accentSoft()},
        {"accentDeep", Theme::accentDeep()},
        {"positive", Theme::positive()},
        {"negative", Theme::negative()},
        {"amber", Theme::amber()},
        {"blue", Theme::blue()},
        {"deepWork", Theme::deepWork()},
        {"yellow", Theme::yellow()},
        {"orange", Theme::orange()},
        {"teal", Theme::teal()},
        {"sky", Theme::sky()},
        {"background", Theme::background()},
        {"surface", Theme::surface()},
        {"surfaceRaised", Theme::surfaceRaised()},
        {"surfaceHighlight", Theme::surfaceHighlight()},
        {"surfaceHover", Theme::surfaceHover()},
        {"border", Theme::border()},
        {"borderSubtle", Theme::borderSubtle()},
        {"divider", Theme::divider()},
        {"system gray", SystemColors::gray()},
        {"system orange", SystemColors::orange()},
        {"system blue", SystemColors::blue()},
        {"system purple", SystemColors::purple()},
        {"system pink", SystemColors::pink()},
        {"system green", SystemColors::green()},
        {"system yellow", SystemColors::yellow()},
        {"system red", SystemColors::red()},
    };
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // Entry i goes to row i / 4 and column i % 4, e.g. i = 5 lands in row 1, column 1.
    for (qsizetype i = 0; i < colors.size(); ++i)
        grid->addWidget(new Swatch(QString::fromLatin1(colors[i].first), colors[i].second), int(i / 4), int(i % 4));
    return page;
}

// Returns an empty name for any weight not handled by a case.
QString weightName(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular:
        return QStringLiteral("regular");
    case FontWeight::medium:
        return QStringLiteral("medium");
    case FontWeight::semibold:
        return QStringLiteral("semibold");
    case FontWeight::bold:
        return QStringLiteral("bold");
    }
    return {};
}

QWidget *typeScalePage()
{
    auto *page = column(6);
    for (const TypeStyle &style : typeScale()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        const bool mono = style.design == FontDesign::monospaced;
        // The first arg fills %1 with the size and the second fills %2 and %3, giving e.g. "14
        // semibold" or "11 regular mono".
        auto *name = new TextLabel(QStringLiteral("%1 %2%3")
                                       .arg(style.size)
                                       .arg(weightName(style.weight), mono ? QStringLiteral(" mono") : QString()),
                                   systemFont(11), Theme::textSecondary());
        name->setFixedWidth(120);
        row->addWidget(name, 0, Qt::AlignVCenter);
        // Monospaced styles show a duration sample and the others show a phrase, each drawn in the
        // style being listed.
        row->addWidget(new TextLabel(mono ? QStringLiteral("1h 42m 07s") : QStringLiteral("Sustained deep focus"),
                                     systemFont(style), Theme::textPrimary()),
                       0, Qt::AlignVCenter);
        row->addStretch(1);
        static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    }
    return page;
}

QWidget *symbolsPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    // Each symbol name serves both as the icon key and as its label; entry i goes to row i / 6,
    // column i % 6, e.g. i = 7 lands in row 1, column 1.
    const auto table = symbolTable();
    constexpr int kColumns = 6;
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto *cell = new QWidget;
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new SymbolIcon(QString::fromLatin1(table[i].symbol), 14, Theme::accent()), 0, Qt::AlignVCenter);
        auto *name = new TextLabel(QString::fromLatin1(table[i].symbol), systemFont(10), Theme::textSecondary());
        name->setFixedWidth(150);
        row->addWidget(name, 0, Qt::AlignVCenter);
        grid->addWidget(cell, int(i / kColumns), int(i % kColumns));
    }
    return page;
}

} // namespace

void addKitScreens(ScreenList &screens)
{
    // Only the gallery gets an explicit width of 720; the other kit screens are registered without
    // a size argument.
    screens.add(
        QStringLiteral("kit/gallery"), [](ScreenContext &) { return gallery(); }, QSize(720, 0));
    screens.add(QStringLiteral("kit/palette"), [](ScreenContext &) { return palette(); });
    screens.add(QStringLiteral("kit/type-scale"), [](ScreenContext &) { return typeScalePage(); });
    screens.add(QStringLiteral("kit/symbols"), [](ScreenContext &) { return symbolsPage(); });
}

} // namespace tamlo::screenshots
