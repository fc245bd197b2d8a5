#pragma once

#include "i18n/app_locale.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class LocaleSettings;
class QJSEngine;
class QQmlEngine;
class Translations;

// Hands the current tree to the views. Its state is the current language and
// that language's tree; `revision` grows each time the tree changes, so a QML
// binding that reads it re-evaluates when the language changes:
//
//     text: TranslationProvider.revision, TranslationProvider.text("HEADER.HOME")
//     text: TranslationProvider.revision, TranslationProvider.text("CHAT.SAY_HI_TO", {name: user.name})
class TranslationProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ languageCode NOTIFY translationsChanged)
    Q_PROPERTY(int revision READ revision NOTIFY translationsChanged)

public:
    explicit TranslationProvider(LocaleSettings &settings, QObject *parent = nullptr);

    // The provider of LocaleSettings::instance().
    static TranslationProvider &instance();
    // The QML singleton: the process-wide instance, owned by C++.
    static TranslationProvider *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    AppLocale appLocale() const;
    const Translations &translations() const { return *m_tree; }
    // The toolkit's locale for the current language.
    QLocale toolkitLocale() const { return QLocale(languageCode()); }
    QString languageCode() const;
    int revision() const { return m_revision; }

    // The flat lookup for views: the text under the key's full dotted name with
    // the named values spliced in. A name that is not a key, a missing value or
    // an unknown value name gives the empty text and a line on the debug output.
    Q_INVOKABLE QString text(const QString &key, const QVariantMap &params = {}) const;

signals:
    void translationsChanged();

private:
    void adoptCurrentTranslations();

    LocaleSettings &m_settings;
    const Translations *m_tree;
    int m_revision = 0;
};
