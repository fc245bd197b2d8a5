#pragma once

#include <QString>

// The system clipboard for plain text.
class ClipboardHelper {
public:
    static void copyText(const QString &text);
    static QString text();
};
