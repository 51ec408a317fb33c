#pragma once

#include <QColor>
#include <QPainterPath>
#include <QtGlobal>

class QPainter;

namespace tamlo {

// Controls show a focus ring only while the keyboard put the focus there (Tab,
// Backtab, a shortcut): a click or a window that opens gives focus without one.
// Given the last answer, whether a focus-in for reason shows the ring.
bool showsFocusRing(Qt::FocusReason reason, bool showing);

// The ring's colour: a light warm tone that stands out at least 3 to 1 from every
// surface of the dark theme (the accent itself is too dark on them).
QColor focusRingColor();
// The contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// The ring around shape, in focusRingColor.
void paintFocusRing(QPainter &painter, const QPainterPath &shape);

} // namespace tamlo
