#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <cstddef>

namespace tamlo {

// The short identity the AI service returns with every insight: what kind of
// pattern, which metric, which time span. Validation and de-duplication key on it.
struct InsightFingerprint
{
    QString patternType;
    QString primaryMetric;
    QString timeScope;

    // Each field non-empty and at most 50 characters as a person counts them
    // (extended grapheme clusters), nothing trimmed first.
    bool isStructurallyValid() const;

    // {"patternType", "primaryMetric", "timeScope"}, all strings. fromJson requires
    // the three (json::DecodeError otherwise) and ignores any other key.
    QJsonObject toJson() const;
    static InsightFingerprint fromJson(const QJsonObject &object);

    friend bool operator==(const InsightFingerprint &, const InsightFingerprint &) = default;
};

size_t qHash(const InsightFingerprint &fingerprint, size_t seed = 0) noexcept;

// The number of extended grapheme clusters of text.
qsizetype graphemeCount(const QString &text);

} // namespace tamlo
