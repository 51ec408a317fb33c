#pragma once

#include <QDateTime>
#include <QString>

namespace tamlo {

// One browser's active site, as the browser extension reported it.
struct WebsiteInfo
{
    QString domain;         // never empty
    QString browser;        // the browser's name as reported, or "unknown"
    bool incognito = false; // a private tab
    QDateTime timestamp;    // when the report arrived (our clock, not the message's)

    friend bool operator==(const WebsiteInfo &, const WebsiteInfo &) = default;
};

} // namespace tamlo
