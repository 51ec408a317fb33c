/*
 * Checks and serializes the three-string fingerprint, counting length in user-perceived grapheme
 * clusters rather than UTF-16 units.
 */
#include "insights/InsightFingerprint.h"

#include "platform/Json.h"

#include <QTextBoundaryFinder>

namespace tamlo {

namespace {

constexpr qsizetype kMaxFieldLength = 50;

bool isValidField(const QString &field)
{
    // The limit counts clusters: "é" written as e plus a combining accent has size 2 but counts as
    // 1.
    return !field.isEmpty() && graphemeCount(field) <= kMaxFieldLength;
}

} // namespace

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Counts the boundaries after position 0, so "" gives 0 and "ab" gives 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool InsightFingerprint::isStructurallyValid() const
{
    return isValidField(patternType) && isValidField(primaryMetric) && isValidField(timeScope);
}

QJsonObject InsightFingerprint::toJson() const
{
    return {
        {QStringLiteral("patternType"), patternType},
        {QStringLiteral("primaryMetric"), primaryMetric},
        {QStringLiteral("timeScope"), timeScope},
    };
}

InsightFingerprint InsightFingerprint::fromJson(const QJsonObject &object)
{
    return {
        json::requiredString(object, QStringLiteral("patternType")),
        json::requiredString(object, QStringLiteral("primaryMetric")),
        json::requiredString(object, QStringLiteral("timeScope")),
    };
}

size_t qHash(const InsightFingerprint &fingerprint, size_t seed) noexcept
{
    // Hashes exactly the fields that the defaulted == compares, so equal fingerprints hash alike.
    return qHashMulti(seed, fingerprint.patternType, fingerprint.primaryMetric, fingerprint.timeScope);
}

} // namespace tamlo
