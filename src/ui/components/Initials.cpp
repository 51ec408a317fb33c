/*
 * Cuts text after count grapheme clusters found by Qt's boundary finder, stopping early at the
 * end; a count of 0 or an empty text gives an empty string.
 */
#include "ui/components/Initials.h"

#include <QTextBoundaryFinder>

namespace tamlo {

QString leadingCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace tamlo
