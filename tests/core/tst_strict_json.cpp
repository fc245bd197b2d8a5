/*
 * Runs the StrictJson readers on small JSON texts and checks which values they accept and which
 * they refuse with a TypeError. Most cases wrap one value under the key "v" through objectOf, and
 * a table pairs a reader kind with a value text and the expected verdict. The other tests cover
 * what that table leaves open: exact large integers, the wording for a missing key, optional keys,
 * and the check on a whole text.
 */
#include "core/failures.h"
#include "core/strict_json.h"

#include <QJsonDocument>
#include <QTest>

// The value under "v" of a JSON object text, as the service's replies decode.
static QJsonObject objectOf(const char *valueText)
{
    // A value text that is not valid JSON makes fromJson give a null document, whose object() is
    // empty. The key "v" would then be missing, so a row meant to be refused for its type would be
    // refused for another reason. Keep the value texts well formed.
    return QJsonDocument::fromJson(QByteArray("{\"v\": ") + valueText + "}").object();
}

class TestStrictJson : public QObject {
    Q_OBJECT

private slots:
    void readsRequiredValues_data()
    {
        // The kind picks the reader in the test body. A kind that the body does not name falls
        // through to requireObject, so a misspelt one is tested as an object without notice.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("text") << "string" << QByteArray("\"a\"") << true;
        QTest::newRow("empty text") << "string" << QByteArray("\"\"") << true;
        QTest::newRow("number as text") << "string" << QByteArray("1") << false;
        QTest::newRow("null text") << "string" << QByteArray("null") << false;
        QTest::newRow("integer") << "int" << QByteArray("42") << true;
        QTest::newRow("negative integer") << "int" << QByteArray("-7") << true;
        // This is 2^53 + 1, which a double cannot hold. The row shows only that the reader accepts
        // it; keepsLargeIntegersExact checks the digits.
        QTest::newRow("large integer") << "int" << QByteArray("9007199254740993") << true;
        QTest::newRow("fraction as integer") << "int" << QByteArray("4.5") << false;
        QTest::newRow("text as integer") << "int" << QByteArray("\"3\"") << false;
        QTest::newRow("bool as integer") << "int" << QByteArray("true") << false;
        QTest::newRow("boolean") << "bool" << QByteArray("false") << true;
        QTest::newRow("one as boolean") << "bool" << QByteArray("1") << false;
        QTest::newRow("zero as boolean") << "bool" << QByteArray("0") << false;
        QTest::newRow("text as boolean") << "bool" << QByteArray("\"true\"") << false;
        QTest::newRow("fraction as number") << "number" << QByteArray("4.5") << true;
        QTest::newRow("integer as number") << "number" << QByteArray("4") << true;
        QTest::newRow("date") << "date" << QByteArray("\"2024-01-01T00:00:00Z\"") << true;
        QTest::newRow("bad date") << "date" << QByteArray("\"soon\"") << false;
        QTest::newRow("list of text") << "list" << QByteArray("[\"a\", \"b\"]") << true;
        QTest::newRow("list with a number") << "list" << QByteArray("[\"a\", 2]") << false;
        QTest::newRow("object") << "object" << QByteArray("{}") << true;
        QTest::newRow("list as object") << "object" << QByteArray("[]") << false;
    }

    void readsRequiredValues()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        const QJsonObject object = objectOf(value.constData());
        const QString key = QStringLiteral("v");
        // The results are dropped, because the table only asks whether a reader throws.
        auto read = [&] {
            if (kind == QLatin1String("string"))
                StrictJson::requireString(object, key);
            else if (kind == QLatin1String("int"))
                StrictJson::requireInt(object, key);
            else if (kind == QLatin1String("bool"))
                StrictJson::requireBool(object, key);
            else if (kind == QLatin1String("number"))
                StrictJson::requireNumber(object, key);
            else if (kind == QLatin1String("date"))
                StrictJson::requireDate(object, key);
            else if (kind == QLatin1String("list"))
                StrictJson::requireStringList(object, key);
            else
                StrictJson::requireObject(object, key);
        };
        // An accepted row has no check of its own: an exception that escapes read() fails it.
        if (accepted)
            read();
        else
            QVERIFY_THROWS_EXCEPTION(TypeError, read());
    }

    void keepsLargeIntegersExact()
    {
        // Going through a double would round this to 9007199254740992, so equality shows that the
        // integer was kept whole.
        QCOMPARE(StrictJson::requireInt(objectOf("9007199254740993"), QStringLiteral("v")),
                 9007199254740993LL);
    }

    void missingRequiredKeyNamesIt()
    {
        try {
            StrictJson::requireString(QJsonObject{}, QStringLiteral("username"));
            QFAIL("no error");
        } catch (const TypeError &error) {
            // The quotes are part of the expected text, so the message must quote the key and not
            // just mention the word.
            QVERIFY(error.message().contains(QLatin1String("\"username\"")));
        }
    }

    void optionalKeysReadAsNone()
    {
        // A missing key and an explicit null both read as no value. A value of the wrong type
        // still throws: the text "1" is not taken for a number or for an absent one.
        QVERIFY(!StrictJson::optionalString(QJsonObject{}, QStringLiteral("v")).has_value());
        QVERIFY(!StrictJson::optionalInt(objectOf("null"), QStringLiteral("v")).has_value());
        QCOMPARE(StrictJson::optionalBool(objectOf("true"), QStringLiteral("v")), std::optional<bool>(true));
        QVERIFY_THROWS_EXCEPTION(TypeError, StrictJson::optionalInt(objectOf("\"1\""), QStringLiteral("v")));
    }

    void wholeTextMustBeAnObject()
    {
        // The first text is valid JSON with an array at the top, the second is no JSON; both end
        // in the same error type.
        QVERIFY_THROWS_EXCEPTION(TypeError, StrictJson::parseObject("[1, 2]"));
        QVERIFY_THROWS_EXCEPTION(TypeError, StrictJson::parseObject("not json"));
        QCOMPARE(StrictJson::parseObject("{\"a\": 1}").value(QStringLiteral("a")).toInteger(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStrictJson)
#include "tst_strict_json.moc"
