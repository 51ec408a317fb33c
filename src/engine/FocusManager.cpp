/*
 * Keeps one process-wide FocusManager behind a replaceable pointer. shared() falls back to a
 * function-local static when none is installed.
 */
#include "engine/FocusManager.h"

namespace tamlo {

namespace {

FocusManager *&sharedSlot()
{
    static FocusManager *manager = nullptr;
    return manager;
}

} // namespace

void FocusManager::setFocusLevel(FocusLevel level)
{
    m_focusLevel = level;
    emit focusLevelChanged();
}

FocusManager &FocusManager::shared()
{
    FocusManager *&slot = sharedSlot();
    if (!slot) {
        // Made once; if the slot is later cleared, the next call points back at it.
        static FocusManager manager;
        slot = &manager;
    }
    return *slot;
}

void FocusManager::setShared(FocusManager *manager)
{
    sharedSlot() = manager;
}

} // namespace tamlo
