#pragma once

#include "api/user_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The account-deletion button's logic. confirm() sends the password once; a
// confirm while a request runs is ignored, so a double click never sends the
// password twice. On the service's "ok" it shows the deletion toast, emits
// deleted() (the dialog closes), signs out completely and, one second after
// the sign-out, goes to "/". Any other answer shows the service's translated
// alert and the dialog stays. The password reaches no log.
class AccountDeletion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit AccountDeletion(QObject *parent = nullptr);

    bool running() const { return m_running; }

    Q_INVOKABLE void confirm(const QString &password);

    static constexpr int deletedToastMs = 5000;
    static constexpr int landingDelayMs = 1000;

signals:
    void runningChanged();
    void deleted();

private:
    static QCoro::Task<> deleteAccount(QPointer<AccountDeletion> self, QString password);
    // Goes on after the button is gone: the page goes away during the sign-out.
    static QCoro::Task<> signOutAndLeave();
    void setRunning(bool running);

    UserService m_service;
    bool m_running = false;
};
