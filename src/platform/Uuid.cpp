/*
 * Formats UUIDs without braces, in upper or lower case, and parses only the plain 36-character
 * hyphenated form, refusing braced or otherwise varied text before QUuid sees it.
 */
#include "platform/Uuid.h"

namespace tamlo {

QString uuidString(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString uuidStringLower(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

std::optional<QUuid> parseUuid(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphenPlace = (i == 8 || i == 13 || i == 18 || i == 23);
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        // Hyphens must sit at 8, 13, 18 and 23, and every other character must be a hex digit of
        // either case.
        if (hyphenPlace ? u != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<QString> canonicalUuid(const QString &text)
{
    const auto uuid = parseUuid(text);
    if (!uuid)
        return std::nullopt;
    return uuidString(*uuid);
}

QUuid newUuid()
{
    return QUuid::createUuid();
}

} // namespace tamlo
