#pragma once

#include <QString>

namespace tamlo {

// The desktop's clipboard, written as plain text. The implementation lives in the
// view layer (QClipboard is Qt Gui); view models take this interface.
class Clipboard
{
public:
    virtual ~Clipboard() = default;

    // Replaces whatever the clipboard held with text.
    virtual void setText(const QString &text) = 0;
};

} // namespace tamlo
