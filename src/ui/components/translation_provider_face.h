#pragma once

#include "i18n/translation_provider.h"

#include <QQmlEngine>

// The translation provider for the shared components, the same process-wide
// instance that Quorvane.Services hands the feature modules:
// `TranslationProvider.revision, TranslationProvider.text("GROUP.KEY")`.
struct ComponentsTranslationProvider {
    Q_GADGET
    QML_FOREIGN(TranslationProvider)
    QML_NAMED_ELEMENT(TranslationProvider)
    QML_SINGLETON

public:
    static TranslationProvider *create(QQmlEngine *engine, QJSEngine *jsEngine)
    {
        return TranslationProvider::create(engine, jsEngine);
    }
};
