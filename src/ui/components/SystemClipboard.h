#pragma once

#include "platform/Clipboard.h"

namespace tamlo {

// The desktop's clipboard through QClipboard (the Clipboard mode, which Ctrl+V pastes).
class SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
};

// The one the views share; it holds no state of its own.
Clipboard &systemClipboard();

} // namespace tamlo
