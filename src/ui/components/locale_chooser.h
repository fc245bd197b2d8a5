#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The language selection for views: the signed-in scaffold returns to the
// desktop's language at every build, the language menu picks one explicitly.
// Both run without waiting; TranslationProvider publishes the new tree.
class LocaleChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static LocaleChooser *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE void useDeviceLocale();
    // "es" selects Spanish, any other code English; the desktop is no longer followed.
    Q_INVOKABLE void setLocale(const QString &languageCode);
};
