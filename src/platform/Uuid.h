#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// Identifiers travel as UUID text. Text from outside (files, the backend, URLs) is
// parsed and rendered again before it names a folder or goes into a query, so no
// text other than a canonical UUID can ever reach those places.

// The canonical upper-case hyphenated form, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
QString uuidString(const QUuid &uuid);

// Parses the 36-character hyphenated form in either case (nothing else: no braces,
// no surrounding space). Nothing for any other text.
std::optional<QUuid> parseUuid(const QString &text);

// parseUuid followed by uuidString.
std::optional<QString> canonicalUuid(const QString &text);

// Lower-case form, as the backend writes identifiers.
QString uuidStringLower(const QUuid &uuid);

// A fresh random identifier.
QUuid newUuid();

} // namespace tamlo
