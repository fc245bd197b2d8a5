#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The list of platform ids that a platform picker edits. The caller owns this
// object, hands it to the picker and reads `ids` when it saves: QML arrays are
// copies, so the list itself lives here. Choosing a platform appends its id
// once; clearing it removes every occurrence; ids that no toggle carries stay
// as they are.
class PlatformSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<int> ids READ ids WRITE setIds NOTIFY idsChanged)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY idsChanged)

public:
    using QObject::QObject;

    QList<int> ids() const { return m_ids; }
    void setIds(const QList<int> &ids);
    bool isEmpty() const { return m_ids.isEmpty(); }

    Q_INVOKABLE bool isSelected(int platformId) const { return m_ids.contains(platformId); }
    // Selects a platform that is not selected and clears one that is.
    Q_INVOKABLE void toggle(int platformId);
    // True when any of the ids is selected (a family card's active look).
    Q_INVOKABLE bool anySelected(const QList<int> &platformIds) const;

signals:
    void idsChanged();

private:
    QList<int> m_ids;
};
