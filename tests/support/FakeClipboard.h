#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

namespace tamlo::test {

// Keeps every text written to it, oldest first.
class FakeClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override { written.append(text); }

    QStringList written;
};

} // namespace tamlo::test
