#pragma once

#include "sync/BackendRows.h"
#include "sync/FocusSessionDTO.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <iterator>
#include <string_view>
#include <variant>

namespace tamlo {

// One upsert waiting in the upload queue: a row and the table it goes to. The kind
// follows from the row's type; only session uploads are made by the program, the
// other kinds are carried out when a queue file holds them.
//
// JSON form: {"<case name>": {"_0": <row>}}, the row with the queue file's date
// coding (seconds since 2001).
//
// Row and kCaseNames are the one list of kinds (ARCHITECTURE.md, "Adding a row
// type"): everything else follows from them or fails to build without the new type.
class SyncOperation
{
public:
    using Row = std::variant<FocusSessionDTO, AppPreferenceDTO, SavedLocationDTO, FocusScoreDTO, AIInsightDTO,
                             WebsitePreferenceDTO>;
    // The queue file's name of each kind, in the order of Row.
    static constexpr std::u16string_view kCaseNames[] = {
        u"uploadSession", u"uploadAppPreference", u"uploadLocation",
        u"uploadScore",   u"uploadInsight",       u"uploadWebsitePreference",
    };
    static_assert(std::size(kCaseNames) == std::variant_size_v<Row>, "one case name for every row type");

    SyncOperation() = default;
    explicit SyncOperation(Row row)
        : m_row(std::move(row))
    {}

    static SyncOperation uploadSession(const FocusSessionDTO &row) { return SyncOperation(Row(row)); }

    const Row &row() const { return m_row; }
    // The case name: "uploadSession", "uploadAppPreference", …
    QString caseName() const;
    // The backend table of the row.
    QString table() const;
    // The row's identifier.
    QUuid rowId() const;
    // The person the row belongs to (its "user_id"): only their session may send it.
    QUuid ownerId() const;
    // The same row of the same person (perhaps another copy of it).
    bool isSameRow(const SyncOperation &other) const;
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
