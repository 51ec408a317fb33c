/*
 * Hands each address to QDesktopServices and returns whether it opened.
 */
#include "app/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace tamlo {

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace tamlo
