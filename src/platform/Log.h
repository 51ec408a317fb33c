#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace tamlo::log {

// Two kinds of diagnostic line:
//  - print(): lines that belong to the program's standard output (the session save
//    path, the launch sync, the save at termination). Always written.
//  - TAMLO_DEBUG(...): debug-only lines, compiled out of release builds.
// Neither ever carries a key, a token or a whole user identifier (shortUserId).

// Whether this build writes the debug-only lines (Debug builds do). Defined by the
// platform library, so that code built without the program's log setting (test
// suites and tools, see TamloCompilerOptions.cmake) reads the library's answer.
extern const bool kDebugEnabled;

void print(const QString &line);
void debug(const QString &line);

// Tests capture lines instead of writing them. Passing an empty function restores
// the standard streams.
using Sink = std::function<void(const QString &line, bool isDebug)>;
void setSink(Sink sink);

// The first 8 characters of a user identifier, the only part ever logged.
QString shortUserId(const QString &userId);

// "jane.doe@example.com" -> "j***@example.com"; text without "@" -> "***".
QString maskEmail(const QString &email);

// The default text of a moment in printed lines: UTC to the second with the zone
// offset, "2025-01-31 08:00:00 +0000"; "nil" for an invalid moment.
QString describe(const QDateTime &moment);

// The default text of a number in printed lines: the shortest form that reads
// back exactly, whole numbers with ".0" ("75.0", "60.5", "0.1", "1e+16").
QString describe(double value);

} // namespace tamlo::log

// The program's own code is built with TAMLO_DEBUG_LOGS set to 1 (Debug) or 0; the
// argument is not evaluated in release builds.
#ifdef TAMLO_DEBUG_LOGS
#define TAMLO_DEBUG(line)                                                                                              \
    do {                                                                                                               \
        if constexpr (TAMLO_DEBUG_LOGS != 0)                                                                           \
            ::tamlo::log::debug(line);                                                                                 \
    } while (false)
#endif
