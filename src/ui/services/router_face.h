#pragma once

#include "shell/router.h"
#include "ui/services/locator_face.h"

#include <QQmlEngine>

// QML's router: the locator's one instance.
struct RouterFace : LocatorFace<Router> {
    Q_GADGET
    QML_FOREIGN(Router)
    QML_NAMED_ELEMENT(Router)
    QML_SINGLETON
};
