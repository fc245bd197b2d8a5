/*
 * Checks that the two ways into the translation tables agree: typed access through nested groups,
 * and the flat lookup that finds an entry by its full dotted name. Compile-time assertions cover
 * the argument structs of the typed side. At run time one table drives both ways in English and
 * Spanish, and smaller tests cover names that are not keys, wrong values and how values are turned
 * into text. The flat lookup gives an optional entry, which is then called with a map of named
 * values or, for a fixed text, read directly. Both trees are constant members, so tests share them
 * without affecting each other.
 */
#include "core/failures.h"
#include "i18n/translations.h"
#include "i18n/translations_es.h"

#include <QTest>
#include <functional>

using ReadText = std::function<QString(const Translations &)>;
// Makes the function type known to Qt's meta-type system, which the "typed" column and its QFETCH
// need. Rows wrap their lambdas in ReadText(...) because every lambda has a type of its own, which
// would not match the column.
Q_DECLARE_METATYPE(ReadText)

// Every named value of an entry is required: leaving one out does not compile.
template <typename Args>
concept BuildsWithMinOnly = requires
{
    Args{.min = 3};
};
// Counterpart of the check above. These tests have to be templates: there an invalid initialiser
// makes the concept false, while in ordinary code it would stop the build.
template <typename Args>
concept BuildsWithMinAndMax = requires
{
    Args{.min = 3, .max = 20};
};
// A member left out of a designated initialiser is initialised from empty braces. This assertion
// therefore holds only as long as the type of max cannot be built from nothing; giving that type a
// default constructor would break the rule.
static_assert(!BuildsWithMinOnly<TranslationsFormValidationsEn::MinMaxLengthArgs>);
// Keeps the previous assertion meaningful. If min were renamed, building with min alone would fail
// for the wrong reason and that assertion would still pass, but this one would not.
static_assert(BuildsWithMinAndMax<TranslationsFormValidationsEn::MinMaxLengthArgs>);
// The same rule for a struct whose values are texts: TextArgs cannot be created without its
// values.
static_assert(!std::is_default_constructible_v<TranslationsShareEn::TextArgs>);

class TestTranslationLookup : public QObject {
    Q_OBJECT

private:
    // Being const, the trees also require the group accessors and the lookup operator to be
    // callable on constant objects.
    const Translations m_english;
    const TranslationsEs m_spanish;

private slots:
    // Typed access, the flat lookup by full name and the flat function with named
    // values all give the table's text in each language.
    void typedAndFlatLookupsAgree_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<ReadText>("typed");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");

        QTest::newRow("fixed text") << "MATCH.BLOCK_USER" << QVariantMap()
                                    << ReadText([](const Translations &t) { return t.MATCH().BLOCK_USER(); })
                                    << "Block user"
                                    << "Bloquear usuario";
        // The blanks at the start and end of a text are part of it, and this row and the next fix
        // them per language. The next one has a trailing blank in Spanish but none in English.
        QTest::newRow("leading blank")
            << "REGISTER.SUB_LOGIN" << QVariantMap()
            << ReadText([](const Translations &t) { return t.REGISTER().SUB_LOGIN(); }) << " Login here"
            << " Inicia sesión";
        QTest::newRow("trailing blank in Spanish only")
            << "NOTIFICATIONS.INVITATION_TO_MATCH" << QVariantMap()
            << ReadText([](const Translations &t) { return t.NOTIFICATIONS().INVITATION_TO_MATCH(); })
            << "You have a new invitation to:"
            << "Tienes una invitacion para: ";
        QTest::newRow("line break with blanks around it")
            << "ERRORS.SERVER.REPORT_EXISTS" << QVariantMap()
            << ReadText([](const Translations &t) { return t.ERRORS().SERVER().REPORT_EXISTS(); })
            << "Wait a minute \n You have reported this user"
            << "Espera \n Ya has reportado a este usuario";
        QTest::newRow("em dash")
            << "REPORTS.TIP_4" << QVariantMap()
            << ReadText([](const Translations &t) { return t.REPORTS().TIP_4(); })
            << "Be as specific as possible \u2014 vague reports take longer to resolve."
            << "Sé lo más específico posible \u2014 los reportes vagos tardan más en resolverse.";
        // The symbol is two code points, U+26A1 followed by the variation selector U+FE0F. The
        // selector is invisible in most editors, so it is written as an escape here and its loss
        // would show up as a failure.
        QTest::newRow("emoji with variation selector")
            << "SHARE.TITLE" << QVariantMap()
            << ReadText([](const Translations &t) { return t.SHARE().TITLE(); })
            << "\u26A1\uFE0F Share this match!"
            << "\u26A1\uFE0F ¡Comparte esta partida!";
        // Empty braces are ordinary characters in this text. The entry takes no values, and "{}
        // {}" has to come out unchanged.
        QTest::newRow("plain braces")
            << "UPDATER.NEW_VERSION_AVAILABLE" << QVariantMap()
            << ReadText([](const Translations &t) { return t.UPDATER().NEW_VERSION_AVAILABLE(); })
            << "{} {} is available"
            << "{} {} está disponible";
        QTest::newRow("three levels deep")
            << "PROFILE.USER_PAGE.INVITATIONS.NO" << QVariantMap()
            << ReadText([](const Translations &t) { return t.PROFILE().USER_PAGE().INVITATIONS().NO(); })
            << "Please, let me alone"
            << "Ya, dejame en paz";
        QTest::newRow("same in both languages")
            << "HEADER.INVITATIONS" << QVariantMap()
            << ReadText([](const Translations &t) { return t.HEADER().INVITATIONS(); }) << "Invitations"
            << "Invitations";
        QTest::newRow("one number") << "CREATE_MATCH.DURATION" << QVariantMap{{"duration", 30}}
                                    << ReadText([](const Translations &t) {
                                           return t.CREATE_MATCH().DURATION({.duration = 30});
                                       })
                                    << "Duration: 30 minutes"
                                    << "Duración: 30 minutos";
        // Values are matched by name, not by position. A QVariantMap is sorted by key, so "max"
        // comes before "min" whatever order is written here; filling by position would give
        // "Between 20 and 3 characters".
        QTest::newRow("two values in order")
            << "FORM.VALIDATIONS.MIN_MAX_LENGTH" << QVariantMap{{"max", 20}, {"min", 3}}
            << ReadText([](const Translations &t) {
                   return t.FORM().VALIDATIONS().MIN_MAX_LENGTH({.min = 3, .max = 20});
               })
            << "Between 3 and 20 characters"
            << "Entre 3 y 20 caracteres";
        QTest::newRow("count") << "FORM.VALIDATIONS.MAX_LENGTH" << QVariantMap{{"count", 100}}
                               << ReadText([](const Translations &t) {
                                      return t.FORM().VALIDATIONS().MAX_LENGTH({.count = 100});
                                  })
                               << "Maximum 100 characters"
                               << "Máximo 100 caracteres";
        // The Spanish text also expects "2.5", so numbers are written with a point and do not
        // follow the decimal comma of the language.
        QTest::newRow("fraction") << "FORM.VALIDATIONS.MIN_VALUE" << QVariantMap{{"value", 2.5}}
                                  << ReadText([](const Translations &t) {
                                         return t.FORM().VALIDATIONS().MIN_VALUE({.value = 2.5});
                                     })
                                  << "Minimum value: 2.5"
                                  << "Valor mínimo: 2.5";
        QTest::newRow("value first") << "CONNECTIONS.REQUESTS.USER_WANTS_TO_CONNECT"
                                     << QVariantMap{{"name", "Ana"}} << ReadText([](const Translations &t) {
                                            return t.CONNECTIONS().REQUESTS().USER_WANTS_TO_CONNECT(
                                                {.name = "Ana"});
                                        })
                                     << "Ana wants to connect with you"
                                     << "Ana quiere conectar contigo";
        QTest::newRow("Spanish opening mark before the value")
            << "NOTIFICATIONS.CONNECTION_REQUEST" << QVariantMap{{"name", "Ana"}}
            << ReadText([](const Translations &t) {
                   return t.NOTIFICATIONS().CONNECTION_REQUEST({.name = "Ana"});
               })
            << "Ana wants to join your team!"
            << "¡Ana quiere sumarse a tu equipo!";
        // The first symbol lies above U+FFFF and takes two UTF-16 units in a QString. The row also
        // fixes the blank before the line break and the order of the two values within the text.
        QTest::newRow("share text keeps blank and line break")
            << "SHARE.TEXT" << QVariantMap{{"gameName", "Halo"}, {"match", "https://quorvane.test/m/7"}}
            << ReadText([](const Translations &t) {
                   return t.SHARE().TEXT(
                       {.gameName = "Halo", .match = QStringLiteral("https://quorvane.test/m/7")});
               })
            << "\U0001F3AE Let's play Halo \n\u26A1\uFE0F Join now here: https://quorvane.test/m/7"
            << "\U0001F3AE Juguemos Halo \n\u26A1\uFE0F Unete aqui: https://quorvane.test/m/7";
        // The text has its own blank after the colon and the value brings another, so two blanks
        // are expected there and one at the end. Values go in exactly as given.
        QTest::newRow("value kept untrimmed")
            << "NETBIRD_CLI.ERROR_CONNECTING" << QVariantMap{{"error", " timed out "}}
            << ReadText([](const Translations &t) {
                   return t.NETBIRD_CLI().ERROR_CONNECTING({.error = " timed out "});
               })
            << "Failed to connect:  timed out "
            << "Fallo al conectar:  timed out ";
        // An inserted value must not be scanned again for placeholders. Here the value equals the
        // placeholder it replaces, so a fill that repeats until no "{ip}" is left would not
        // finish.
        QTest::newRow("value that looks like a placeholder")
            << "LAN.ASSIGNED_IP" << QVariantMap{{"ip", "{ip}"}}
            << ReadText([](const Translations &t) { return t.LAN().ASSIGNED_IP({.ip = "{ip}"}); })
            << "Assigned IP: {ip}"
            << "IP Asignada: {ip}";
    }
    // Runs each row through both ways in both languages. The typed reader takes a const
    // Translations &, and the Spanish tree is passed through that same reference type.
    void typedAndFlatLookupsAgree()
    {
        QFETCH(QString, key);
        QFETCH(QVariantMap, values);
        QFETCH(ReadText, typed);
        QFETCH(QString, english);
        QFETCH(QString, spanish);

        QCOMPARE(typed(m_english), english);
        QCOMPARE(typed(m_spanish), spanish);
        const std::optional<TranslationEntry> en = m_english[key];
        const std::optional<TranslationEntry> es = m_spanish[key];
        // Has to come before the entries are dereferenced. A mistyped key in the table then fails
        // the row here instead of reading an empty optional.
        QVERIFY(en && es);
        // Ties the entry's own view to the row: CREATE_MATCH.DURATION comes with a value and must
        // report that it takes some, while MATCH.BLOCK_USER has an empty map and must not.
        QCOMPARE(en->takesValues(), !values.isEmpty());
        QCOMPARE((*en)(values), english);
        QCOMPARE((*es)(values), spanish);
        // text() is only for entries without values and throws StateError for the others, so it is
        // compared under this condition. Calling a fixed entry with an empty map, as above, gives
        // the same text.
        if (values.isEmpty()) {
            QCOMPARE(en->text(), english);
            QCOMPARE(es->text(), spanish);
        }
    }

    void groupOnlyTheFlatLookupReaches()
    {
        QCOMPARE(m_english["GAME.DATE"]->text(), QStringLiteral("Date"));
        QCOMPARE(m_spanish["GAME.DATE"]->text(), QStringLiteral("Fecha"));
    }

    // The lookup answers with an empty optional instead of throwing. Names are compared exactly,
    // and a group such as PROFILE.USER_PAGE is not an entry although longer keys begin with it.
    void namesThatAreNotKeysGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown key") << "MATCH.NOT_A_KEY";
        QTest::newRow("group") << "MATCH";
        QTest::newRow("nested group") << "PROFILE.USER_PAGE";
        QTest::newRow("lower case") << "match.block_user";
        QTest::newRow("trailing dot") << "MATCH.BLOCK_USER.";
        QTest::newRow("empty") << "";
    }
    void namesThatAreNotKeysGiveNothing()
    {
        QFETCH(QString, name);
        QVERIFY(!m_english[name]);
        QVERIFY(!m_spanish[name]);
    }

    // The names given must match the entry's own names, with none missing and none extra.
    // SHARE.TEXT without "match" throws instead of returning a half-filled text, and the fixed
    // text GAME.DATE refuses even one value.
    void flatFunctionRefusesWrongValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("values");
        QTest::newRow("missing value") << "SHARE.TEXT" << QVariantMap{{"gameName", "Halo"}};
        QTest::newRow("no values") << "CREATE_MATCH.DURATION" << QVariantMap();
        QTest::newRow("unknown value name") << "CREATE_MATCH.DURATION" << QVariantMap{{"minutes", 30}};
        QTest::newRow("value for a fixed text") << "GAME.DATE" << QVariantMap{{"name", "x"}};
    }
    void flatFunctionRefusesWrongValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariantMap, values);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, (*m_english[key])(values));
    }

    // The list comparison depends on order, so parameters() must give gameName before match.
    void functionEntryHasNoFixedText()
    {
        const std::optional<TranslationEntry> entry = m_english["SHARE.TEXT"];
        QCOMPARE(entry->parameters(), QStringList({"gameName", "match"}));
        QVERIFY_THROWS_EXCEPTION(StateError, entry->text());
    }

    // Code written against the English types must work on the Spanish tree. The group is read
    // through references to TranslationsMatchEn and still gives "Cancelada", so the choice follows
    // the actual object and not the static type.
    void spanishTreeStandsForTheEnglishOne()
    {
        const Translations &tree = m_spanish;
        const TranslationsMatchEn &match = tree.MATCH();
        QCOMPARE(match.STATUS().CANCELLED(), QStringLiteral("Cancelada"));
        // Asking for the group twice gives the same object, so callers may keep the reference
        // while the tree lives.
        QCOMPARE(&tree.MATCH(), &match);
        QCOMPARE(m_english.MATCH().STATUS().CANCELLED(), QStringLiteral("Canceled"));
    }

    void argumentsTakeTheirTextForm_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QVariant(42) << "42";
        // This is 2^53 + 1, which a double cannot represent. Passing it through a double would
        // give 9007199254740992, so integers need their own conversion.
        QTest::newRow("large integer") << QVariant(qint64(9007199254740993)) << "9007199254740993";
        // A double without a fraction is written without ".0", and 0.1 below comes out in its
        // short form and not with the digits of its binary value.
        QTest::newRow("whole double") << QVariant(30.0) << "30";
        QTest::newRow("fraction") << QVariant(0.1) << "0.1";
        QTest::newRow("truth value") << QVariant(true) << "true";
        QTest::newRow("text") << QVariant(QStringLiteral("ñandú")) << "ñandú";
    }
    void argumentsTakeTheirTextForm()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // Here the value is already a QVariant when it reaches the typed call, so its text form is
        // decided from the type stored at run time.
        QCOMPARE(m_english.CHAT().SAY_HI_TO({.name = value}), "Say hi to " + text);
    }

    // Passes plain C++ values directly, which tests the conversions into the argument type. A
    // string literal is the delicate one: a pointer converts to bool by a built-in conversion,
    // which C++ prefers to a class constructor, so an unsuitable set of overloads would print
    // "true" instead of "Ñu".
    void typedArgumentsOfEveryKind()
    {
        const TranslationsChatEn &chat = m_english.CHAT();
        QCOMPARE(chat.SAY_HI_TO({.name = 7u}), QStringLiteral("Say hi to 7"));
        QCOMPARE(chat.SAY_HI_TO({.name = false}), QStringLiteral("Say hi to false"));
        QCOMPARE(chat.SAY_HI_TO({.name = 1.25}), QStringLiteral("Say hi to 1.25"));
        QCOMPARE(chat.SAY_HI_TO({.name = "Ñu"}), QStringLiteral("Say hi to Ñu"));
    }
};

QTEST_GUILESS_MAIN(TestTranslationLookup)
#include "tst_translation_lookup.moc"
