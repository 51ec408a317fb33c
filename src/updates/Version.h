#pragma once

#include <QList>
#include <QStringView>

#include <optional>

namespace tamlo {

// A release version: dot-separated decimal numbers ("1.4.2"). Missing trailing
// segments count as 0, so "1.4" and "1.4.0" are the same version.
class Version
{
public:
    // Nothing for text that is not such a version (letters, empty segments, a
    // segment of more than nine digits, more than eight segments).
    static std::optional<Version> parse(QStringView text);

    const QList<quint32> &segments() const { return m_segments; }

    // Segment by segment, from the left.
    friend std::strong_ordering operator<=>(const Version &a, const Version &b);
    friend bool operator==(const Version &a, const Version &b) { return (a <=> b) == 0; }

private:
    QList<quint32> m_segments;
};

// candidate is a valid version newer than running (a running version that does not
// parse is never updated from).
bool isNewerVersion(QStringView candidate, QStringView running);

} // namespace tamlo
