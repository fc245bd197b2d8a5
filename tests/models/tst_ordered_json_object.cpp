/*
 * Checks that OrderedJsonObject writes its keys in the order they were added, in nested objects
 * too, and that its text parses back to the same values. The parsed text is compared with
 * toObject, where insertion order no longer counts, so order and content are checked separately.
 */
#include "models/ordered_json_object.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestOrderedJsonObject : public QObject {
    Q_OBJECT

private slots:
    void writesKeysInInsertionOrder()
    {
        OrderedJsonObject inner;
        // z goes in before a, the reverse of the sorted order that QJsonObject would give.
        inner.add(u"z"_s, 1).add(u"a"_s, QJsonValue::Null);
        OrderedJsonObject item;
        item.add(u"y"_s, true);
        OrderedJsonObject outer;
        outer.add(u"zeta"_s, u"last first"_s)
            .add(u"alpha"_s, QJsonArray{1, u"two"_s})
            .add(u"inner"_s, inner)
            .add(u"items"_s, QList<OrderedJsonObject>{item, item})
            .add(u"none"_s, QList<OrderedJsonObject>{});
        QCOMPARE(outer.keys(), (QStringList{u"zeta"_s, u"alpha"_s, u"inner"_s, u"items"_s, u"none"_s}));
        QCOMPARE(outer.toJsonText(),
                 QByteArray("{\"zeta\":\"last first\",\"alpha\":[1,\"two\"],"
                            "\"inner\":{\"z\":1,\"a\":null},\"items\":[{\"y\":true},{\"y\":true}],"
                            "\"none\":[]}"));
        QCOMPARE(QJsonDocument::fromJson(outer.toJsonText()).object(), outer.toObject());
    }

    void textKeepsEveryValueExact_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("quotes and backslashes") << QJsonValue(u"a \"b\" \\ c"_s);
        QTest::newRow("control characters") << QJsonValue(u"line\nbreak\ttab\u0001"_s);
        QTest::newRow("non-ASCII") << QJsonValue(u"Conexión 漢字 😀"_s);
        // This is 2 to the power of 53 plus 1, the first positive integer a double cannot hold;
        // going through a double would give 9007199254740992.
        QTest::newRow("large integer") << QJsonValue(qint64(9007199254740993));
        QTest::newRow("negative integer") << QJsonValue(qint64(-1));
        QTest::newRow("fraction") << QJsonValue(0.1);
        QTest::newRow("nested object") << QJsonValue(QJsonObject{{u"k"_s, u"v"_s}});
    }
    void textKeepsEveryValueExact()
    {
        QFETCH(QJsonValue, value);
        OrderedJsonObject object;
        // The key holds quotes as well, so escaping must cover keys and not just values.
        object.add(u"key \"quoted\""_s, value);
        const QJsonObject read = QJsonDocument::fromJson(object.toJsonText()).object();
        QCOMPARE(read, object.toObject());
        QCOMPARE(read.value(u"key \"quoted\""_s), value);
    }
};

QTEST_GUILESS_MAIN(TestOrderedJsonObject)
#include "tst_ordered_json_object.moc"
