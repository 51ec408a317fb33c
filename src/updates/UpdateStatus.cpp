/*
 * Derives the found version and the display sentence from the status's kind and text. unknown
 * breaks out of the switch to the same "Unknown" returned after it.
 */
#include "updates/UpdateStatus.h"

namespace tamlo {

std::optional<QString> UpdateStatus::availableVersion() const
{
    if (m_kind == Kind::updateAvailable)
        return m_text;
    return std::nullopt;
}

QString UpdateStatus::displayText() const
{
    switch (m_kind) {
    case Kind::updateAvailable:
        return QStringLiteral("Update available: ") + m_text;
    case Kind::error:
        return QStringLiteral("Error: ") + m_text;
    case Kind::unknown:
        break;
    case Kind::checking:
        return QStringLiteral("Checking...");
    case Kind::upToDate:
        return QStringLiteral("Up to date");
    }
    return QStringLiteral("Unknown");
}

} // namespace tamlo
