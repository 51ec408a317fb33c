#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tamlo {

class TweenValue;

// The card looks. `standard` is the default style (`default` is a C++ keyword).
enum class TamloCardStyle { standard, interactive, hero };

// Everything that differs between the looks and the hover state.
struct CardAppearance
{
    double padding = 16;
    QColor strokeColor;
    double strokeWidth = 1;
    QColor shadowColor;
    double shadowRadius = 2;
    double shadowY = 0;

    friend bool operator==(const CardAppearance &, const CardAppearance &) = default;
};

inline constexpr double kCardCornerRadius = 12;

// The look of a style; hovered counts only for interactive cards.
CardAppearance cardAppearance(TamloCardStyle style, bool hovered);

// Whether the card follows the pointer.
bool cardTracksHover(TamloCardStyle style);

// Halfway looks while the hover animation runs (t from 0 to 1).
CardAppearance interpolate(const CardAppearance &from, const CardAppearance &to, double t);

class CardShadow;

// The card container: the content padded on a rounded surface with a stroke and,
// for some looks, a soft shadow (CardShadow). Only interactive cards react to the pointer.
class TamloCard : public QWidget
{
    Q_OBJECT
public:
    explicit TamloCard(TamloCardStyle style = TamloCardStyle::standard, QWidget *content = nullptr,
                       QWidget *parent = nullptr);

    TamloCardStyle style() const { return m_style; }

    // The content sits in this layout, padded by the style's padding.
    QVBoxLayout *contentLayout() const { return m_layout; }
    // Replaces the content with one widget.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Outlines the card in this colour instead of its style's; an invalid colour
    // goes back to the style's.
    void setStrokeColor(const QColor &color);

    bool isHovered() const { return m_isHovered; }
    // The look as painted right now (mid-animation while the hover changes).
    CardAppearance currentAppearance() const;

    // The widget beneath the card that paints its shadow; null while the shadow is
    // clear or the card has no parent to paint it in.
    QWidget *shadow() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void applyShadow();

    TamloCardStyle m_style;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    bool m_isHovered = false;
    TweenValue *m_hover;
    CardShadow *m_shadow;
    QColor m_strokeColor;
};

} // namespace tamlo
