#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The home carousels' paging: a scroll that ends within one item of the end asks
// PlatformGamesBloc for the platform's next page (the holder drops it after the
// last page and throttles repeats).
class CarouselPaging : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static CarouselPaging *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE static void scrollEnded(qint64 platform, double offset, double itemExtent, double maxOffset);
};
