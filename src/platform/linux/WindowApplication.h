#pragma once

#include "platform/FrontmostAppSource.h"
#include "platform/linux/DesktopAppIndex.h"

namespace tamlo {

// The application a window stands for, as every Linux source reports it: its
// installed application (DesktopAppIndex), described as on X11. A window of this
// process, or one that names ownDesktopId, is reported with ownDesktopId and this
// process, so that the program's own windows are known as its own.
FrontmostApp describeWindowApplication(DesktopAppIndex &index, const WindowIdentity &window, qint64 processId,
                                       const QString &ownDesktopId);

} // namespace tamlo
