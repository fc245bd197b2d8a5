#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

// Whether QtQuick.Dialogs' file dialog can open in an engine. Where the
// platform offers no native dialog, Qt draws one in QML, and that one needs
// Qt.labs.folderlistmodel. When it cannot be built, Qt 6.4 only warns at the
// dialog's creation and then crashes inside open(). Building the drawn dialog's
// type ahead turns a missing module into an error a screen can show.
namespace FileDialogSupport {

// Empty when the dialog can be built in the engine, else the engine's errors.
QString problem(QQmlEngine *engine);

} // namespace FileDialogSupport

// The same check for views: `FileDialogs.canOpen()` before building a file dialog.
class FileDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Whether a file dialog can be built in this object's engine; the reason
    // why not goes to the log as a warning.
    Q_INVOKABLE bool canOpen() const;
};
