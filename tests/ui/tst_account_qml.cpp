#include "core/configuration.h"
#include "peers/devserver_process.h"

#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Quorvane_ServicesPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_AccountPlugin)

// Gives the guest pages' QML tests the modules built into the test and the
// stand-in service that sign-up's first step asks.
class AccountSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        if (!m_service.start())
            qFatal("The stand-in service did not start: %s", qPrintable(m_service.errorText()));
        Configuration::instance().loadFromText(QStringLiteral("API_URL=") + m_service.baseUrl());
    }

    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }

private:
    DevserverProcess m_service;
};

QUICK_TEST_MAIN_WITH_SETUP(account, AccountSetup)
#include "tst_account_qml.moc"
