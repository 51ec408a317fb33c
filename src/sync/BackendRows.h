#pragma once

#include "sync/RowCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tamlo {

// The personal-data rows other than the session row. Nothing in the program builds
// them; they exist so that queued uploads of their kinds (from a queue file or the
// legacy queue) can be read and carried out. Every field is required except
// AIInsightDTO::insightKey. fromJson throws json::DecodeError, toJson
// RowEncodingError.

struct AppPreferenceDTO
{
    static const QString kTable; // "app_preferences"

    QUuid id;
    QUuid userId;
    QString bundleId;
    QString appName;
    QString category;
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const AppPreferenceDTO &, const AppPreferenceDTO &) = default;
    static const QStringList &codingKeys();
    QJsonObject toJson(DateCoding coding) const;
    static AppPreferenceDTO fromJson(const QJsonObject &object, DateCoding coding);
};

struct SavedLocationDTO
{
    static const QString kTable; // "saved_locations"

    QUuid id;
    QUuid userId;
    QString name;
    double latitude = 0;
    double longitude = 0;
    double radius = 0;
    QString category;
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const SavedLocationDTO &, const SavedLocationDTO &) = default;
    static const QStringList &codingKeys();
    QJsonObject toJson(DateCoding coding) const;
    static SavedLocationDTO fromJson(const QJsonObject &object, DateCoding coding);
};

struct FocusScoreDTO
{
    static const QString kTable; // "focus_scores"

    QUuid id;
    QUuid userId;
    QDateTime date;
    qint64 score = 0;
    QMap<QString, QString> breakdown;
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const FocusScoreDTO &, const FocusScoreDTO &) = default;
    static const QStringList &codingKeys();
    QJsonObject toJson(DateCoding coding) const;
    static FocusScoreDTO fromJson(const QJsonObject &object, DateCoding coding);
};

struct AIInsightDTO
{
    static const QString kTable; // "ai_insights"

    QUuid id;
    QUuid userId;
    QString insightType;
    std::optional<QString> insightKey;
    QDateTime date;
    QString text;
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const AIInsightDTO &, const AIInsightDTO &) = default;
    static const QStringList &codingKeys();
    QJsonObject toJson(DateCoding coding) const;
    static AIInsightDTO fromJson(const QJsonObject &object, DateCoding coding);
};

struct WebsitePreferenceDTO
{
    static const QString kTable; // "website_preferences"

    QUuid id;
    QUuid userId;
    QString domain;
    QString category;
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const WebsitePreferenceDTO &, const WebsitePreferenceDTO &) = default;
    static const QStringList &codingKeys();
    QJsonObject toJson(DateCoding coding) const;
    static WebsitePreferenceDTO fromJson(const QJsonObject &object, DateCoding coding);
};

} // namespace tamlo
