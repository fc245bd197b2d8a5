/*
 * Pins down what the update JSON reader accepts and what the canonical writer puts out. A slot
 * ending in _data fills a table, and the slot of the same name without the suffix then runs once
 * per row. Refusal tests hand raw bytes to the reader and expect a format error; the others parse
 * with jsonOf and look at key order, number kinds, decoded text or the bytes written back.
 * Together they hold reader and writer to one contract: what is written reads back to the same
 * value.
 */
#include "update_test_support.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/json/canonical_json.h"

class TestUpdateJson : public QObject {
    Q_OBJECT

private slots:
    void refusesMalformedDocuments_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("duplicate key") << QByteArray(R"({"a":1,"a":2})");
        QTest::newRow("nested duplicate key") << QByteArray(R"({"x":{"k":true,"k":false}})");
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)");
        QTest::newRow("two values") << QByteArray("1 2");
        QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        QTest::newRow("leading zero") << QByteArray("01");
        QTest::newRow("bare fraction point") << QByteArray("1.");
        QTest::newRow("plus sign") << QByteArray("+1");
        // This is 2^63, one more than a qint64 can hold. The same digits with a minus sign are
        // valid and are read further down.
        QTest::newRow("integer beyond 64 bits") << QByteArray("9223372036854775808");
        // An ordinary literal, so the reader gets a real tab byte. The rows with raw literals pass
        // their backslashes on for the reader to judge.
        QTest::newRow("raw control character") << QByteArray("\"a\tb\"");
        QTest::newRow("bad escape") << QByteArray(R"("\x")");
        QTest::newRow("short unicode escape") << QByteArray(R"("\u12")");
        // C3 opens a two-byte sequence, but the closing quote follows where a continuation byte is
        // due.
        QTest::newRow("malformed utf-8") << QByteArray("\"\xC3\"");
        // C0 AF spells "/" in two bytes although it fits in one, which UTF-8 forbids.
        QTest::newRow("overlong utf-8") << QByteArray("\"\xC0\xAF\"");
        QTest::newRow("utf-8 surrogate") << QByteArray("\"\xED\xA0\x80\"");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("nan") << QByteArray("NaN");
        // The plus binds tighter than the stream operator, so this is one balanced text of 100
        // nested arrays. Its depth is the only ground for refusing it.
        QTest::newRow("too deep") << QByteArray(100, '[') + QByteArray(100, ']');
    }

    void refusesMalformedDocuments()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(UpdateFormatError, UpdateJsonReader::parse(text));
    }

    void refusesDuplicateKeysAtAnyPosition_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        // Gives members without braces for the half-open range: keys(0, 3) is
        // "k0":0,"k1":1,"k2":2. Adjoining ranges therefore join without a clash.
        const auto keys = [](int from, int to) {
            QByteArrayList members;
            for (int i = from; i < to; ++i)
                members << "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i);
            return members.join(',');
        };
        QTest::newRow("first key again at the end") << "{" + keys(0, 5000) + ",\"k0\":1}"
                                                    << "k0";
        QTest::newRow("last key again at once") << "{" + keys(0, 5000) + ",\"k4999\":1}"
                                                << "k4999";
        QTest::newRow("middle key again later")
            << "{" + keys(0, 5000) + ",\"k2500\":1," + keys(5000, 5100) + "}"
            << "k2500";
        QTest::newRow("same key through an escape") << QByteArray(R"({"ab":1,"\u0061b":2})") << "ab";
        // Keys need to be unique only within their own object: k1 in "big" does not count against
        // "small", where the clash is between its own two members.
        QTest::newRow("inner object after a large one")
            << "{\"big\":{" + keys(0, 3000) + "},\"small\":{\"k1\":1,\"k1\":2}}"
            << "k1";
    }

    void refusesDuplicateKeysAtAnyPosition()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        try {
            UpdateJsonReader::parse(text);
            // This does not raise an UpdateFormatError, so the handler below cannot mistake an
            // accepted document for a refused one.
            QFAIL("the duplicate key was accepted");
        } catch (const UpdateFormatError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Duplicate JSON object key \"%1\"").arg(key)),
                     qPrintable(error.message()));
        }
    }

    void readsLargeObjectsWholeAndInOrder()
    {
        QByteArrayList members;
        // Key number and value add up to 19999: k19999 comes first with 0, k0 last with 19999. A
        // mixed-up lookup or order shows in the values.
        for (int i = 0; i < 20000; ++i)
            members << "\"k" + QByteArray::number(19999 - i) + "\":" + QByteArray::number(i);
        const UpdateJsonValue value = jsonOf("{\"K0\":-1," + members.join(',') + "}");
        QCOMPARE(value.keys().size(), size_t(20001));
        QCOMPARE(value.keys().front(), QStringLiteral("K0"));
        QCOMPARE(value.keys()[1], QStringLiteral("k19999"));
        QCOMPARE(value.keys().back(), QStringLiteral("k0"));
        QCOMPARE(value.member(QStringLiteral("k0")).toInteger({}), qint64(19999));
        QCOMPARE(value.member(QStringLiteral("K0")).toInteger({}), qint64(-1));
        // Sorting goes by text, not by number: "K" (0x4B) precedes "k" (0x6B), and k10 follows k1
        // ahead of k2.
        const std::vector<QString> sorted = CanonicalJson::sortJsonValue(value).keys();
        QCOMPARE(std::vector<QString>(sorted.begin(), sorted.begin() + 4),
                 (std::vector<QString>{"K0", "k0", "k1", "k10"}));
    }

    void tellsIntegersFromFractions()
    {
        // 9007199254740993 is 2^53 + 1, which a double would round to an even neighbour, so it
        // survives only if integers never pass through one.
        const UpdateJsonValue value =
            jsonOf(R"({"i":3,"f":3.0,"e":1e2,"big":9007199254740993,"neg":-9223372036854775808})");
        QVERIFY(value.member("i").isInteger());
        // The spelling decides the kind: a point or an exponent makes a fraction even when the
        // value is whole, as in 3.0 and 1e2.
        QCOMPARE(value.member("f").type(), UpdateJsonValue::Type::Fraction);
        QCOMPARE(value.member("f").fractionLexeme(), QStringLiteral("3.0"));
        QCOMPARE(value.member("e").type(), UpdateJsonValue::Type::Fraction);
        QCOMPARE(value.member("big").toInteger({}), Q_INT64_C(9007199254740993));
        // The magnitude 2^63 has no positive qint64, so parsing the digits first and negating
        // afterwards would overflow.
        QCOMPARE(value.member("neg").toInteger({}), std::numeric_limits<qint64>::min());
        QVERIFY_THROWS_EXCEPTION(TypeError, value.member("f").toInteger(QStringLiteral("f")));
    }

    void keepsMembersInDocumentOrder()
    {
        const UpdateJsonValue value = jsonOf(R"({"b":1,"a":2,"c":3})");
        QCOMPARE(value.keys(), (std::vector<QString>{"b", "a", "c"}));
    }

    void decodesTexts()
    {
        // Lone surrogates stay as single code units, while a high one followed by a low one makes
        // one character, here U+1F600.
        const UpdateJsonValue value = jsonOf(R"(["\ud800","\udc00x","\ud83d\ude00","é","\u00e9","\/"])");
        const auto &items = value.values();
        QCOMPARE(items[0].toText({}), QString(QChar(0xD800)));
        QCOMPARE(items[1].toText({}), QString(QChar(0xDC00)) + QLatin1Char('x'));
        QCOMPARE(items[2].toText({}), QString::fromUtf8("\xF0\x9F\x98\x80"));
        QCOMPARE(items[3].toText({}), QString::fromUtf8("é"));
        QCOMPARE(items[4].toText({}), QString::fromUtf8("é"));
        QCOMPARE(items[5].toText({}), QStringLiteral("/"));
    }

    void writesCanonicalText_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("canonical");
        QTest::newRow("keys by code units")
            << QByteArray(R"({"b":1,"a":2,"A":3})") << QByteArray(R"({"A":3,"a":2,"b":1})");
        QTest::newRow("nested objects sorted, arrays kept")
            << QByteArray(R"({"z":[{"y":1,"x":2},3],"m":{"q":null,"p":true}})")
            << QByteArray(R"({"m":{"p":true,"q":null},"z":[{"x":2,"y":1},3]})");
        // In UTF-16 the first key starts with D83D, below FFFF, so it goes first. Comparing UTF-8
        // bytes or code points would turn the order round.
        QTest::newRow("astral key after BMP private use")
            << QByteArray("{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBF\xBF\":2}")
            << QByteArray("{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBF\xBF\":2}");
        QTest::newRow("white space removed")
            << QByteArray("{ \"a\" : [ 1 , -2 , false ] }") << QByteArray(R"({"a":[1,-2,false]})");
        QTest::newRow("short escapes")
            << QByteArray(R"("\"\\\b\f\n\r\t")") << QByteArray(R"("\"\\\b\f\n\r\t")");
        QTest::newRow("other control characters")
            << QByteArray(R"("\u0000\u001f\u000B")") << QByteArray(R"("\u0000\u001f\u000b")");
        // The escaped solidus comes out bare, and byte 7F passes through unescaped.
        QTest::newRow("solidus and delete kept") << QByteArray(R"("a\/b)"
                                                               "\x7f\"")
                                                 << QByteArray("\"a/b\x7f\"");
        QTest::newRow("tab and accented letter")
            << QByteArray("\"\\tcaf\xC3\xA9\"") << QByteArray("\"\\tcaf\xC3\xA9\"");
        QTest::newRow("non-ascii as itself") << QByteArray(R"("\u00e9\u4e2d\ud83d\ude00")")
                                             << QByteArray("\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\"");
        // A lone surrogate has no UTF-8 form, so it is written as an escape with lower-case hex
        // digits.
        QTest::newRow("lone high surrogate") << QByteArray(R"("a\uD800b")") << QByteArray(R"("a\ud800b")");
        QTest::newRow("lone low surrogate") << QByteArray(R"("\uDFFF")") << QByteArray(R"("\udfff")");
        // Low before high is no pair, so both halves stay escapes.
        QTest::newRow("reversed pair") << QByteArray(R"("\ude00\ud83d")") << QByteArray(R"("\ude00\ud83d")");
        QTest::newRow("big integers exact") << QByteArray("[9007199254740993,-9223372036854775808]")
                                            << QByteArray("[9007199254740993,-9223372036854775808]");
        QTest::newRow("lone surrogate in key")
            << QByteArray(R"({"\ud800":1})") << QByteArray(R"({"\ud800":1})");
    }

    void writesCanonicalText()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, canonical);
        // The parsed value goes in unsorted; bytes has to order the keys itself.
        QCOMPARE(CanonicalJson::bytes(jsonOf(input)), canonical);
    }

    void canonicalTextReadsBackToTheSameValue()
    {
        const QByteArray input = R"({"k":["\ud800",1,{"b":"\u0001","a":"é"}]})";
        const UpdateJsonValue sorted = CanonicalJson::sortJsonValue(jsonOf(input));
        // Compared with the sorted value because the written text has "a" before "b", unlike the
        // input.
        QCOMPARE(jsonOf(CanonicalJson::bytes(sorted)), sorted);
    }
};

QTEST_GUILESS_MAIN(TestUpdateJson)
#include "tst_update_json.moc"
