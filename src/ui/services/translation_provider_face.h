#pragma once

#include "i18n/translation_provider.h"

#include <QQmlEngine>

// QML's translation provider: `TranslationProvider.text("GROUP.KEY")`, bound
// to `TranslationProvider.revision` so a language change redraws at once.
struct TranslationProviderFace {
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
