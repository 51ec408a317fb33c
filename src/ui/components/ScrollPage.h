#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace tamlo {

// Scrolls area to each control inside it that takes the focus from the keyboard or
// the program (Tab and Shift+Tab from outside the area included), so that a keyboard
// user sees where the focus went. A press of the mouse lands on a control in sight,
// which must not move from under the pointer, and a window given back its focus
// keeps the place the person scrolled to.
void scrollToFocusedControls(QScrollArea *area);

// A page that scrolls up and down on the window background: no frame, never a
// horizontal scroll bar, and content as wide as the area, holding one column of
// blocks inside even margins. The area is no keyboard stop of its own: the page
// scrolls to each control the focus reaches (a page that wants a stop makes it one).
class ScrollPage : public QScrollArea
{
    Q_OBJECT
public:
    ScrollPage(int padding, int spacing, QWidget *parent = nullptr);

    // Where the blocks go: parent them to content() and add them to contentColumn(),
    // then put it in with setWidget(content()), so that the area starts it at the
    // size all of them ask for.
    QWidget *content() const { return m_content; }
    QVBoxLayout *contentColumn() const { return m_column; }

private:
    QWidget *m_content;
    QVBoxLayout *m_column;
};

} // namespace tamlo
