#pragma once

#include "engine/FocusSession.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace tamlo {

// The plaintext of a session file, a JSON array of session records, read record by
// record: one record this build cannot read (a value a newer build wrote, a damaged
// field) is set aside on its own and the others are kept, and a record that does not
// change is written back byte for byte without being decoded at all.
namespace SessionDocument {

struct Range
{
    qsizetype offset = 0;
    qsizetype length = 0;
};

// The byte ranges of the array's elements, in order, found without decoding them.
// Throws json::DecodeError when the bytes are not one JSON array.
std::vector<Range> splitArray(QByteArrayView document);

// One record: throws json::DecodeError when it is not a session this build can read.
FocusSession decodeRecord(QByteArrayView record);
// The compact JSON of one session.
QByteArray encodeRecord(const FocusSession &session);

// Joins records into a document.
QByteArray join(const std::vector<QByteArrayView> &records);

} // namespace SessionDocument

} // namespace tamlo
