#pragma once

#include "ui/components/PlainButton.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

namespace tamlo {

class SymbolIcon;
class TextLabel;

// A plain button whose label is laid out with child widgets (texts, symbols, rows):
// the children let the mouse through, so the whole rectangle takes the click. It
// paints only the keyboard's focus ring.
class RowButton : public PlainButton
{
    Q_OBJECT
public:
    explicit RowButton(QWidget *parent = nullptr);

    void setFocusRingRadius(double radius) { m_ringRadius = radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_ringRadius = 8;
};

// A header that folds a section: the title, a flexible space and a chevron that
// tells whether the section is open. Screen readers hear the title and whether it is
// expanded (setExpandedState).
class FoldHeader : public RowButton
{
    Q_OBJECT
public:
    struct Look
    {
        QFont titleFont;
        QColor titleColor;
        QString openSymbol;   // while expanded
        QString closedSymbol; // while folded
        double symbolSize = 12;
        QColor symbolColor;
    };

    FoldHeader(const QString &title, const Look &look, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QString title() const;
    void setTitle(const QString &title);
    SymbolIcon *chevron() const { return m_chevron; }

private:
    Look m_look;
    TextLabel *m_title;
    SymbolIcon *m_chevron;
    bool m_expanded = true;
};

// Widgets side by side at their preferred sizes, wrapping onto a new line where the
// width runs out (badges that do not fit one line).
class FlowRow : public QWidget
{
    Q_OBJECT
public:
    explicit FlowRow(int spacing, QWidget *parent = nullptr);

    void addWidget(QWidget *widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the widgets for a width (or only measures); the height they take.
    int arrange(int width, bool place) const;

    int m_spacing;
    QList<QWidget *> m_items;
};

// Sets a label's text only when it differs, so a redraw that changes nothing lays
// nothing out again.
void setTextIfChanged(TextLabel *label, const QString &text);

// One call of a view's refresh for a burst of change signals, on the next turn of
// the event loop, and none while the view is hidden (it refreshes when shown).
class QueuedRefresh : public QObject
{
    Q_OBJECT
public:
    QueuedRefresh(QWidget *view, std::function<void()> refresh);

    void request();

private:
    void run();

    QWidget *m_view;
    std::function<void()> m_refresh;
    bool m_pending = false;
};

// Fills the widget's rectangle with rounded corners (the cards' backgrounds).
void paintRoundedFill(QWidget *widget, double radius, const QColor &fill);

// A one-pixel separator line, inset on both sides.
QWidget *makeDivider(int inset, const QColor &color, QWidget *parent);

} // namespace tamlo
