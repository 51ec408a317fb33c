#pragma once

#include "insights/NotificationType.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>

namespace tamlo {

// One in-app banner, identified by its id. Constructed memberwise.
struct InsightNotification
{
    QUuid id;
    NotificationType type = NotificationType::sessionInsight;
    QString title;   // the bold first line
    QString message; // the second line
    QDateTime timestamp;
    // Run when the banner is tapped; the banners the program makes carry none.
    std::function<void()> action;
};

} // namespace tamlo
