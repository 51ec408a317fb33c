#pragma once

#include "insights/StructuredInsight.h"

#include <QList>

namespace tamlo {

// What a weekly insight run reports: the accepted insights, in arrival order, and
// whether any request got a reply from the edge function before the deadline. A run
// whose every request failed (offline, signed out, server errors, deadline) has no
// replies; its empty list is not the week's answer.
struct WeeklyHeadlines
{
    QList<StructuredInsight> insights;
    bool receivedReplies = false;
};

} // namespace tamlo
