#include "sync/SyncOperation.h"

#include "platform/Json.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <array>

namespace tamlo {

namespace {

const QString kPayloadKey = QStringLiteral("_0");

const std::array<QString, 6> &caseNames()
{
    static const std::array<QString, 6> names{
        QStringLiteral("uploadSession"),  QStringLiteral("uploadAppPreference"),
        QStringLiteral("uploadLocation"), QStringLiteral("uploadScore"),
        QStringLiteral("uploadInsight"),  QStringLiteral("uploadWebsitePreference"),
    };
    return names;
}

template <typename Row> SyncOperation decodeRow(const QJsonObject &wrapper)
{
    return SyncOperation(Row::fromJson(json::requiredObject(wrapper, kPayloadKey), DateCoding::referenceDate));
}

} // namespace

QString SyncOperation::caseName() const
{
    return caseNames()[m_row.index()];
}

QString SyncOperation::table() const
{
    return std::visit([](const auto &row) { return std::decay_t<decltype(row)>::kTable; }, m_row);
}

QUuid SyncOperation::rowId() const
{
    return std::visit([](const auto &row) { return row.id; }, m_row);
}

QUuid SyncOperation::ownerId() const
{
    return std::visit([](const auto &row) { return row.userId; }, m_row);
}

QString SyncOperation::description() const
{
    return caseName() + u'(' + uuidString(rowId()) + u')';
}

QJsonObject SyncOperation::toJson() const
{
    const QJsonObject row = std::visit([](const auto &r) { return r.toJson(DateCoding::referenceDate); }, m_row);
    return QJsonObject{{caseName(), QJsonObject{{kPayloadKey, row}}}};
}

SyncOperation SyncOperation::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw json::DecodeError(QStringLiteral("SyncOperation: expected an object"));
    const QJsonObject object = value.toObject();
    int found = -1;
    int count = 0;
    for (int i = 0; i < int(caseNames().size()); ++i) {
        if (object.contains(caseNames()[size_t(i)])) {
            found = i;
            ++count;
        }
    }
    if (count != 1)
        throw json::DecodeError(QStringLiteral("Invalid number of keys found, expected one."));
    const QJsonObject wrapper = json::requiredObject(object, caseNames()[size_t(found)]);
    switch (Kind(found)) {
    case Kind::uploadSession:
        return decodeRow<FocusSessionDTO>(wrapper);
    case Kind::uploadAppPreference:
        return decodeRow<AppPreferenceDTO>(wrapper);
    case Kind::uploadLocation:
        return decodeRow<SavedLocationDTO>(wrapper);
    case Kind::uploadScore:
        return decodeRow<FocusScoreDTO>(wrapper);
    case Kind::uploadInsight:
        return decodeRow<AIInsightDTO>(wrapper);
    case Kind::uploadWebsitePreference:
        return decodeRow<WebsitePreferenceDTO>(wrapper);
    }
    throw json::DecodeError(QStringLiteral("Invalid number of keys found, expected one."));
}

QByteArray SyncOperation::encodeQueue(const QList<SyncOperation> &queue)
{
    QJsonArray array;
    for (const SyncOperation &operation : queue)
        array.append(operation.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<SyncOperation> SyncOperation::decodeQueue(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw json::DecodeError(QStringLiteral("the queue is not JSON: ") + error.errorString());
    if (!document.isArray())
        throw json::DecodeError(QStringLiteral("the queue is not an array"));
    QList<SyncOperation> queue;
    for (const QJsonValue &element : document.array())
        queue.append(fromJson(element));
    return queue;
}

} // namespace tamlo
