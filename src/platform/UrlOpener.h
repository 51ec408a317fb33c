#pragma once

#include <QUrl>

namespace tamlo {

// Hands an address to the desktop, which opens it in the person's default
// application (the web browser for http and https). The implementation lives in the
// view layer (QDesktopServices is Qt Gui); models take this interface.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // False when the desktop could not be asked to open it.
    virtual bool openUrl(const QUrl &url) = 0;
};

} // namespace tamlo
