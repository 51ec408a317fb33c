#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <optional>

namespace tamlo {

// A push button in the desktop's standard looks: plain (only its title or symbol,
// in its tint), bordered (a light grey capsule) and bordered-prominent (filled with
// its tint, white title); at the mini, small and regular control sizes. It takes
// focus from the keyboard only, shows a ring while it has it, and Space, Enter and
// Return press it. Its accessible name is its title, or the name given for a symbol.
class ControlButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Style { plain, bordered, borderedProminent };
    enum class Size { mini, small, regular };

    ControlButton(const QString &title, Style style, Size size, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    Size controlSize() const { return m_size; }

    // The fill of a prominent button, the title of a plain one.
    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }
    // A font other than the control size's.
    void setTitleFont(const QFont &font);
    // Draws this symbol instead of the title (the title stays the accessible name
    // unless one is set).
    void setSymbol(const QString &symbol, double size, const QColor &color);
    std::optional<QString> symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QFont titleFont() const;
    double controlHeight() const;
    double horizontalPadding() const;

    Style m_style;
    Size m_size;
    QColor m_tint;
    std::optional<QFont> m_titleFont;
    std::optional<QString> m_symbol;
    double m_symbolSize = 0;
    QColor m_symbolColor;
    bool m_focusRing = false;
};

} // namespace tamlo
