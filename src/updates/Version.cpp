/*
 * Parses dot-separated decimal versions into lists of unsigned segments and compares them segment
 * by segment, padding the shorter list with zeros; isNewerVersion parses both strings and compares
 * them.
 */
#include "updates/Version.h"

#include <compare>

namespace tamlo {

namespace {

constexpr qsizetype kMaxSegments = 8;
// Nine digits stay below 10^9, which fits a quint32, so the digit loop cannot overflow.
constexpr qsizetype kMaxSegmentDigits = 9;

} // namespace

std::optional<Version> Version::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    Version version;
    // split keeps empty parts, so "1..2" or a trailing dot gives an empty segment and fails.
    for (QStringView segment : text.split(u'.')) {
        if (segment.isEmpty() || segment.size() > kMaxSegmentDigits || version.m_segments.size() == kMaxSegments)
            return std::nullopt;
        quint32 value = 0;
        for (QChar c : segment) {
            // Only the ends were trimmed, so inner spaces or signs fail here.
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + quint32(c.unicode() - u'0');
        }
        version.m_segments.append(value);
    }
    return version;
}

std::strong_ordering operator<=>(const Version &a, const Version &b)
{
    const qsizetype count = qMax(a.m_segments.size(), b.m_segments.size());
    for (qsizetype i = 0; i < count; ++i) {
        // value(i, 0) reads 0 past the end, so "1.4" against "1.4.0" compares 1=1, 4=4, 0=0 and
        // ends equal.
        const quint32 left = a.m_segments.value(i, 0);
        const quint32 right = b.m_segments.value(i, 0);
        if (left != right)
            return left <=> right;
    }
    return std::strong_ordering::equal;
}

bool isNewerVersion(QStringView candidate, QStringView running)
{
    const std::optional<Version> newer = Version::parse(candidate);
    const std::optional<Version> current = Version::parse(running);
    return newer && current && *newer > *current;
}

} // namespace tamlo
