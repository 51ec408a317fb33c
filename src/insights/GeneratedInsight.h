#pragma once

#include "insights/DetectedPattern.h"

#include <QDateTime>
#include <QString>

#include <variant>

namespace tamlo {

// An earlier insight text, handed back to the AI service so that it does not
// repeat itself.
struct GeneratedInsight
{
    // Where the text came from.
    struct AiSource
    {
        QString model; // the language model that wrote the text
    };
    struct TemplateSource
    {};
    struct HybridSource
    {};
    using InsightSource = std::variant<AiSource, TemplateSource, HybridSource>;

    QString text;
    QString key;
    DetectedPattern pattern;
    InsightSource source;
    QDateTime timestamp;
};

} // namespace tamlo
