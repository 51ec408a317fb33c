#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tamlo {

// Says text once to screen readers, as the outcome of what the person just did (a
// tab or a period selected, an export's result, a new level on the live card they
// are on): a notification in context's window that screen readers speak as it
// appears. Qt 6.4 has no announcement of its own, and the name and description
// changes it sends carry no text a screen reader can speak. Nothing when the window
// is not on screen.
void announceToScreenReaders(QWidget *context, const QString &text);

// What window last announced, while its notification shows; for tests.
std::optional<QString> lastAnnouncement(const QWidget *window);

} // namespace tamlo
