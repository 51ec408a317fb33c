/*
 * Checks the symbol table and its use. The table must be sorted with no duplicates, every ligature
 * must shape to a single glyph of the icon font, and look-ups must match a name exactly.
 * paintSymbol must draw for known names and leave the image untouched for unknown ones, and
 * SymbolIcon's square size hint must follow setSymbolSize.
 */
#include "ui/components/Symbols.h"
#include "ui/components/Typography.h"

#include "ViewTest.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cstring>

using namespace tamlo;

namespace {

class Symbols : public test::ViewTest
{};

// Whether any pixel of the image is not transparent.
bool drewSomething(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}

QImage paint(const QString &symbol)
{
    // The premultiplied image starts fully transparent, so any pixel that paintSymbol draws shows
    // up as non-zero alpha in drewSomething.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A white symbol of size 20 is drawn into the full 40 by 40 square.
    paintSymbol(painter, QRectF(0, 0, 40, 40), symbol, 20, Qt::white);
    return image;
}

} // namespace

TEST_F(Symbols, TableIsSortedWithoutDuplicates)
{
    // Look-ups search the table by halves.
    const auto table = symbolTable();
    // A strict "less than zero" from strcmp rejects both neighbours out of order and equal
    // neighbours, which are duplicates; a table of zero or one entries passes.
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(std::strcmp(table[i - 1].symbol, table[i].symbol), 0) << table[i].symbol;
}

TEST_F(Symbols, EveryLigatureDrawsOneGlyphOfTheIconFont)
{
    // A misspelt ligature would shape into one glyph per letter.
    for (const SymbolGlyph &entry : symbolTable()) {
        // The ligature text is laid out on one line in the symbol font at size 20, then its glyph
        // runs are inspected.
        QTextLayout layout(QString::fromLatin1(entry.ligature), symbolFont(20));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << entry.symbol;
        EXPECT_EQ(runs.first().glyphIndexes().size(), 1) << entry.symbol << " -> " << entry.ligature;
        // The glyph must come from the symbol family itself, so a fallback font drawing the text
        // fails this check.
        EXPECT_EQ(runs.first().rawFont().familyName(), symbolFamily()) << entry.symbol;
    }
}

TEST_F(Symbols, LooksUpNamesExactly)
{
    const std::pair<const char *, const char *> known[] = {
        {"flame.fill", "local_fire_department"}, {"sparkles", "auto_awesome"}, {"xmark", "close"}, {"app.fill", "apps"},
        {"xmark.circle.fill", "cancel"},
    };
    for (const auto &[symbol, ligature] : known) {
        const auto glyph = symbolGlyph(QString::fromLatin1(symbol));
        ASSERT_TRUE(glyph.has_value()) << symbol;
        EXPECT_STREQ(glyph->ligature, ligature);
    }
    // Look-ups take no prefixes and ignore no case: "flame" and "Flame.fill" miss, and so does an
    // empty name.
    EXPECT_FALSE(symbolGlyph(QStringLiteral("flame")).has_value());
    EXPECT_FALSE(symbolGlyph(QStringLiteral("Flame.fill")).has_value());
    EXPECT_FALSE(symbolGlyph(QString()).has_value());
}

TEST_F(Symbols, PaintsKnownSymbolsAndNothingForUnknownOnes)
{
    EXPECT_TRUE(drewSomething(paint(QStringLiteral("flame.fill"))));
    // An unknown name draws no placeholder: every pixel stays transparent.
    EXPECT_FALSE(drewSomething(paint(QStringLiteral("no.such.symbol"))));
}

TEST_F(Symbols, IconTakesTheSquareOfItsSize)
{
    SymbolIcon icon(QStringLiteral("bolt.fill"), 14, Qt::white);
    // The hint is square and larger than the symbol size: 14 gives 17 by 17, and 48 gives 58 by 58
    // after setSymbolSize.
    EXPECT_EQ(icon.sizeHint(), QSize(17, 17));
    icon.setSymbolSize(48);
    EXPECT_EQ(icon.sizeHint(), QSize(58, 58));
}
