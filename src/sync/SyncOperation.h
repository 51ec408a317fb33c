#pragma once

#include "sync/BackendRows.h"
#include "sync/FocusSessionDTO.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <variant>

namespace tamlo {

// One upsert waiting in the upload queue: a row and the table it goes to. The kind
// follows from the row's type; only session uploads are made by the program, the
// other kinds are carried out when a queue file holds them.
//
// JSON form: {"<case name>": {"_0": <row>}}, the row with the queue file's date
// coding (seconds since 2001).
class SyncOperation
{
public:
    enum class Kind {
        uploadSession,
        uploadAppPreference,
        uploadLocation,
        uploadScore,
        uploadInsight,
        uploadWebsitePreference,
    };
    using Row = std::variant<FocusSessionDTO, AppPreferenceDTO, SavedLocationDTO, FocusScoreDTO, AIInsightDTO,
                             WebsitePreferenceDTO>;

    SyncOperation() = default;
    explicit SyncOperation(Row row)
        : m_row(std::move(row))
    {}

    static SyncOperation uploadSession(const FocusSessionDTO &row) { return SyncOperation(Row(row)); }

    Kind kind() const { return Kind(m_row.index()); }
    const Row &row() const { return m_row; }
    // The case name: "uploadSession", "uploadAppPreference", …
    QString caseName() const;
    // The backend table of the row.
    QString table() const;
    // The row's identifier.
    QUuid rowId() const;
    // The person the row belongs to (its "user_id"): only their session may send it.
    QUuid ownerId() const;
    // "uploadSession(<id>)", for log lines.
    QString description() const;

    friend bool operator==(const SyncOperation &, const SyncOperation &) = default;

    // Throws RowEncodingError.
    QJsonObject toJson() const;
    // Throws json::DecodeError; "Invalid number of keys found, expected one." when
    // not exactly one member names a case (names compare case-sensitively; members
    // of other names are ignored).
    static SyncOperation fromJson(const QJsonValue &value);

    // The queue file's content: a compact JSON array, oldest first. Throws
    // RowEncodingError.
    static QByteArray encodeQueue(const QList<SyncOperation> &queue);
    // Throws json::DecodeError; one element that does not decode fails the list.
    static QList<SyncOperation> decodeQueue(const QByteArray &bytes);

private:
    Row m_row;
};

} // namespace tamlo
