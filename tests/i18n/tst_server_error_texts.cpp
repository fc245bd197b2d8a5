/*
 * Checks how a server reply becomes a text for the user: the reply map gives a code, and the code
 * gives a text in the language now selected. The tables cover the two steps on their own and then
 * joined, from raw JSON to the finished text, and a last table covers the availability labels. The
 * text functions take no language argument, so the tests switch the language on the process-wide
 * LocaleSettings. That state is shared by the tests in this program, and they rely on English
 * being selected when a row starts.
 */
#include "i18n/locale_settings.h"
#include "i18n/server_error_texts.h"
#include "peers/task_wait.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTest>

namespace {

// Changes the language through LocaleSettings::instance(), because that is the object the free
// text functions follow. A local LocaleSettings would leave their result unchanged. The setter
// returns a task, so the helper waits for it here, and callers can compare texts on the very next
// line.
void selectLanguage(AppLocale locale)
{
    QVERIFY_TASK(LocaleSettings::instance().setLocale(locale));
}

} // namespace

class TestServerErrorTexts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, also when a comparison has ended the row early.
    // Without it, a row that stops while Spanish is selected would make the English comparisons of
    // the following rows fail too. It is also what lets availabilityLabels end in Spanish.
    void cleanup() { selectLanguage(AppLocale::en); }

    // The literals are streamed as const char*, which Qt Test stores as a QString read from UTF-8.
    // The columns must therefore be QString, and the accented Spanish texts arrive intact.
    void codesGiveTheirTextInTheCurrentLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        QTest::newRow("EMAIL_IN_USE") << "EMAIL_IN_USE"
                                      << "Email in use"
                                      << "Email en uso";
        QTest::newRow("USERNAME_IN_USE") << "USERNAME_IN_USE"
                                         << "Username in use"
                                         << "Nombre de usuario en uso";
        QTest::newRow("INVALID_CREDENTIALS") << "INVALID_CREDENTIALS"
                                             << "User or password incorrect"
                                             << "Usuario o contraseña incorrectos";
        QTest::newRow("WRONG_PASSWORD") << "WRONG_PASSWORD"
                                        << "Wrong password"
                                        << "Contraseña incorrecta";
        QTest::newRow("NETWORK_ERROR") << "NETWORK_ERROR"
                                       << "Network error"
                                       << "Error en la red";
        QTest::newRow("NO_MATCH_FOUND") << "NO_MATCH_FOUND"
                                        << "No match found"
                                        << "No hay partida encontrada";
        QTest::newRow("NO_GAME_FOUND") << "NO_GAME_FOUND"
                                       << "No game found"
                                       << "Juego no encontrado";
        QTest::newRow("MISSING_TOKEN") << "MISSING_TOKEN"
                                       << "Missing authentication token"
                                       << "Falta el token";
        QTest::newRow("NO_MESSAGE") << "NO_MESSAGE"
                                    << "No message"
                                    << "No hay mensaje";
        QTest::newRow("NOT_VALID_EXTENSION") << "NOT_VALID_EXTENSION"
                                             << "Not valid extension"
                                             << "Extensión no valida";
        QTest::newRow("INVALID_DATE") << "INVALID_DATE"
                                      << "Invalid date"
                                      << "Fecha invalida";
        // The blanks on both sides of the line break belong to the expected text. The comparison
        // is exact, so tidying them in the translation table makes this row fail.
        QTest::newRow("REPORT_EXISTS") << "REPORT_EXISTS"
                                       << "Wait a minute \n You have reported this user"
                                       << "Espera \n Ya has reportado a este usuario";
        QTest::newRow("LOADING_GAME") << "LOADING_GAME"
                                      << "Error loading game, please try again"
                                      << "Error cargando el juego, vuelva a intentarlo";
        QTest::newRow("EMAIL_DATE_LIMIT") << "EMAIL_DATE_LIMIT"
                                          << "You must wait at least 15 days to update your email"
                                          << "Debe esperar al menos 15 dias para poder actualizar su correo";
        // The two languages differ in their blanks here: English has one before and one after the
        // line break, Spanish only one before it.
        QTest::newRow("IMAGE_DATA") << "IMAGE_DATA"
                                    << "There is a problem with the image data \n Please, try another image"
                                    << "Hubo un problema al cargar esta imagen \nPor favor, suba otra imagen";
        QTest::newRow("IMAGE_TOO_LARGE")
            << "IMAGE_TOO_LARGE"
            << "Image too large \n Maximum size is 2MB"
            << "La imagen es muy pesada \n Por favor, suba una imagen de maximo 2MB";
        QTest::newRow("INVALID_SESSION") << "INVALID_SESSION"
                                         << "Your session has expired, please sign in again"
                                         << "Tu sesión ha caducado, vuelve a iniciar sesión";
        QTest::newRow("NOT_MATCH_OWNER") << "NOT_MATCH_OWNER"
                                         << "Only the match's host can do this"
                                         << "Solo el anfitrión de la partida puede hacer esto";
        // From here on the rows hold strings that are not known codes, and all of them give the
        // general "Unknown error" text. USER_NOT_FOUND looks like the codes above but has no text
        // of its own, so it ends up there as well. Giving it a text means changing this row.
        QTest::newRow("text without a code") << "USER_NOT_FOUND"
                                             << "Unknown error"
                                             << "Error desconocido";
        QTest::newRow("unknown") << "TEAPOT"
                                 << "Unknown error"
                                 << "Error desconocido";
        QTest::newRow("empty") << ""
                               << "Unknown error"
                               << "Error desconocido";
        // Codes are matched exactly, with no case folding and no trimming. "email_in_use" and the
        // two padded forms below fall through to the unknown text, although EMAIL_IN_USE itself is
        // known.
        QTest::newRow("lower case") << "email_in_use"
                                    << "Unknown error"
                                    << "Error desconocido";
        QTest::newRow("leading blank") << " EMAIL_IN_USE"
                                       << "Unknown error"
                                       << "Error desconocido";
        QTest::newRow("trailing blank") << "EMAIL_IN_USE "
                                        << "Unknown error"
                                        << "Error desconocido";
    }
    // Reads the text in English, then Spanish, then English again. The third reading shows that
    // the text is looked up at the time of the call: a result remembered from the Spanish step
    // would fail it.
    void codesGiveTheirTextInTheCurrentLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        QCOMPARE(getServerErrorTranslation(code), english);
        selectLanguage(AppLocale::es);
        QCOMPARE(getServerErrorTranslation(code), spanish);
        selectLanguage(AppLocale::en);
        QCOMPARE(getServerErrorTranslation(code), english);
    }

    // The column type is QVariant, so each value is wrapped explicitly. Otherwise Qt Test would
    // record the inner type, such as QString, and reject the row as not matching its column.
    void codeComesFromTheReplyMessage_data()
    {
        QTest::addColumn<QVariant>("message");
        QTest::addColumn<QString>("code");
        QTest::newRow("text") << QVariant(QStringLiteral("EMAIL_IN_USE")) << "EMAIL_IN_USE";
        QTest::newRow("list") << QVariant(QVariantList{"EMAIL_IN_USE", "USERNAME_IN_USE"}) << "EMAIL_IN_USE";
        // A QStringList inside a QVariant has a different type from a QVariantList, so handling
        // one does not cover the other. This row and "empty text list" keep both forms working.
        QTest::newRow("text list") << QVariant(QStringList{"WRONG_PASSWORD"}) << "WRONG_PASSWORD";
        // Extracting the code does not check it against the known ones. "teapot" passes through
        // unchanged, and it is the later text lookup that turns such a value into the unknown
        // text.
        QTest::newRow("unknown text kept") << QVariant(QStringLiteral("teapot")) << "teapot";
        QTest::newRow("empty list") << QVariant(QVariantList()) << "NETWORK_ERROR";
        QTest::newRow("empty text list") << QVariant(QStringList()) << "NETWORK_ERROR";
        // Only the first element counts. The list is not searched for a usable code, so the 404 in
        // front gives NETWORK_ERROR although a valid code follows it.
        QTest::newRow("list led by a number")
            << QVariant(QVariantList{404, "EMAIL_IN_USE"}) << "NETWORK_ERROR";
        QTest::newRow("absent") << QVariant() << "NETWORK_ERROR";
        // A QVariant holding 404 or true can be converted to a string, "404" or "true". Expecting
        // NETWORK_ERROR means the stored type has to be tested, not whether a conversion is
        // possible.
        QTest::newRow("number") << QVariant(404) << "NETWORK_ERROR";
        QTest::newRow("truth value") << QVariant(true) << "NETWORK_ERROR";
        QTest::newRow("map") << QVariant(QVariantMap{{"code", "EMAIL_IN_USE"}}) << "NETWORK_ERROR";
    }
    void codeComesFromTheReplyMessage()
    {
        QFETCH(QVariant, message);
        QFETCH(QString, code);
        QCOMPARE(serverErrorCode(message), code);
    }

    // The bodies are wrapped in QByteArray because a bare literal would be stored as a QString and
    // clash with the column type. The rows separate two outcomes: a missing, null or empty message
    // ends as "Network error", while a message with an unlisted code ends as "Unknown error".
    void replyMapsFromJson_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("message text") << QByteArray(R"({"message": "EMAIL_IN_USE"})") << "Email in use";
        QTest::newRow("message list")
            << QByteArray(R"({"message": ["EMAIL_IN_USE", "X"]})") << "Email in use";
        QTest::newRow("empty list") << QByteArray(R"({"message": []})") << "Network error";
        QTest::newRow("no message") << QByteArray(R"({"error": "Bad Request"})") << "Network error";
        QTest::newRow("null message") << QByteArray(R"({"message": null})") << "Network error";
        QTest::newRow("unknown code") << QByteArray(R"({"message": "NOPE"})") << "Unknown error";
    }
    void replyMapsFromJson()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        // The same conversion gives the function realistic input: a JSON array becomes a
        // QVariantList, and an absent key is simply not in the map. For {"message":
        // ["EMAIL_IN_USE", "X"]} the code is EMAIL_IN_USE and the text "Email in use".
        const QVariantMap reply = QJsonDocument::fromJson(body).toVariant().toMap();
        QCOMPARE(getServerErrorTranslation(serverErrorCodeOf(reply)), text);
    }

    void availabilityLabels_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        QTest::addColumn<QString>("invitationEnglish");
        QTest::addColumn<QString>("invitationSpanish");
        QTest::newRow("everyone") << 0 << "Available"
                                  << "Disponible"
                                  << "Whatever, i want to play"
                                  << "Lo que sea, quiero jugar";
        // In Spanish the label and the invitation are both "Solo colegas", so only the English
        // columns of this row can tell the two functions apart.
        QTest::newRow("partners") << 1 << "Partners Only"
                                  << "Solo colegas"
                                  << "Only my hommies"
                                  << "Solo colegas";
        QTest::newRow("no") << 2 << "Unavailable"
                            << "No molestar"
                            << "Please, let me alone"
                            << "Ya, dejame en paz";
        // Positions outside 0 to 2 take the nearest end: 7 gives the texts of 2, and -1 below
        // gives those of 0. A value above the range therefore reads as unavailable, not as
        // available.
        QTest::newRow("above the order") << 7 << "Unavailable"
                                         << "No molestar"
                                         << "Please, let me alone"
                                         << "Ya, dejame en paz";
        QTest::newRow("below the order") << -1 << "Available"
                                         << "Disponible"
                                         << "Whatever, i want to play"
                                         << "Lo que sea, quiero jugar";
    }
    void availabilityLabels()
    {
        QFETCH(int, position);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        QFETCH(QString, invitationEnglish);
        QFETCH(QString, invitationSpanish);
        // The table carries plain integers so that it can also hold positions beyond the three
        // regular ones, and the cast passes them on without a range check. Any limiting has to
        // happen inside the two text functions.
        const auto availability = static_cast<UserAvailability>(position);
        QCOMPARE(getAvailabilityTranslation(availability), english);
        QCOMPARE(getUserPageInvitationTranslation(availability), invitationEnglish);
        selectLanguage(AppLocale::es);
        QCOMPARE(getAvailabilityTranslation(availability), spanish);
        QCOMPARE(getUserPageInvitationTranslation(availability), invitationSpanish);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServerErrorTexts)
#include "tst_server_error_texts.moc"
