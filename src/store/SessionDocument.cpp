/*
 * Splits a session file's JSON array into the byte ranges of its elements by scanning only
 * brackets and strings, decodes or encodes one record at a time, and joins raw record bytes back
 * into an array. splitArray checks only the array's framing, so each element still has to go
 * through decodeRecord, which throws json::DecodeError for a record that is not a readable
 * session. join takes raw views, so a record that was never decoded goes back unchanged.
 */
#include "store/SessionDocument.h"

#include "platform/Json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace tamlo::SessionDocument {

namespace {

bool isSpace(char c)
{
    // These are JSON's four whitespace characters; any other byte counts as part of an element.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::vector<Range> splitArray(QByteArrayView document)
{
    const auto fail = [](const char *why) { throw json::DecodeError(QString::fromLatin1(why)); };
    const qsizetype size = document.size();
    const char *data = document.data();
    qsizetype i = 0;
    const auto skipSpace = [&] {
        while (i < size && isSpace(data[i]))
            ++i;
    };

    skipSpace();
    if (i >= size || data[i] != '[')
        fail("not a JSON array");
    ++i;
    std::vector<Range> ranges;
    skipSpace();
    if (i < size && data[i] == ']') {
        ++i;
    } else {
        for (;;) {
            skipSpace();
            const qsizetype start = i;
            // Holds the closer each opened bracket expects, innermost last, so a comma or ']' ends
            // the element only at depth zero.
            std::vector<char> open; // the brackets the element is inside
            bool done = false;
            while (!done) {
                if (i >= size)
                    fail("the array does not end");
                const char c = data[i];
                if (c == '"') {
                    // Inside a text a backslash skips the next byte, so an escaped quote or
                    // bracket neither ends the text nor counts as structure; the ++i after the
                    // loop steps past the closing quote.
                    for (++i;; ++i) {
                        if (i >= size)
                            fail("a text does not end");
                        if (data[i] == '\\')
                            ++i;
                        else if (data[i] == '"')
                            break;
                    }
                    ++i;
                } else if (c == '{' || c == '[') {
                    open.push_back(c == '{' ? '}' : ']');
                    ++i;
                } else if (c == '}' || c == ']') {
                    if (open.empty()) {
                        if (c == '}')
                            fail("a bracket does not match");
                        // The ']' is not consumed here: the check after the loop sees it and ends
                        // the array.
                        done = true; // the array's own end
                    } else {
                        if (open.back() != c)
                            fail("a bracket does not match");
                        open.pop_back();
                        ++i;
                    }
                } else if (c == ',' && open.empty()) {
                    done = true;
                } else {
                    ++i;
                }
            }
            qsizetype end = i;
            // Trailing whitespace is trimmed from the range, and leading whitespace was skipped
            // before start. With "[1,]" the range after the comma is empty and fails here.
            while (end > start && isSpace(data[end - 1]))
                --end;
            if (end == start)
                fail("an element is missing");
            ranges.push_back({start, end - start});
            // done is set only at a top-level ',' or ']' while i is inside the buffer, so data[i]
            // is one of the two.
            if (data[i] == ']') {
                ++i;
                break;
            }
            ++i; // the comma
        }
    }
    skipSpace();
    if (i != size)
        fail("text follows the array");
    return ranges;
}

FocusSession decodeRecord(QByteArrayView record)
{
    QJsonParseError error{};
    // Parsed where it lies: a large file is not copied record by record.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(record.data(), record.size()), &error);
    if (error.error != QJsonParseError::NoError)
        throw json::DecodeError(error.errorString());
    if (!document.isObject())
        throw json::DecodeError(QStringLiteral("a session is not an object"));
    return FocusSession::fromJson(document.object());
}

QByteArray encodeRecord(const FocusSession &session)
{
    return QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact);
}

QByteArray join(const std::vector<QByteArrayView> &records)
{
    // This counts two brackets plus one byte per record for its comma, which is one more than the
    // commas needed.
    qsizetype size = 2;
    for (const QByteArrayView record : records)
        size += record.size() + 1;
    QByteArray document;
    document.reserve(size);
    document.append('[');
    for (const QByteArrayView record : records) {
        // A comma goes before every record but the first, judged by whether anything already
        // follows the '['.
        if (document.size() > 1)
            document.append(',');
        document.append(record);
    }
    document.append(']');
    return document;
}

} // namespace tamlo::SessionDocument
