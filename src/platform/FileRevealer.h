#pragma once

#include <QString>

namespace tamlo {

// Shows a file to the person in their file manager, selected in its folder (the
// reveal after a data export). Main thread; returns at once.
class FileRevealer
{
public:
    virtual ~FileRevealer() = default;

    // path: an absolute file path.
    virtual void revealFile(const QString &path) = 0;
};

} // namespace tamlo
