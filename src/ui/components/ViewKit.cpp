/*
 * Registers the bundled fonts before the 13 px default font is made from them, installs the theme
 * palette, and returns only the font result.
 */
#include "ui/components/ViewKit.h"

#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QApplication>

namespace tamlo {

bool installViewKit()
{
    const bool fonts = registerBundledFonts();
    QApplication::setPalette(Theme::palette());
    QApplication::setFont(systemFont(13));
    return fonts;
}

} // namespace tamlo
