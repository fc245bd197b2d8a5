#pragma once

#include "api/user_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The user's-platforms page's logic. The page edits a copy of the user
// holder's platform list (`initialIds`, read when the page is built); save()
// sends it, and only an accepted change reaches the user holder and reloads
// the home's per-platform lists. An empty list is refused with a toast and
// nothing is sent; a save while one runs does nothing.
class PlatformsEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<int> initialIds READ initialIds CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit PlatformsEditor(QObject *parent = nullptr);

    QList<int> initialIds() const { return m_initialIds; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void save(const QList<int> &ids);

    static constexpr int emptyToastMs = 2000;
    static constexpr int resultToastMs = 3000;

signals:
    void busyChanged();
    void saved();

private:
    static QCoro::Task<> send(QPointer<PlatformsEditor> self, QList<int> ids);
    void setBusy(bool busy);

    UserService m_service;
    QList<int> m_initialIds;
    bool m_busy = false;
};
