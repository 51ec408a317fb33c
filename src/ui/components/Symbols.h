#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>
#include <span>

class QPainter;

namespace tamlo {

// Views name symbols by short dotted names ("flame.fill", "sparkles", "xmark"); the
// symbol table draws each with a glyph of the bundled Material Icons font.
struct SymbolGlyph
{
    const char *symbol;   // the name views use
    const char *ligature; // the Material Icons ligature that draws it
    int rotation = 0;     // degrees clockwise, for the few symbols drawn turned
};

// Every symbol the views use.
std::span<const SymbolGlyph> symbolTable();

// The glyph of a symbol name; nothing for a name the table does not know.
std::optional<SymbolGlyph> symbolGlyph(const QString &symbol);

// The icon font for a symbol of the given point size. A Material glyph fills its em
// square, so the em is a little larger than the point size for the glyph to match
// the letters beside it.
QFont symbolFont(double size);

// The square a symbol of that size takes.
double symbolBoxSize(double size);

// Draws the symbol centred in rect in one colour; an unknown name draws nothing.
void paintSymbol(QPainter &painter, const QRectF &rect, const QString &symbol, double size, const QColor &color);

// The symbol as a pixmap for buttons and menus.
QPixmap symbolPixmap(const QString &symbol, double size, const QColor &color, double devicePixelRatio);

// A symbol as a small widget of its own: the size decides its square.
class SymbolIcon : public QWidget
{
    Q_OBJECT
public:
    explicit SymbolIcon(QString symbol = {}, double size = 12, QColor color = Qt::white, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);

    double symbolSize() const { return m_size; }
    void setSymbolSize(double size);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    double m_size;
    QColor m_color;
};

} // namespace tamlo
