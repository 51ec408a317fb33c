/*
 * Turns upload-queue entries into JSON and back. Each operation becomes an object with one member,
 * named by the case name at its variant index, that wraps the row under a payload key. Decoding
 * finds the one case name present and uses that index to pick the row type's fromJson from a table
 * built from the variant's alternatives. The accessors visit the variant to read the table, id and
 * owner that every row type has. encodeQueue and decodeQueue apply this to a whole list.
 */
#include "sync/SyncOperation.h"

#include "platform/Json.h"
#include "platform/Uuid.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>
#include <utility>

namespace tamlo {

namespace {

const QString kPayloadKey = QStringLiteral("_0");

template <typename Row> SyncOperation decodeRow(const QJsonObject &wrapper)
{
    return SyncOperation(Row::fromJson(json::requiredObject(wrapper, kPayloadKey), DateCoding::referenceDate));
}

// The row of the kind at `index` (the order of SyncOperation::Row), read from its wrapper.
template <std::size_t... I>
SyncOperation decodeKind(std::size_t index, const QJsonObject &wrapper, std::index_sequence<I...>)
{
    using Decode = SyncOperation (*)(const QJsonObject &);
    // The table follows the index sequence of the variant, so entry i decodes alternative i, the
    // same position kCaseNames uses; an index taken from the case-name loop is therefore always in
    // range.
    static constexpr Decode decoders[] = {&decodeRow<std::variant_alternative_t<I, SyncOperation::Row>>...};
    return decoders[index](wrapper);
}

QString caseNameAt(std::size_t index)
{
    const std::u16string_view name = SyncOperation::kCaseNames[index];
    return QString::fromUtf16(name.data(), qsizetype(name.size()));
}

} // namespace

QString SyncOperation::caseName() const
{
    return caseNameAt(m_row.index());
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

bool SyncOperation::isSameRow(const SyncOperation &other) const
{
    // Checking the index first keeps rows of two kinds with the same id and owner apart.
    return m_row.index() == other.m_row.index() && rowId() == other.rowId() && ownerId() == other.ownerId();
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
    std::optional<std::size_t> found;
    int count = 0;
    // Every case name is tested rather than stopping at the first. An object holding both
    // "uploadSession" and "uploadScore" counts 2; one holding only unknown members counts 0, and
    // both throw below.
    for (std::size_t i = 0; i < std::size(kCaseNames); ++i) {
        if (object.contains(caseNameAt(i))) {
            found = i;
            ++count;
        }
    }
    if (count != 1)
        throw json::DecodeError(QStringLiteral("Invalid number of keys found, expected one."));
    const QJsonObject wrapper = json::requiredObject(object, caseNameAt(*found));
    // The index sequence spans the variant's size, which the header's static_assert ties to the
    // number of case names.
    return decodeKind(*found, wrapper, std::make_index_sequence<std::variant_size_v<Row>>());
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
    // The parse error is checked first, because a failed parse leaves a null document that would
    // otherwise only be reported as "not an array".
    if (error.error != QJsonParseError::NoError)
        throw json::DecodeError(QStringLiteral("the queue is not JSON: ") + error.errorString());
    if (!document.isArray())
        throw json::DecodeError(QStringLiteral("the queue is not an array"));
    QList<SyncOperation> queue;
    // fromJson throws on a bad element, which stops the loop and fails the whole list.
    for (const QJsonValue &element : document.array())
        queue.append(fromJson(element));
    return queue;
}

} // namespace tamlo
