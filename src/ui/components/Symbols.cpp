/*
 * Maps the short dotted symbol names used by the views to Material Icons ligatures and draws them.
 * symbolGlyph binary-searches a table sorted by name. paintSymbol draws the ligature text centred
 * in a square of symbolBoxSize, turned by the entry's rotation; an unknown name is logged once and
 * draws nothing. symbolPixmap renders through the same path onto a transparent pixmap scaled for
 * the device pixel ratio. SymbolIcon is a widget whose size hint is that square and which paints
 * its own symbol, size and colour.
 */
#include "ui/components/Symbols.h"

#include "platform/Log.h"
#include "ui/components/Typography.h"

#include <QPainter>
#include <QSet>
#include <QTextOption>

#include <array>
#include <cmath>

namespace tamlo {

namespace {

// The box is the size times this scale, rounded: size 12 gives 14.4, which rounds to a 14 px
// square, and size 20 gives 24.
constexpr double kSymbolEmScale = 1.2;

// Sorted by symbol name. Names without a Material twin take the closest glyph.
constexpr std::array kSymbols = std::to_array<SymbolGlyph>({
    {"app.fill", "apps"},
    {"arrow.clockwise", "refresh"},
    {"arrow.down.circle.fill", "arrow_circle_down"},
    {"arrow.down.right", "south_east"},
    {"arrow.right", "arrow_forward"},
    {"arrow.triangle.2.circlepath", "sync"},
    {"arrow.triangle.branch", "call_split"},
    {"arrow.up.circle.fill", "arrow_circle_up"},
    {"arrow.up.right", "north_east"},
    {"arrow.uturn.backward", "undo"},
    {"bolt.fill", "bolt"},
    {"book.fill", "menu_book"},
    {"brain.head.profile", "psychology"},
    {"bubble.left.and.bubble.right", "forum"},
    {"calendar", "calendar_today"},
    {"calendar.badge.clock", "event_note"},
    {"chart.bar.fill", "bar_chart"},
    {"chart.bar.xaxis", "bar_chart"},
    {"chart.line.uptrend.xyaxis", "show_chart"},
    {"chart.pie", "pie_chart"},
    {"chart.xyaxis.line", "stacked_line_chart"},
    {"checklist", "checklist"},
    {"checkmark.circle", "check_circle_outline"},
    {"checkmark.circle.fill", "check_circle"},
    {"chevron.down", "expand_more"},
    {"chevron.down.circle", "expand_circle_down"},
    {"chevron.left.forwardslash.chevron.right", "code"},
    {"chevron.right", "chevron_right"},
    {"chevron.up", "expand_less"},
    {"chevron.up.circle.fill", "expand_circle_down", 180},
    {"circle", "radio_button_unchecked"},
    {"circle.fill", "circle"},
    {"clock", "schedule"},
    {"clock.arrow.circlepath", "history"},
    {"clock.fill", "watch_later"},
    {"doc.text", "article"},
    {"doc.text.fill", "description"},
    {"ellipsis.circle", "pending"},
    {"exclamationmark.triangle.fill", "warning"},
    {"eye", "visibility"},
    {"eye.fill", "visibility"},
    {"flame.fill", "local_fire_department"},
    {"folder.fill", "folder"},
    {"gamecontroller.fill", "sports_esports"},
    {"gauge.medium", "speed"},
    {"gearshape", "settings"},
    {"globe", "language"},
    {"hammer.fill", "build"},
    {"hand.raised.fill", "pan_tool"},
    {"info.circle", "info_outline"},
    {"info.circle.fill", "info"},
    {"lightbulb.fill", "lightbulb"},
    {"list.bullet", "format_list_bulleted"},
    {"location", "near_me"},
    {"location.fill", "near_me"},
    {"lock.fill", "lock"},
    {"lock.shield", "security"},
    {"macwindow", "web_asset"},
    {"mappin.circle.fill", "location_on"},
    {"message.fill", "chat"},
    {"minus.circle.fill", "remove_circle"},
    {"moon.stars.fill", "nights_stay"},
    {"moon.zzz", "bedtime"},
    {"number", "tag"},
    {"paintbrush.fill", "brush"},
    {"person.2", "people_outline"},
    {"person.2.fill", "group"},
    {"person.2.slash", "group_off"},
    {"person.2.wave.2", "connect_without_contact"},
    {"person.3.fill", "groups"},
    {"person.badge.clock", "pending_actions"},
    {"person.badge.minus", "person_remove"},
    {"person.badge.plus", "person_add"},
    {"person.circle", "account_circle"},
    {"person.crop.circle.badge.plus", "person_add_alt_1"},
    {"puzzlepiece.extension", "extension"},
    {"questionmark.circle", "help_outline"},
    {"questionmark.circle.fill", "help"},
    {"rectangle.portrait.and.arrow.forward", "logout"},
    {"scope", "gps_fixed"},
    {"sidebar.leading", "view_sidebar"},
    {"slash.circle", "block"},
    {"sparkle", "auto_awesome"},
    {"sparkles", "auto_awesome"},
    {"square.and.arrow.down", "download"},
    {"square.and.arrow.up", "ios_share"},
    {"square.grid.2x2", "grid_view"},
    {"square.grid.2x2.fill", "grid_view"},
    {"star.fill", "star"},
    {"target", "track_changes"},
    {"timer", "timer"},
    {"waveform.path.ecg", "monitor_heart"},
    {"xmark", "close"},
    {"xmark.circle", "highlight_off"},
    {"xmark.circle.fill", "cancel"},
});

} // namespace

// The span points at a static table, so it stays valid for the life of the program.
std::span<const SymbolGlyph> symbolTable()
{
    return kSymbols;
}

// The lookup depends on the table being sorted in qstrcmp byte order; an entry out of that order
// can be missed by the search.
std::optional<SymbolGlyph> symbolGlyph(const QString &symbol)
{
    const QByteArray name = symbol.toUtf8();
    const auto found =
        std::lower_bound(kSymbols.begin(), kSymbols.end(), name, [](const SymbolGlyph &glyph, const QByteArray &key) {
            return qstrcmp(glyph.symbol, key.constData()) < 0;
        });
    // lower_bound returns the first entry not less than the name, so an exact match must be
    // checked. "clock.x" lands on "doc.text" and gets nothing, and a name after
    // "xmark.circle.fill" lands on end().
    if (found == kSymbols.end() || qstrcmp(found->symbol, name.constData()) != 0)
        return std::nullopt;
    // The returned copy holds pointers to string literals in the static table, so they outlive the
    // copy.
    return *found;
}

double symbolBoxSize(double size)
{
    return std::round(size * kSymbolEmScale);
}

QFont symbolFont(double size)
{
    QFont result(symbolFamily());
    // The pixel size equals the box, so size 12 uses a 14 px font; qMax keeps it at least 1 when a
    // size below about 0.42 rounds the box to 0.
    result.setPixelSize(qMax(1, int(symbolBoxSize(size))));
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

void paintSymbol(QPainter &painter, const QRectF &rect, const QString &symbol, double size, const QColor &color)
{
    const std::optional<SymbolGlyph> glyph = symbolGlyph(symbol);
    if (!glyph) {
        // A static set keeps each unknown name logged only once for the whole process, so repaints
        // do not repeat the message.
        static QSet<QString> reported;
        if (!reported.contains(symbol)) {
            reported.insert(symbol);
            TAMLO_DEBUG(QStringLiteral("No glyph for the symbol \"%1\"").arg(symbol));
        }
        return;
    }
    // save and restore keep the translation, rotation, font and pen from leaking into the caller's
    // painter.
    painter.save();
    const double box = symbolBoxSize(size);
    const QPointF centre = rect.center();
    // Drawing about the origin after translating to the centre makes any rotation turn the glyph
    // about its middle. Size 12 draws into the square from (-7, -7) to (7, 7).
    painter.translate(centre);
    if (glyph->rotation != 0)
        painter.rotate(glyph->rotation);
    painter.setFont(symbolFont(size));
    painter.setPen(color);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::NoWrap);
    // The font turns the ligature word into a single icon glyph; NoWrap keeps the word from
    // breaking if the square is narrower than its letters.
    painter.drawText(QRectF(-box / 2, -box / 2, box, box), QString::fromLatin1(glyph->ligature), option);
    painter.restore();
}

QPixmap symbolPixmap(const QString &symbol, double size, const QColor &color, double devicePixelRatio)
{
    const double box = symbolBoxSize(size);
    // The pixmap is sized in device pixels: size 12 at ratio 2 gives a 14 box and 28 by 28 pixels,
    // and ratio 1.5 gives 21 by 21.
    QPixmap pixmap(QSize(qCeil(box * devicePixelRatio), qCeil(box * devicePixelRatio)));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap has undefined contents, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintSymbol(painter, QRectF(0, 0, box, box), symbol, size, color);
    return pixmap;
}

SymbolIcon::SymbolIcon(QString symbol, double size, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_size(size)
    , m_color(color)
{
    // A fixed policy with sizeHint and minimumSizeHint both equal to the box keeps layouts from
    // stretching or shrinking the icon.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolIcon::setSymbol(const QString &symbol)
{
    // Only setSymbol skips work when the value is unchanged; setSymbolSize and setColor always
    // repaint.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolIcon::setSymbolSize(double size)
{
    m_size = size;
    // updateGeometry is needed because sizeHint depends on the size, so the layout must ask for it
    // again.
    updateGeometry();
    update();
}

void SymbolIcon::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize SymbolIcon::sizeHint() const
{
    const int side = qCeil(symbolBoxSize(m_size));
    return {side, side};
}

QSize SymbolIcon::minimumSizeHint() const
{
    return sizeHint();
}

void SymbolIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // If a layout gives the widget more than its hint, the symbol stays at m_size, centred in the
    // larger rect.
    paintSymbol(painter, rect(), m_symbol, m_size, m_color);
}

} // namespace tamlo

#include "moc_Symbols.cpp"
