#pragma once

// Header-only; suites that include it link tamlo_platform.
#include "platform/FileRevealer.h"

#include <QStringList>

namespace tamlo::test {

// Records every file it is asked to reveal; shows nothing.
class FakeFileRevealer final : public FileRevealer
{
public:
    void revealFile(const QString &path) override { revealed << path; }

    QStringList revealed;
};

} // namespace tamlo::test
