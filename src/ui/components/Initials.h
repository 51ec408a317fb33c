#pragma once

#include <QString>

namespace tamlo {

// The first count characters of text as a person sees them: an emoji, a flag or a
// letter with its accents counts as one and is never cut in half. Avatars build
// their initials with it.
QString leadingCharacters(const QString &text, qsizetype count);

} // namespace tamlo
