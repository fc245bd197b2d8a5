#pragma once

#include "api/auth_service.h"
#include "models/user.h"
#include "ui/components/platform_selection.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The two steps of sign-up over one RegisterModel. Step one asks the service
// whether the user name and e-mail address are free and keeps the values only
// once it says so (`stepOneVerified`); any edit of the four fields, a refusal
// and the way back clear the flag again, so step two never registers values
// the service did not check. Step two edits `platforms` through the picker
// and creates the account. Each step sends one request at a time and waits
// for it no longer than guestRequestLimit.
class RegisterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool verifying READ isVerifying NOTIFY verifyingChanged)
    Q_PROPERTY(bool signingUp READ isSigningUp NOTIFY signingUpChanged)
    Q_PROPERTY(bool stepOneVerified READ isStepOneVerified NOTIFY stepOneVerifiedChanged)
    Q_PROPERTY(PlatformSelection *platforms READ platforms CONSTANT)

public:
    static constexpr int nameMaxLength = 20;
    static constexpr int userNameMaxLength = 20;
    static constexpr int passwordMinLength = 6;

    explicit RegisterController(QObject *parent = nullptr);

    bool isVerifying() const { return m_verifying; }
    bool isSigningUp() const { return m_signingUp; }
    bool isStepOneVerified() const { return m_stepOneVerified; }
    PlatformSelection *platforms() { return &m_platforms; }
    // The values step two registers: the verified texts and the chosen platforms.
    RegisterModel model() const;

    // Step one; false when nothing was sent (busy, or a value breaks its rule).
    Q_INVOKABLE bool verify(QString name, QString username, QString email, QString password);
    // A step-one field changed, or the visitor went back to step one.
    Q_INVOKABLE void clearStepOne();
    // Step two; without a platform it alerts and sends nothing.
    Q_INVOKABLE bool signUp();

signals:
    void verifyingChanged();
    void signingUpChanged();
    void stepOneVerifiedChanged();
    // The service accepted step one: the pager moves on.
    void verified();

private:
    QCoro::Task<> runVerification(RegisterModel candidate);
    QCoro::Task<> runSignUp(RegisterModel model);
    void setVerifying(bool verifying);
    void setSigningUp(bool signingUp);
    void setStepOneVerified(bool verified);

    AuthService m_auth;
    RegisterModel m_model;
    PlatformSelection m_platforms;
    bool m_verifying = false;
    bool m_signingUp = false;
    bool m_stepOneVerified = false;
};
