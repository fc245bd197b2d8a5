#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The process's translation provider for the shared components, under the same
// name the feature modules use:
//
//     text: TranslationProvider.revision, TranslationProvider.text("UTILS.RELOAD")
class TranslationsFace : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TranslationProvider)
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY translationsChanged)
    Q_PROPERTY(int revision READ revision NOTIFY translationsChanged)

public:
    explicit TranslationsFace(QObject *parent = nullptr);

    static TranslationsFace *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    QString locale() const;
    int revision() const;
    Q_INVOKABLE QString text(const QString &key, const QVariantMap &params = {}) const;

signals:
    void translationsChanged();
};
