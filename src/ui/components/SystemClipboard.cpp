/*
 * Implements Clipboard over Qt's application clipboard and returns one shared, stateless
 * function-local static instance for the views.
 */
#include "ui/components/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tamlo {

void SystemClipboard::setText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

Clipboard &systemClipboard()
{
    static SystemClipboard clipboard;
    return clipboard;
}

} // namespace tamlo
