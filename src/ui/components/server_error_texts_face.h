#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The server error and availability texts for views, in the current language at
// the moment of the call (bind to TranslationProvider.revision to follow it).
class ServerErrorTextsFace : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ServerErrorTexts)
    QML_SINGLETON

public:
    using QObject::QObject;

    static ServerErrorTextsFace *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The text for a code; an unknown code gives the generic text.
    Q_INVOKABLE QString translation(const QString &code) const;
    // The code of a failure handed to a view: a service error map or a code.
    Q_INVOKABLE QString codeOf(const QVariant &error) const;
    // The availability label for UserAvailability's position (0 everyone, 1 partners, 2 no).
    Q_INVOKABLE QString availability(int availability) const;
    Q_INVOKABLE QString userPageInvitation(int availability) const;
};
