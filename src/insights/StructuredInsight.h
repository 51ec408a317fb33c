#pragma once

#include "insights/DetectedPattern.h"
#include "insights/InsightFingerprint.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// One insight as the person sees it. A plain value; every maker gives it a fresh id.
struct StructuredInsight
{
    QUuid id;
    QString headline; // the AI reply's "header"
    QString what;
    QString how;
    QString action;
    DetectedPattern pattern;
    QDateTime timestamp;
    std::optional<InsightFingerprint> fingerprint; // absent when rebuilt from the cache
    std::optional<QString> primaryEntity;
};

} // namespace tamlo
