#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QPainter;

namespace tamlo {

// A button without the desktop's chrome that paints all of itself (rows, symbols on
// plates): a pointing-hand cursor, Enter and Return press it as Space does, and it
// shows the kit's focus ring only when the keyboard moved the focus there
// (showsFocusRing in FocusRing.h).
class PlainButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PlainButton(QWidget *parent = nullptr);

    // The keyboard brought the focus here: paint the focus ring.
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // The kit's focus ring just inside rect, with the corners of the shape it surrounds.
    void paintFocusRing(QPainter &painter, const QRectF &rect, double cornerRadius) const;

private:
    bool m_keyboardFocus = false;
};

// Screen readers hear this checkable button as a page tab, selected while checked,
// whose one action presses it. (A checkable button is otherwise read as a check box,
// and its Toggle action would flip the check without a click, so a tab bar would show
// no tab selected and switch nothing.) Call it before anything that screen readers
// hear of, such as the accessible name: their view of a widget is made only once.
// Each change of the check tells screen readers the tab's new selected state; a tab
// selected while it has the focus is announced ("14 days selected"), unless Space
// selected it, which screen readers say themselves.
void readAsPageTab(QAbstractButton *button);
bool isPageTab(const QAbstractButton *button);

// A button that opens and closes something (a card's details, a section): screen
// readers hear a button that can expand, expanded while `expanded`, whose one action
// presses it; each change sends them a state change. Call it first in the button's
// life, before anything screen readers hear of, and again on every change.
void setExpandedState(QAbstractButton *button, bool expanded);
// Whether setExpandedState made the button expandable, and its state.
bool isExpandable(const QAbstractButton *button);
bool expandedState(const QAbstractButton *button);

// A plain button that opens and closes something (a card's details): screen
// readers hear a button that can expand, expanded while open, whose one action
// presses it. The owner says when it is open.
class ExpandableButton : public PlainButton
{
    Q_OBJECT
public:
    explicit ExpandableButton(QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    // Tells screen readers of a change.
    void setExpanded(bool expanded);

private:
    bool m_expanded = false;
};

// A plain button that shows one symbol, optionally on a rounded plate; the whole
// frame takes the click.
class SymbolButton : public PlainButton
{
    Q_OBJECT
public:
    SymbolButton(const QString &symbol, double symbolSize, QColor color, QSize frame, QWidget *parent = nullptr);

    // A rounded plate behind the symbol.
    void setPlate(QColor fill, double cornerRadius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    double m_symbolSize;
    QColor m_color;
    QColor m_plate = Qt::transparent;
    double m_plateRadius = 0;
};

} // namespace tamlo
