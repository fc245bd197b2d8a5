#pragma once

#include <QString>
#include <QVariant>

// Sends one named command of the live channel from a view's action. A command
// that fails goes to the handler of uncaught errors instead of into QML.
void invokeLiveCommand(const QString &name, const QVariant &data = {});
