#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace tamlo {

// One release in the update feed ("appcast.xml"): an RSS 2.0 item with our own
// elements in the namespace kAppcastNamespace.
//
//   <item>
//     <title>Tamlo 1.4.2</title>
//     <tamlo:version>1.4.2</tamlo:version>
//     <tamlo:platform>linux-x86_64</tamlo:platform>
//     <enclosure url="https://…/Tamlo-1.4.2-Linux.tar.gz" length="4812733"
//                type="application/gzip" tamlo:signature="<Ed25519 signature, base64>"/>
//   </item>
struct AppcastItem
{
    QString title;
    QString version; // a valid Version, shown to the person as it is written
    QString platform;
    QUrl archiveUrl;      // https only
    qint64 length = 0;    // bytes of the archive, 1 to kMaxArchiveBytes
    QByteArray signature; // 64 bytes: Ed25519 over the whole archive

    friend bool operator==(const AppcastItem &, const AppcastItem &) = default;
};

inline constexpr char kAppcastNamespace[] = "urn:tamlo:update:1";
inline constexpr qint64 kMaxAppcastBytes = 1024 * 1024;
inline constexpr qint64 kMaxArchiveBytes = 512LL * 1024 * 1024;

// The platform name of this build's items: "linux-" and the CPU architecture as
// Qt names it ("linux-x86_64", "linux-arm64").
QString currentAppcastPlatform();

// The feed's items that are complete and well-formed; items with a missing or bad
// field (a version that does not parse, a plain-HTTP archive, a length out of range,
// a signature that is not 64 bytes) are left out. Refused as a whole: text that is
// not well-formed XML, a document type declaration (so no entity is ever
// expanded), a root other than <rss>, more than kMaxAppcastBytes.
std::variant<QList<AppcastItem>, QString> parseAppcast(const QByteArray &xml);

// The newest item of the platform that is newer than the running version.
std::optional<AppcastItem> newestUpdate(const QList<AppcastItem> &items, const QString &platform,
                                        const QString &runningVersion);

} // namespace tamlo
