#pragma once

#include "api/mail_service.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The password-recovery request: one at a time (`busy`); a refusal shows the
// translated alert, a failure an error toast, and a mailed link the success
// toast and `sent` (the form then empties its field).
class ForgotPasswordController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    static constexpr int toastMs = 5000;

    explicit ForgotPasswordController(QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }

    // False when nothing was sent (busy, or the address breaks the e-mail rule).
    Q_INVOKABLE bool submit(QString email);

signals:
    void busyChanged();
    void sent();

private:
    QCoro::Task<> request(QString email);
    void setBusy(bool busy);

    MailService m_mail;
    bool m_busy = false;
};
