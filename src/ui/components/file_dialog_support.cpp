/*
 * Builds throwaway QML components to learn whether the file dialog would load, first the public
 * type and then the drawn one behind it, and passes on the first error text found. The result is
 * not kept, so canOpen() repeats the probe at each call and logs each failure.
 */
#include "ui/components/file_dialog_support.h"

#include "core/logger.h"
#include "ui/components/view_log.h"

#include <QQmlComponent>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

QString errorsOf(const QQmlComponent &component)
{
    return component.isReady() ? QString() : component.errorString().trimmed();
}

} // namespace

namespace FileDialogSupport {

QString problem(QQmlEngine *engine)
{
    if (!engine)
        return u"no QML engine to build the file dialog in"_s;
    QQmlComponent element(engine);
    element.setData("import QtQuick.Dialogs\nFileDialog {}\n", QUrl());
    // A failed import ends the probe here with its own errors, before the drawn dialog is tried.
    if (!element.isReady())
        return errorsOf(element);
    // The drawn dialog as QtQuick.Dialogs 6.4 builds it when it opens: from this
    // address, through the engine's style selector.
    const QQmlComponent drawn(
        engine, QUrl(u"qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml"_s));
    return errorsOf(drawn);
}

} // namespace FileDialogSupport

bool FileDialogs::canOpen() const
{
    const QString problem = FileDialogSupport::problem(qmlEngine(this));
    if (!problem.isEmpty())
        Logger(uiLog(), u"FileDialogs"_s).warning(u"The file dialog cannot open: "_s + problem);
    return problem.isEmpty();
}
