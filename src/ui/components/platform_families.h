#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The platform families and their rows for views. Each row is a map with
// "platformId", "asset", "selected", "size", "spacing", "name" and "color".
class PlatformFamilies : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static PlatformFamilies *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE QVariantList fathers() const;
    // The rows of the family with the given family id (2, 3, 4, 1 or 21), selected
    // by `ids`; an unknown family gives none.
    Q_INVOKABLE QVariantList children(int familyId, const QList<int> &ids) const;
    Q_INVOKABLE QColor color(int platformId) const;
    // The platform picker's five families in the order PlayStation, Xbox, PC
    // Gaming, Nintendo, Mobile, each found by name among fathers() (the first
    // father when none has it), with "children": the family's rows, none selected.
    Q_INVOKABLE QVariantList pickerFamilies() const;
    // The picker grid's columns for the available width: 3 from 600, 2 from 400, else 1.
    Q_INVOKABLE int pickerColumns(qreal width) const;
};
