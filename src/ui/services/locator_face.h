#pragma once

#include "shell/service_locator.h"

#include <QQmlEngine>

// The base of a QML singleton that shows a locator instance: QML gets the very
// object C++ code gets from the locator, owned by C++.
template <typename T> struct LocatorFace {
    static T *create(QQmlEngine *, QJSEngine *)
    {
        T *instance = &ServiceLocator::instance().get<T>();
        QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
        return instance;
    }
};
