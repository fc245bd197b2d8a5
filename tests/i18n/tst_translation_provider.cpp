/*
 * Checks the object that brings translations to QML. A TranslationProvider is built on a
 * LocaleSettings, passes on its language and tree, and announces each real change through a signal
 * and a revision number that bindings can depend on. Most tests use a local pair of the two, so
 * the process-wide pair stays untouched until the last test. Failed lookups are seen through
 * DebugOutput, whose sink is replaced around every test.
 */
#include "app_locale_printer.h"
#include "core/debug_output.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "i18n/translations.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

class TestTranslationProvider : public QObject {
    Q_OBJECT

private:
    QStringList m_debugLines;

private slots:
    // Runs before every data row, so the lines counted in a test come from that row alone. The
    // sink is process-wide and captures this object.
    void init()
    {
        m_debugLines.clear();
        DebugOutput::setSink([this](const QString &line) { m_debugLines.append(line); });
    }
    // Removes the sink, which would otherwise keep a pointer to the test object after that is
    // gone.
    void cleanup() { DebugOutput::setSink({}); }

    // Follows one provider from English to Spanish and back. The settings are declared first
    // because locals are destroyed in reverse order, so the provider goes before the object it was
    // built on.
    void followsTheTreeOfTheCurrentLanguage()
    {
        LocaleSettings settings;
        TranslationProvider provider(settings);
        QSignalSpy changes(&provider, &TranslationProvider::translationsChanged);
        QCOMPARE(provider.appLocale(), AppLocale::en);
        QCOMPARE(provider.languageCode(), QStringLiteral("en"));
        QCOMPARE(provider.revision(), 0);
        QCOMPARE(provider.text("GAME.DATE"), QStringLiteral("Date"));

        QVERIFY_TASK(settings.setLocale(AppLocale::es));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(provider.revision(), 1);
        QCOMPARE(provider.appLocale(), AppLocale::es);
        QCOMPARE(provider.toolkitLocale().language(), QLocale::Spanish);
        // Compares addresses, not contents: the provider must hand out the tree held by the
        // settings and not a copy.
        QCOMPARE(&provider.translations(), &settings.currentTranslations());
        QCOMPARE(provider.text("GAME.DATE"), QStringLiteral("Fecha"));

        // Selecting the language already in use must stay silent, so the count remains 1. The
        // return to English is a real change and raises it to 2.
        QVERIFY_TASK(settings.setLocale(AppLocale::es));
        QCOMPARE(changes.count(), 1);
        QVERIFY_TASK(settings.setLocale(AppLocale::en));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(provider.text("GAME.DATE"), QStringLiteral("Date"));
    }

    void flatLookupWithNamedValues()
    {
        LocaleSettings settings;
        TranslationProvider provider(settings);
        QCOMPARE(provider.text("FORM.VALIDATIONS.MIN_MAX_LENGTH", {{"min", 3}, {"max", 20}}),
                 QStringLiteral("Between 3 and 20 characters"));
        // A successful lookup writes nothing to the debug output, which gives the single line
        // expected after a failure its meaning.
        QVERIFY(m_debugLines.isEmpty());
    }

    // Bindings need a string back, so a failed lookup must not let an error escape. The unknown
    // key, the missing value and the surplus value each give an empty text and one line naming the
    // culprit.
    void lookupFailuresGiveNoTextAndADebugLine_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("line");
        QTest::newRow("not a key") << "MATCH.NOPE" << QVariantMap() << "no translation key MATCH.NOPE";
        QTest::newRow("missing value") << "CHAT.SAY_HI_TO" << QVariantMap() << "missing value: name";
        QTest::newRow("unknown value") << "GAME.DATE" << QVariantMap{{"x", 1}} << "no value named x";
    }
    void lookupFailuresGiveNoTextAndADebugLine()
    {
        QFETCH(QString, key);
        QFETCH(QVariantMap, values);
        QFETCH(QString, line);
        LocaleSettings settings;
        TranslationProvider provider(settings);
        QCOMPARE(provider.text(key, values), QString());
        // Checked before first() is called, since that needs a list that is not empty.
        QCOMPARE(m_debugLines.size(), 1);
        QVERIFY2(m_debugLines.first().contains(line), qPrintable(m_debugLines.first()));
    }

    void boundQmlTextsFollowTheLanguage()
    {
        LocaleSettings settings;
        TranslationProvider provider(settings);
        QQmlEngine engine;
        // Registers the local provider under a module name used for this test, so the language can
        // change without touching the shared settings. Registration has to precede the component
        // that imports the module.
        qmlRegisterSingletonInstance("Quorvane.I18nTest", 1, 0, "TranslationProvider", &provider);
        qmlRegisterType<QObject>("Quorvane.I18nTest", 1, 0, "View");
        QQmlComponent component(&engine);
        // In "revision, text(...)" the comma operator reads revision, drops it and yields the
        // text. Reading the property makes the binding depend on its change signal, which a method
        // call alone does not do; without it "Back" would stay after the switch to Spanish.
        component.setData(R"(
            import Quorvane.I18nTest
            View {
                property string back: TranslationProvider.revision, TranslationProvider.text("GENERAL.BACK")
                property string duration: TranslationProvider.revision,
                    TranslationProvider.text("CREATE_MATCH.DURATION", {duration: 45})
                property string language: TranslationProvider.locale
            })",
                          QUrl());
        // create() leaves ownership with the caller and returns null if the QML has errors, so the
        // next line reports the component's error text.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("back").toString(), QStringLiteral("Back"));
        QCOMPARE(view->property("duration").toString(), QStringLiteral("Duration: 45 minutes"));
        QCOMPARE(view->property("language").toString(), QStringLiteral("en"));

        QVERIFY_TASK(settings.setLocale(AppLocale::es));
        QCOMPARE(view->property("back").toString(), QStringLiteral("Atrás"));
        QCOMPARE(view->property("duration").toString(), QStringLiteral("Duración: 45 minutos"));
        QCOMPARE(view->property("language").toString(), QStringLiteral("es"));
    }

    void qmlSingletonIsTheProcessWideProviderOwnedByCpp()
    {
        // The factory gets no engine, so its result cannot depend on one.
        TranslationProvider *provider = TranslationProvider::create(nullptr, nullptr);
        QCOMPARE(provider, &TranslationProvider::instance());
        // QML deletes singletons from a factory unless they are marked as owned by C++. This one
        // is the shared instance and must outlive any engine.
        QCOMPARE(QJSEngine::objectOwnership(provider), QJSEngine::CppOwnership);
        QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::es));
        QCOMPARE(provider->appLocale(), AppLocale::es);
        // Also leaves the process-wide settings in English.
        QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::en));
        QCOMPARE(provider->appLocale(), AppLocale::en);
    }
};

QTEST_GUILESS_MAIN(TestTranslationProvider)
#include "tst_translation_provider.moc"
