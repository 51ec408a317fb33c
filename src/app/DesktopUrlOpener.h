#pragma once

#include "platform/UrlOpener.h"

namespace tamlo {

// Opens addresses with the desktop's default application (QDesktopServices).
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace tamlo
