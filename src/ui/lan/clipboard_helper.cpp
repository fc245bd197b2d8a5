/*
 * Reads and writes the application's clipboard; without one, copying does nothing and reading
 * gives an empty string.
 */
#include "ui/lan/clipboard_helper.h"

#include <QClipboard>
#include <QGuiApplication>

void ClipboardHelper::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString ClipboardHelper::text()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}
