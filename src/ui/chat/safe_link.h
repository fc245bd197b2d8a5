#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The one rule for opening an address found in chat text: only http, https and
// ftp addresses open, and an address written without a scheme gets "https://".
// Anything else (javascript:, file:, custom handlers ...) never reaches the
// desktop's handler.
class SafeLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The address to open, or an empty QUrl when the text may not be opened.
    static QUrl address(const QString &text);

    // Opens the address with the desktop's default handler; false (with
    // "Could not launch <text>" on the debug output) when it is refused or fails.
    Q_INVOKABLE bool open(const QString &text) const;
};
