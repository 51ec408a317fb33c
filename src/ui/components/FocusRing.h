#pragma once

#include <QColor>
#include <QPainterPath>
#include <QtGlobal>

class QPainter;
class QWidget;

namespace tamlo {

// Controls show a focus ring only while the keyboard put the focus there (Tab,
// Backtab, a shortcut): a click or a window that opens gives focus without one.
// Given the last answer, whether a focus-in for reason shows the ring.
bool showsFocusRing(Qt::FocusReason reason, bool showing);
// Whether widget, which had the ring, keeps it for the way back as the focus leaves
// for reason: it does when the focus goes to another window (or to none), however it
// went there (a window opened from the keyboard takes the focus with Tab's reason).
bool keepsFocusRing(const QWidget *widget, Qt::FocusReason reason);

// The ring's colour: a light warm tone that stands out at least 3 to 1 from every
// surface of the dark theme (the accent itself is too dark on them).
QColor focusRingColor();
// The contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// The ring around shape, in focusRingColor.
void paintFocusRing(QPainter &painter, const QPainterPath &shape);

} // namespace tamlo
