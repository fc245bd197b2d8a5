/*
 * Holds the state of one shared alert: the show methods pass through openWith, which overwrites
 * kind and text, and a single changed signal covers all three properties.
 */
#include "ui/components/alerts.h"

#include "i18n/server_error_texts.h"

#include <QQmlEngine>

Alerts::Alerts(QObject *parent)
    : QObject(parent)
{
}

Alerts &Alerts::instance()
{
    static Alerts alerts;
    return alerts;
}

Alerts *Alerts::create(QQmlEngine *, QJSEngine *)
{
    Alerts *alerts = &instance();
    // Keeps the QML engine from deleting the function-local static.
    QQmlEngine::setObjectOwnership(alerts, QQmlEngine::CppOwnership);
    return alerts;
}

void Alerts::showAlert(const QString &text)
{
    openWith(Warning, text);
}

void Alerts::showSuccesfulAlert(const QString &text)
{
    openWith(Success, text);
}

void Alerts::showErrorServerAlert(const QVariantMap &reply)
{
    openWith(Warning, getServerErrorTranslation(serverErrorCodeOf(reply)));
}

QVariantMap Alerts::networkErrorReply()
{
    return {{QStringLiteral("message"), networkErrorCode.toString()}};
}

void Alerts::close()
{
    // Closing a closed alert emits nothing; text and kind stay as they were after a close.
    if (m_open) {
        m_open = false;
        emit changed();
    }
}

void Alerts::openWith(Kind kind, const QString &text)
{
    m_kind = kind;
    m_text = text;
    m_open = true;
    emit changed();
}
