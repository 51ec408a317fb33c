#pragma once

#include "engine/FocusLevel.h"
#include "platform/Color.h"

#include <QColor>
#include <QLinearGradient>
#include <QPalette>

namespace tamlo {

// The model colour as the views draw it.
QColor toQColor(const Color &color);

// The one dark palette every window draws with. Each colour is made once, on first
// use, from the model colour values (platform/Color.h) so models and views share
// one source; "HSB" in the comments is hue in degrees, saturation, brightness.
namespace Theme {

const QColor &textPrimary();
const QColor &textSecondary();
const QColor &textTertiary();
const QColor &textMuted();
const QColor &accent();
const QColor &accentSoft();
const QColor &positive();
const QColor &negative();
const QColor &amber();
const QColor &blue();
const QColor &deepWork();
const QColor &yellow();
const QColor &orange();
const QColor &background();
const QColor &surface();
const QColor &surfaceRaised();
const QColor &surfaceHighlight();
const QColor &surfaceHover();
const QColor &border();
const QColor &borderSubtle();
const QColor &accentDeep();
const QColor &divider();
const QColor &teal();
const QColor &sky();

// A widget palette in these colours, for the standard widgets (scroll areas,
// line edits, menus) that later views host.
QPalette palette();

} // namespace Theme

// The desktop's named colours that the views use ("system orange"), pinned once:
// the named hues come from platform SystemColor, the semantic ones are the dark
// appearance's values.
namespace SystemColors {
const QColor &red();
const QColor &orange();
const QColor &yellow();
const QColor &green();
const QColor &mint();
const QColor &teal();
const QColor &cyan();
const QColor &blue();
const QColor &indigo();
const QColor &purple();
const QColor &pink();
const QColor &brown();
const QColor &gray();

// The hierarchical foreground styles ("primary", "secondary").
const QColor &label();
const QColor &secondaryLabel();
const QColor &tertiaryLabel();
// Behind controls such as a session card.
const QColor &controlBackground();
// Thin separators and dividers.
const QColor &separator();
} // namespace SystemColors

// The colour of a level in session cards and level dots: idle gray, warm-up orange,
// deep 1 blue, deep 2 purple, deep 3 pink (system colours).
const QColor &focusLevelColor(FocusLevel level);

// A model gradient laid from start to end with its colours spread evenly.
QLinearGradient toQLinearGradient(const LinearGradient &gradient, const QPointF &start, const QPointF &end);

} // namespace tamlo
