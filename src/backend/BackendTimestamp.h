#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tamlo {

// Reads the backend's timestamps: "2026-03-01T10:00:00.123456+00:00" as Postgres
// writes them, "2026-03-01 10:00:00Z", an offset with or without a colon, a
// fraction of any length (cut to milliseconds), no zone meaning UTC. Nothing for
// any other text. Moments are written with isoMillisecondsUtc (RestQuery.h).
std::optional<QDateTime> parseBackendTimestamp(const QString &text);

namespace json {

// Strict readers in the manner of platform/Json.h: a text that is no timestamp
// fails like a wrong type (json::DecodeError naming the key).
QDateTime requiredTimestamp(const QJsonObject &o, const QString &key);
std::optional<QDateTime> optionalTimestamp(const QJsonObject &o, const QString &key);

} // namespace json

} // namespace tamlo
