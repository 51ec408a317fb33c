#pragma once

#include <QPainterPath>
#include <QtGlobal>

class QPainter;

namespace tamlo {

// Controls show a focus ring only while the keyboard put the focus there (Tab,
// Backtab, a shortcut): a click or a window that opens gives focus without one.
// Given the last answer, whether a focus-in for reason shows the ring.
bool showsFocusRing(Qt::FocusReason reason, bool showing);

// The ring around shape, in the accent colour.
void paintFocusRing(QPainter &painter, const QPainterPath &shape);

} // namespace tamlo
