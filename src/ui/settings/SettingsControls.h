#pragma once

#include "ui/components/PlainButton.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace tamlo {

class ActivitySpinner;
class SymbolIcon;
class TextLabel;
class ToggleSwitch;

// A filled button of the settings: an optional symbol (or a small spinner while
// busy) and the title, padded 12 by 8 on a rounded rectangle (radius 8) of one
// colour. Disabled, it is drawn at 0.6 opacity. Like the row below, it takes the
// focus from the keyboard only.
class SettingsFilledButton : public PlainButton
{
    Q_OBJECT
public:
    SettingsFilledButton(const QString &title, QColor fill, QColor foreground, const QFont &font,
                         QWidget *parent = nullptr);

    // A leading symbol (12 pt); empty for none.
    void setSymbol(const QString &symbol);
    // Shows a spinner in place of the symbol.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double leadingWidth() const;
    void placeSpinner();

    QColor m_fill;
    QColor m_foreground;
    QFont m_font;
    QString m_symbol;
    bool m_busy = false;
    ActivitySpinner *m_spinner;
};

// A full-width row that opens something: a symbol in a 16-point column, the title
// in 12 pt medium, and a chevron at the end, or a spinner while loading (then the
// row is disabled, and takes the focus back after). Padded 12 by 8 on the raised surface, radius 8.
class SettingsButtonRow : public PlainButton
{
    Q_OBJECT
public:
    SettingsButtonRow(const QString &icon, const QString &title, QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_icon;
    bool m_loading = false;
    ActivitySpinner *m_spinner;
};

// A switch with the settings' two-line label: the title (12 pt) over a line of
// explanation (11 pt, secondary), the switch at the end. The switch's value is its
// owner's (toggleRequested asks for the other one).
class SettingsToggleRow : public QWidget
{
    Q_OBJECT
public:
    SettingsToggleRow(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    ToggleSwitch *toggle() const { return m_toggle; }

private:
    ToggleSwitch *m_toggle;
};

// A result line: a symbol and a text (11 pt) in one colour; the text wraps.
class SettingsResultLine : public QWidget
{
    Q_OBJECT
public:
    SettingsResultLine(const QString &symbol, const QColor &color, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

private:
    TextLabel *m_text;
};

} // namespace tamlo
