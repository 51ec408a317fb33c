#pragma once

#include <QByteArray>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace tamlo::test {

// The zone the figures of most zone-bound tests are written in: its offset from UTC
// and its daylight-saving changes (29 March and 25 October 2026) are in their
// expectations.
inline constexpr const char *kBerlinZone = "Europe/Berlin";

// Sets the process's time zone for its lifetime and puts the caller's back (or none)
// afterwards. A test whose figures depend on local days, hours or a daylight-saving
// change holds one, before anything it builds reads the local time, so that it
// passes whatever TZ its caller has.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone = kBerlinZone)
    {
        if (const char *before = std::getenv("TZ"))
            m_before = QByteArray(before);
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_before)
            setenv("TZ", m_before->constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<QByteArray> m_before;
};

} // namespace tamlo::test
