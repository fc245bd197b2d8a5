/*
 * Checks how a language is chosen, from locale tags and environment variables up to the
 * LocaleSettings object that holds the current language and its texts. Tags are parsed and matched
 * to a supported language, with English as the fallback, and a selection runs as a task because
 * Spanish texts are loaded on demand. Two signals are watched: localeChanged for the language and
 * translationsChanged for the texts. The environment and the loaded tables belong to the process
 * and carry over from test to test, so the order of the tests matters for the first one, and tests
 * that read the desktop's locale set it themselves.
 */
#include "app_locale_printer.h"
#include "core/failures.h"
#include "i18n/app_locale_utils.h"
#include "i18n/device_locale.h"
#include "i18n/locale_settings.h"
#include "i18n/translations.h"
#include "peers/task_wait.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// The order is the contract of setDesktopLocale and of the table rows below: the value at index i
// goes to the variable at index i, so LANG is always the fourth.
const char *const localeVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the desktop's locale variables (unset for an empty value) and tells the
// application, as Qt does when the desktop's locale changes.
void setDesktopLocale(const QStringList &values)
{
    // value(i) gives an empty string past the end of a short list, so variables that are left out
    // are unset too.
    for (int i = 0; i < 4; ++i) {
        const QString value = values.value(i);
        if (value.isEmpty())
            qunsetenv(localeVariables[i]);
        else
            qputenv(localeVariables[i], value.toUtf8());
    }
    // sendEvent delivers before it returns, so whatever listens to the application has been told
    // by then. Selections that this starts may still end later, which is why the tests that follow
    // the desktop use QTRY_COMPARE.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
}

// Waits for a selection and hands back the language that its task returned, which need not be the
// current one: see newerSelectionWinsOverALateLoad.
AppLocale run(QCoro::Task<AppLocale> task)
{
    return QTASK_VALUE(std::move(task));
}

} // namespace

class TestLocaleSettings : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing in this process has loaded the Spanish tables yet.
    void spanishTablesLoadOnlyWhenSpanishIsFirstBuilt()
    {
        QVERIFY(translationsLoaded(AppLocale::en));
        QVERIFY(!translationsLoaded(AppLocale::es));
        // The synchronous build refuses Spanish until its tables are loaded. The asynchronous
        // build further down loads them, after which the same synchronous call works.
        QVERIFY_THROWS_EXCEPTION(StateError, buildTranslationsSync(AppLocale::es));
        QCOMPARE(buildTranslationsSync(AppLocale::en)->locale(), AppLocale::en);

        const std::unique_ptr<Translations> spanish = QTASK_VALUE(buildTranslations(AppLocale::es));
        QCOMPARE(spanish->locale(), AppLocale::es);
        QVERIFY(translationsLoaded(AppLocale::es));
        QCOMPARE(buildTranslationsSync(AppLocale::es)->GENERAL().BACK(), QStringLiteral("Atrás"));
    }

    void textFormsOfTheLanguages()
    {
        QCOMPARE(appLocaleName(AppLocale::en), QStringLiteral("AppLocale.en"));
        QCOMPARE(appLocaleName(AppLocale::es), QStringLiteral("AppLocale.es"));
        const AppLocaleUtils &utils = AppLocaleUtils::instance();
        // The order of the list is checked too, since supportedLocales() below is read by index.
        QCOMPARE(utils.locales(), QList<AppLocale>({AppLocale::en, AppLocale::es}));
        QCOMPARE(utils.baseLocale(), AppLocale::en);
        QCOMPARE(utils.supportedLocales().size(), 2);
        QCOMPARE(utils.supportedLocales().at(0).language(), QLocale::English);
        QCOMPARE(utils.supportedLocales().at(1).language(), QLocale::Spanish);
    }

    void tagsSplitIntoLanguageScriptAndCountry_data()
    {
        // The last three columns matter only for rows that parse; in the refused rows they are
        // left empty and are not compared.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::newRow("language only") << "de" << true << "de"
                                       << ""
                                       << "";
        QTest::newRow("BCP 47") << "es-MX" << true << "es"
                                << ""
                                << "MX";
        // The underscore is taken as a separator like the hyphen, and the encoding after the dot
        // is dropped.
        QTest::newRow("POSIX name") << "es_AR.UTF-8" << true << "es"
                                    << ""
                                    << "AR";
        QTest::newRow("modifier") << "sr_RS@latin" << true << "sr"
                                  << ""
                                  << "RS";
        QTest::newRow("script") << "zh-Hant-TW" << true << "zh"
                                << "Hant"
                                << "TW";
        QTest::newRow("numeric region") << "es-419" << true << "es"
                                        << ""
                                        << "419";
        QTest::newRow("letter case") << "ES-mx" << true << "es"
                                     << ""
                                     << "MX";
        // Old codes come out as their current ones: iw becomes he here, and the region DD becomes
        // DE in the next row.
        QTest::newRow("deprecated language") << "iw-IL" << true << "he"
                                             << ""
                                             << "IL";
        QTest::newRow("deprecated region") << "de-DD" << true << "de"
                                           << ""
                                           << "DE";
        // A well-formed variant is dropped and the tag still parses, unlike the "es-MX-!!" row,
        // where one malformed subtag refuses the whole tag.
        QTest::newRow("variant ignored") << "ca-ES-valencia" << true << "ca"
                                         << ""
                                         << "ES";
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << "";
        QTest::newRow("POSIX C") << "C" << false << ""
                                 << ""
                                 << "";
        QTest::newRow("digits") << "123" << false << ""
                                << ""
                                << "";
        QTest::newRow("one letter") << "e" << false << ""
                                    << ""
                                    << "";
        QTest::newRow("bad subtag") << "es-MX-!!" << false << ""
                                    << ""
                                    << "";
        QTest::newRow("words") << "not a tag" << false << ""
                               << ""
                               << "";
    }
    void tagsSplitIntoLanguageScriptAndCountry()
    {
        QFETCH(QString, tag);
        QFETCH(bool, parses);
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, country);
        const std::optional<LocaleTag> parsed = LocaleTag::parse(tag);
        QCOMPARE(parsed.has_value(), parses);
        // The parts are read only when parsing succeeded, because an empty optional must not be
        // dereferenced.
        if (parses)
            QCOMPARE(*parsed, (LocaleTag{language, script, country}));
    }

    void preferredLocaleSelectsALanguage_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<AppLocale>("expected");
        QTest::newRow("es-MX") << QStringList{"es-MX"} << AppLocale::es;
        QTest::newRow("es-AR") << QStringList{"es-AR"} << AppLocale::es;
        QTest::newRow("es") << QStringList{"es"} << AppLocale::es;
        QTest::newRow("es_ES.UTF-8") << QStringList{"es_ES.UTF-8"} << AppLocale::es;
        QTest::newRow("fr-FR") << QStringList{"fr-FR"} << AppLocale::en;
        QTest::newRow("en-GB") << QStringList{"en-GB"} << AppLocale::en;
        QTest::newRow("de") << QStringList{"de"} << AppLocale::en;
        // Only the first tag counts: fr-FR is not supported, so the result is the base language
        // English, even though es-ES follows and would match.
        QTest::newRow("first locale decides") << QStringList{"fr-FR", "es-ES"} << AppLocale::en;
        QTest::newRow("empty list") << QStringList() << AppLocale::en;
        QTest::newRow("unparsable tag") << QStringList{"!!"} << AppLocale::en;
    }
    void preferredLocaleSelectsALanguage()
    {
        QFETCH(QStringList, preferred);
        QFETCH(AppLocale, expected);
        QCOMPARE(AppLocaleUtils::instance().findDeviceLocale(preferred), expected);
    }

    void desktopLocaleComesFromTheEnvironment_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<AppLocale>("expected");
        // The preferred column holds the tags as they stand in the variables, encoding included;
        // they are split up only when a language is matched.
        QTest::newRow("LANG") << QStringList{"", "", "", "es_MX.UTF-8"} << QStringList{"es_MX.UTF-8"}
                              << AppLocale::es;
        // LANGUAGE is split at the colon and its entries come before the one from LANG. French
        // then leads the list, so English is chosen although two Spanish tags follow.
        QTest::newRow("LANGUAGE list first") << QStringList{"fr_FR:es", "", "", "es_AR.UTF-8"}
                                             << QStringList{"fr_FR", "es", "es_AR.UTF-8"} << AppLocale::en;
        QTest::newRow("LC_MESSAGES over LANG") << QStringList{"", "", "es_AR.UTF-8", "en_US.UTF-8"}
                                               << QStringList{"es_AR.UTF-8"} << AppLocale::es;
        // LC_ALL hides LC_MESSAGES, so de_DE.UTF-8 is the only tag and the Spanish one is never
        // considered.
        QTest::newRow("LC_ALL over the others") << QStringList{"", "de_DE.UTF-8", "es_AR.UTF-8", ""}
                                                << QStringList{"de_DE.UTF-8"} << AppLocale::en;
        // C.UTF-8 in LC_ALL still hides LANG but gives no tag itself. The list ends up empty and
        // English is chosen, not the Spanish of LANG.
        QTest::newRow("C names no language")
            << QStringList{"", "C.UTF-8", "", "es_ES.UTF-8"} << QStringList() << AppLocale::en;
        QTest::newRow("nothing set") << QStringList{"", "", "", ""} << QStringList() << AppLocale::en;
    }
    void desktopLocaleComesFromTheEnvironment()
    {
        QFETCH(QStringList, variables);
        QFETCH(QStringList, preferred);
        QFETCH(AppLocale, expected);
        // The variables must be set before the tags are read and before useDeviceLocale selects
        // from them.
        setDesktopLocale(variables);
        QCOMPARE(DeviceLocale::preferredTags(), preferred);
        LocaleSettings settings;
        QCOMPARE(run(settings.useDeviceLocale()), expected);
        QCOMPARE(settings.currentLocale(), expected);
        QCOMPARE(settings.currentTranslations().locale(), expected);
        QVERIFY(settings.followsDeviceLocale());
    }

    void startsInEnglishWithoutFollowing()
    {
        LocaleSettings settings;
        QCOMPARE(settings.currentLocale(), AppLocale::en);
        QCOMPARE(settings.currentTranslations().locale(), AppLocale::en);
        QVERIFY(!settings.followsDeviceLocale());
    }

    void localeStreamYieldsOnlyOnAChange()
    {
        LocaleSettings settings;
        QSignalSpy stream(&settings, &LocaleSettings::localeChanged);
        // Selecting the language that is already current emits nothing. Of the five selections
        // here (en, es, es, en, es) the first and the third change nothing, which leaves the three
        // signals es, en, es.
        QCOMPARE(run(settings.setLocale(AppLocale::en)), AppLocale::en);
        QCOMPARE(stream.count(), 0);
        QCOMPARE(run(settings.setLocale(AppLocale::es)), AppLocale::es);
        QCOMPARE(run(settings.setLocale(AppLocale::es)), AppLocale::es);
        QCOMPARE(run(settings.setLocale(AppLocale::en)), AppLocale::en);
        QCOMPARE(run(settings.setLocale(AppLocale::es)), AppLocale::es);
        QCOMPARE(stream.count(), 3);
        QCOMPARE(stream.at(0).at(0).value<AppLocale>(), AppLocale::es);
        QCOMPARE(stream.at(1).at(0).value<AppLocale>(), AppLocale::en);
        QCOMPARE(stream.at(2).at(0).value<AppLocale>(), AppLocale::es);
    }

    void spanishTreeIsBuiltOnceAndKept()
    {
        LocaleSettings settings;
        run(settings.setLocale(AppLocale::es));
        // The address is kept, not a copy: the tree has to stay alive while English is current,
        // and the last check compares this address with the one served after switching back.
        const Translations *spanish = &settings.currentTranslations();
        run(settings.setLocale(AppLocale::en));
        const Translations *english = &settings.currentTranslations();
        QVERIFY(spanish != english);
        QCOMPARE(spanish->locale(), AppLocale::es);
        QCoro::Task<AppLocale> again = settings.setLocale(AppLocale::es);
        // With the tree already built, the task is done as soon as it is returned, with no turn of
        // the event loop.
        QVERIFY(again.isReady());
        QCOMPARE(&settings.currentTranslations(), spanish);
    }

    void englishIsServedWhileSpanishLoads()
    {
        LocaleSettings settings;
        QSignalSpy stream(&settings, &LocaleSettings::localeChanged);
        QSignalSpy trees(&settings, &LocaleSettings::translationsChanged);
        QCoro::Task<AppLocale> selection = settings.setLocale(AppLocale::es);
        // The tables are already in the process when the earlier tests have run, yet a new
        // settings object still has to build its own tree, and that does not finish at once. Until
        // it does, both the language and the texts stay English.
        QVERIFY(!selection.isReady());
        QCOMPARE(settings.currentLocale(), AppLocale::en);
        QCOMPARE(settings.currentTranslations().GENERAL().BACK(), QStringLiteral("Back"));
        // Waiting for the task is what lets the build end; after it the language and the texts
        // have changed together, with one signal each.
        QCOMPARE(run(std::move(selection)), AppLocale::es);
        QCOMPARE(settings.currentTranslations().GENERAL().BACK(), QStringLiteral("Atrás"));
        QCOMPARE(stream.count(), 1);
        QCOMPARE(trees.count(), 1);
    }

    // A second selection of a language that is still loading builds nothing and
    // makes it current at once; its texts arrive when the first build ends.
    void secondSelectionWhileLoadingBuildsNothing()
    {
        LocaleSettings settings;
        QSignalSpy stream(&settings, &LocaleSettings::localeChanged);
        QSignalSpy trees(&settings, &LocaleSettings::translationsChanged);
        QCoro::Task<AppLocale> first = settings.setLocale(AppLocale::es);
        QCoro::Task<AppLocale> second = settings.setLocale(AppLocale::es);
        // For this moment the language and the texts disagree: currentLocale is already Spanish
        // while the tree served is still the English one. Code that shows texts should therefore
        // go by translationsChanged.
        QVERIFY(second.isReady());
        QCOMPARE(settings.currentLocale(), AppLocale::es);
        QCOMPARE(settings.currentTranslations().locale(), AppLocale::en);
        QCOMPARE(trees.count(), 0);
        run(std::move(first));
        QCOMPARE(settings.currentTranslations().locale(), AppLocale::es);
        // Two selections end in one signal of each kind, as the first task finds Spanish already
        // current and only brings in the texts.
        QCOMPARE(stream.count(), 1);
        QCOMPARE(trees.count(), 1);
    }

    // Choosing English while Spanish is still loading keeps English: the late
    // load stores its tree but does not undo the newer choice.
    void newerSelectionWinsOverALateLoad()
    {
        setDesktopLocale({"", "", "", "es_MX.UTF-8"});
        LocaleSettings settings;
        QSignalSpy stream(&settings, &LocaleSettings::localeChanged);
        QCoro::Task<AppLocale> deviceSelection = settings.useDeviceLocale();
        // The device selection is left pending on purpose, so that the choice of English comes in
        // between.
        QVERIFY(!deviceSelection.isReady());
        QCOMPARE(run(settings.setLocale(AppLocale::en)), AppLocale::en);
        // The late task still returns the language it was asked for, although English stays
        // current. Its result tells what was selected, not what is in force.
        QCOMPARE(run(std::move(deviceSelection)), AppLocale::es);
        QCOMPARE(settings.currentLocale(), AppLocale::en);
        QCOMPARE(settings.currentTranslations().locale(), AppLocale::en);
        QVERIFY(!settings.followsDeviceLocale());
        // English was current from the start and Spanish never became so, hence no signal at all.
        QCOMPARE(stream.count(), 0);
        QCoro::Task<AppLocale> again = settings.setLocale(AppLocale::es);
        // Being ready at once shows that the overtaken load kept its tree.
        QVERIFY(again.isReady());
    }

    void followsTheDesktopWhileFollowingIsOn()
    {
        setDesktopLocale({"", "", "", "en_US.UTF-8"});
        LocaleSettings settings;
        QSignalSpy stream(&settings, &LocaleSettings::localeChanged);
        // English is already current, so this turns following on without a signal.
        QCOMPARE(run(settings.useDeviceLocale()), AppLocale::en);

        setDesktopLocale({"", "", "", "es_AR.UTF-8"});
        // The change starts a selection that ends later, so the check has to be repeated while
        // events run. It waits for the texts, which can arrive after the language.
        QTRY_COMPARE(settings.currentTranslations().locale(), AppLocale::es);
        QCOMPARE(settings.currentLocale(), AppLocale::es);
        QVERIFY(settings.followsDeviceLocale());

        // With no variable set there is no tag to match, and the base language is selected. The
        // unreadable "!!" below ends the same way.
        setDesktopLocale({"", "", "", ""});
        QTRY_COMPARE(settings.currentLocale(), AppLocale::en);

        setDesktopLocale({"", "", "", "es_AR.UTF-8"});
        QTRY_COMPARE(settings.currentLocale(), AppLocale::es);
        setDesktopLocale({"", "", "", "!!"});
        QTRY_COMPARE(settings.currentLocale(), AppLocale::en);
        // Starting from English, the four desktop changes give es, en, es, en, one signal each.
        QCOMPARE(stream.count(), 4);
    }

    void localeEventWithoutAChangeSelectsNothing()
    {
        setDesktopLocale({"", "", "", "es_AR.UTF-8"});
        LocaleSettings settings;
        QCOMPARE(run(settings.useDeviceLocale()), AppLocale::es);
        QCOMPARE(run(settings.setLocale(AppLocale::en)), AppLocale::en);
        QSignalSpy stream(&settings, &LocaleSettings::localeChanged);
        // The variables hold the same es_AR value as before, only the event is new. A reaction to
        // it would bring Spanish back and be counted by the spy, which is created after the
        // earlier selections so that it starts at 0.
        setDesktopLocale({"", "", "", "es_AR.UTF-8"});
        // Gives anything queued by the event its chance to run, since the check expects that
        // nothing happens and has no change to wait for.
        QCoreApplication::processEvents();
        QCOMPARE(stream.count(), 0);
    }

    void explicitChoiceStopsFollowingUntilTheNextDeviceSelection()
    {
        setDesktopLocale({"", "", "", "en_GB.UTF-8"});
        LocaleSettings settings;
        run(settings.useDeviceLocale());
        QCOMPARE(run(settings.setLocale(AppLocale::es)), AppLocale::es);
        QVERIFY(!settings.followsDeviceLocale());

        // French would select English, so a settings object that still followed the desktop would
        // leave Spanish here.
        setDesktopLocale({"", "", "", "fr_FR.UTF-8"});
        QCoreApplication::processEvents();
        QCOMPARE(settings.currentLocale(), AppLocale::es);

        // The device selection reads the variables anew: fr_FR is still set, so English comes
        // back, and later desktop changes count again.
        QCOMPARE(run(settings.useDeviceLocale()), AppLocale::en);
        QVERIFY(settings.followsDeviceLocale());
        setDesktopLocale({"", "", "", "es_ES.UTF-8"});
        QTRY_COMPARE(settings.currentLocale(), AppLocale::es);
    }

    void globalAccessorReadsTheProcessWideSettings()
    {
        LocaleSettings &settings = LocaleSettings::instance();
        QCOMPARE(&LocaleSettings::instance(), &settings);
        run(settings.setLocale(AppLocale::es));
        QCOMPARE(t().GENERAL().SYSTEM_TRAY_SHOW(), QStringLiteral("Mostrar aplicación"));
        // The shared object outlives this test, so it is put back to English; the check after it
        // also shows that t() reads the current tree on each call.
        run(settings.setLocale(AppLocale::en));
        QCOMPARE(t().GENERAL().SYSTEM_TRAY_SHOW(), QStringLiteral("Show App"));
    }
};

// No GUI is needed: the tests use a plain QCoreApplication, which also receives the locale events
// sent above.
QTEST_GUILESS_MAIN(TestLocaleSettings)
#include "tst_locale_settings.moc"
