/*
 * Parses the update feed with a streaming XML reader and picks the release to offer. parseAppcast
 * walks the tokens once, collecting an item's fields between <item> and </item>. It passes them
 * through completeItem, which keeps the item only when every field checks out. newestUpdate then
 * filters the kept items by platform and by the running version.
 */
#include "updates/Appcast.h"

#include "updates/Version.h"

#include <QSysInfo>
#include <QXmlStreamReader>

namespace tamlo {

namespace {

const QString kNamespace = QString::fromLatin1(kAppcastNamespace);

// Our elements must carry the feed namespace exactly, while plain ones (isPlain) must carry none,
// so a prefixed <title> or <item> is ignored.
bool isOurs(const QXmlStreamReader &reader, QLatin1StringView name)
{
    return reader.namespaceUri() == kNamespace && reader.name() == name;
}

bool isPlain(const QXmlStreamReader &reader, QLatin1StringView name)
{
    return reader.namespaceUri().isEmpty() && reader.name() == name;
}

// An item from its fields; nothing when one is missing or bad.
std::optional<AppcastItem> completeItem(AppcastItem item, const QString &lengthText, const QString &signatureText)
{
    if (!Version::parse(item.version) || item.platform.isEmpty())
        return std::nullopt;
    if (!item.archiveUrl.isValid() || item.archiveUrl.scheme() != QLatin1String("https") ||
        item.archiveUrl.host().isEmpty())
        return std::nullopt;
    bool ok = false;
    // Example: "4812733" parses to 4812733 bytes. Text that is not a whole number, zero, a
    // negative or more than 512 MiB drops the item.
    item.length = lengthText.trimmed().toLongLong(&ok);
    if (!ok || item.length <= 0 || item.length > kMaxArchiveBytes)
        return std::nullopt;
    // Any character outside base64 fails the decode instead of being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(signatureText.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64)
        return std::nullopt;
    item.signature = decoded.decoded;
    return item;
}

} // namespace

QString currentAppcastPlatform()
{
    return QStringLiteral("linux-") + QSysInfo::buildCpuArchitecture();
}

std::variant<QList<AppcastItem>, QString> parseAppcast(const QByteArray &xml)
{
    // Checked before any parsing, so an oversized feed is never read at all.
    if (xml.size() > kMaxAppcastBytes)
        return QStringLiteral("The update feed is too large.");
    QXmlStreamReader reader(xml);
    QList<AppcastItem> items;
    bool sawRoot = false;
    bool inItem = false;
    AppcastItem item;
    QString length;
    QString signature;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Refused as soon as the reader reports it, as is any entity reference, before the items
        // are returned.
        if (token == QXmlStreamReader::DTD)
            return QStringLiteral("The update feed declares a document type, which is not allowed.");
        if (token == QXmlStreamReader::EntityReference)
            return QStringLiteral("The update feed refers to an entity, which is not allowed.");
        if (token == QXmlStreamReader::StartElement) {
            // The first element decides: it must be a plain <rss>, or the whole feed is refused.
            if (!sawRoot) {
                if (!isPlain(reader, QLatin1StringView("rss")))
                    return QStringLiteral("The update feed is not an RSS document.");
                sawRoot = true;
            } else if (isPlain(reader, QLatin1StringView("item"))) {
                inItem = true;
                // Each <item> starts from empty fields, so nothing carries over from the item
                // before it.
                item = {};
                length.clear();
                signature.clear();
            } else if (inItem && isPlain(reader, QLatin1StringView("title"))) {
                // Fields count only inside an item, so the channel's own <title> is ignored.
                // readElementText leaves the reader on the element's end tag.
                item.title = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (inItem && isOurs(reader, QLatin1StringView("version"))) {
                item.version = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (inItem && isOurs(reader, QLatin1StringView("platform"))) {
                item.platform = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (inItem && isPlain(reader, QLatin1StringView("enclosure"))) {
                const QXmlStreamAttributes attributes = reader.attributes();
                item.archiveUrl = QUrl(attributes.value(QLatin1String("url")).toString().trimmed(), QUrl::StrictMode);
                length = attributes.value(QLatin1String("length")).toString();
                // The signature attribute must be in the feed namespace. An unprefixed one yields
                // empty text, and the item is dropped.
                signature = attributes.value(kNamespace, QLatin1String("signature")).toString();
            }
        } else if (token == QXmlStreamReader::EndElement && inItem && isPlain(reader, QLatin1StringView("item"))) {
            inItem = false;
            if (auto complete = completeItem(item, length, signature))
                items.append(std::move(*complete));
        }
    }
    // An error partway through discards every item collected so far.
    if (reader.hasError())
        return QStringLiteral("The update feed is not well-formed XML: ") + reader.errorString();
    if (!sawRoot)
        return QStringLiteral("The update feed is empty.");
    return items;
}

std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, const QString &platform,
                                        const QString &runningVersion)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem &item : items) {
        if (item.platform != platform || !isNewerVersion(item.version, runningVersion))
            continue;
        // Items from parseAppcast always hold a version that parses, which these dereferences rely
        // on. With equal versions, the first one listed is kept.
        if (!newest || *Version::parse(item.version) > *Version::parse(newest->version))
            newest = item;
    }
    return newest;
}

} // namespace tamlo
