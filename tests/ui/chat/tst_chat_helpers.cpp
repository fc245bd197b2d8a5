/*
 * Checks the rules behind the chat views, mostly as tables: a function ending in _data supplies
 * rows and its partner runs once for each of them. Pure functions are called directly, while the
 * text bubble is built from QML and inspected through its properties. The controllers for input,
 * mentions and receipts get lambdas in place of the live channel or the loader, so a test can
 * record commands, count loads and choose failures. Drafts, sent receipts and the language hang on
 * process-wide objects, so what one test sets there can reach later ones.
 */
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "live/live_event_bus.h"
#include "peers/task_wait.h"
#include "shell/session_lifetime.h"
#include "state/chats/chat_message_list_model.h"
#include "ui/chat/chat_date_texts.h"
#include "ui/chat/chat_history_rows.h"
#include "ui/chat/chat_input_controller.h"
#include "ui/chat/chat_message_text.h"
#include "ui/chat/copy_overlay_placement.h"
#include "ui/chat/mention_candidates.h"
#include "ui/chat/read_receipt_sender.h"
#include "ui/chat/safe_link.h"

#include <QAbstractItemModelTester>
#include <QCoro/QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimeZone>
#include <QUuid>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

// Statically linked QML modules need these imports: without a reference the linker may drop the
// plugin, and the import statement in the QML text would find no module.
Q_IMPORT_QML_PLUGIN(Quorvane_ServicesPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ChatPlugin)

namespace {

// One command as the controllers hand it to the live channel, kept so that a test can check its
// name and payload afterwards.
struct Sent {
    QString name;
    QVariantMap data;
};

// Gives a moment in the time zone of the machine that runs the tests, so day borders in the tables
// are local midnights.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The creator goes into both the message and the user, so the two agree as they would in a loaded
// row. The content repeats the id, and no status is set.
ChatMessageWithUser messageBy(const QString &id, const QString &creator, const QDateTime &date)
{
    ChatMessageWithUser item;
    item.message.id = id;
    item.message.creator = creator;
    item.message.content = id;
    item.message.date = Moment::fromMillisecondsSinceEpoch(date.toMSecsSinceEpoch());
    item.user.id = creator;
    return item;
}

// The keys are the ones the mention code reads. The id differs from the shown name, so a mix-up of
// the two would show in the compared names.
MentionCandidates::Candidate candidate(const QString &username)
{
    return {{QStringLiteral("id"), username + QStringLiteral("-id")},
            {QStringLiteral("display"), username},
            {QStringLiteral("full_name"), username.toUpper()},
            {QStringLiteral("photo"), QString()}};
}

// Every address link of a message's rich text, as "target -> shown text".
QStringList addressLinksOf(const QString &html)
{
    // A quote inside an address is escaped in the rich text, so the first quote after the target
    // really ends it.
    static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\"[^>]*>([^<]*)</a>"));
    const auto plain = [](QString text) {
        // The ampersand entity is turned back last. Done first, an escaped ampersand followed by
        // the letters of another entity would be decoded twice, and a message that spells out an
        // entity would read wrongly.
        return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    };
    QStringList links;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Mentions use the same anchor form with a target of their own kind, so they are filtered
        // by target rather than by text.
        if (!ChatMessageText::isMention(match.captured(1)))
            links << plain(match.captured(1)) + QStringLiteral(" -> ") + plain(match.captured(2));
    }
    return links;
}

// `text` repeated up to exactly `length` code units.
QString repeatedTo(const QString &text, qsizetype length)
{
    // The extra copy covers the remainder: for 9 units and a length of 1000, 1000 / 9 + 1 = 112
    // copies make 1008 units, cut to 1000. The text must not be empty, since its size is the
    // divisor.
    return text.repeated(length / text.size() + 1).left(length);
}

// What a reader sees of a message's rich text: its tags taken out, line breaks
// and escaped characters back as they were.
QString shownTextOf(const QString &html)
{
    // Matches a tag unless it is a line break. Angle brackets typed by the user are escaped at
    // this point, so they cannot match.
    static const QRegularExpression tag(QStringLiteral("<(?!br>)[^>]*>"));
    QString text = html;
    // Tags go before the entities are turned back; the other way round, typed markup would become
    // real angle brackets and be removed with the tags.
    text.remove(tag);
    return text.replace(QLatin1String("<br>"), QLatin1String("\n"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Every link of a message's rich text, mentions too, as "target -> shown text".
QStringList anchorsOf(const QString &html)
{
    // Targets and texts are compared as they stand in the HTML, without unescaping, so the
    // expected links in the table hold no special characters.
    static const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\"[^>]*>([^<]*)</a>"));
    QStringList links;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        links << match.captured(1) + QStringLiteral(" -> ") + match.captured(2);
    }
    return links;
}

// Users named after their ids, or a failure while `*failing` holds; counts the loads.
QCoro::Task<QList<UserData>> usersOrFailure(QStringList ids, const bool *failing, int *loads)
{
    // A QCoro task runs at once up to its first suspension, so the load is counted during the call
    // itself, whether it then fails or not.
    ++*loads;
    // Inside a coroutine the exception is stored in the task and reaches whoever awaits it, like a
    // failed request, instead of leaving the call. The flag is read through a pointer, so a test
    // can end the failure between two loads.
    if (*failing)
        throw std::runtime_error("offline");
    QList<UserData> users;
    for (const QString &id : ids) {
        UserData user;
        user.id = id;
        user.username = id;
        users << user;
    }
    co_return users;
}

// Reads the display name and keeps the order, so comparisons with the result also check the
// sorting of a list.
QStringList usernamesOf(const QList<MentionCandidates::Candidate> &candidates)
{
    QStringList names;
    for (const auto &entry : candidates)
        names << entry.value(QStringLiteral("display")).toString();
    return names;
}

} // namespace

// The rules of the chat views: links, message text, date texts, keys, sending,
// mentions, receipts, the copy button's place and the history's run and day
// flags.
class TestChatHelpers : public QObject {
    Q_OBJECT

private slots:
    // Set before the first QML engine is created, so the QML is compiled from its current source
    // and no cache file from an earlier build is used.
    void initTestCase() { qputenv("QML_DISABLE_DISK_CACHE", "1"); }

    void safeLinkAddresses_data()
    {
        // An empty second column means that the address is refused: the result is then an empty
        // URL, whose text is empty.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://quorvane.test/a"
                               << "https://quorvane.test/a";
        QTest::newRow("http") << "http://quorvane.test"
                              << "http://quorvane.test";
        QTest::newRow("ftp") << "ftp://files.quorvane.test/x.zip"
                             << "ftp://files.quorvane.test/x.zip";
        // QUrl stores the scheme in lower case, so the opened text differs from the typed one
        // here.
        QTest::newRow("upper-case scheme") << "HTTPS://quorvane.test"
                                           << "https://quorvane.test";
        QTest::newRow("no scheme gets https") << "quorvane.test/match/1"
                                              << "https://quorvane.test/match/1";
        // Read as a plain URL, the part before the colon would pass for a scheme, since letters
        // and dots are allowed in one. The row demands that it is taken as host and port.
        QTest::newRow("host with port") << "quorvane.test:8080/x"
                                        << "https://quorvane.test:8080/x";
        QTest::newRow("javascript refused") << "javascript:alert(1)"
                                            << "";
        QTest::newRow("file refused") << "file:///etc/passwd"
                                      << "";
        // Opening is limited to the web and ftp schemes of the rows above; mail addresses and the
        // handlers of other programs give nothing.
        QTest::newRow("mailto refused") << "mailto:ana@quorvane.test"
                                        << "";
        QTest::newRow("custom handler refused") << "steam://run/10"
                                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void safeLinkAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        QCOMPARE(SafeLink::address(text).toString(), opened);
    }

    void messageRichText_data()
    {
        // The last two columns list fragments, not the whole HTML, so the rows stay valid when
        // other attributes of a link change.
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("mentions");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("address") << "see https://quorvane.test/x now" << false
                                 << QStringList{"<a href=\"https://quorvane.test/x\"", "#A991FF"}
                                 << QStringList{};
        QTest::newRow("markup escaped")
            << "<b>bold</b> & co" << false << QStringList{"&lt;b&gt;bold&lt;/b&gt; &amp; co"}
            << QStringList{"<b>"};
        QTest::newRow("line breaks kept")
            << "one\ntwo" << false << QStringList{"one<br>two"} << QStringList{};
        QTest::newRow("mention after a space")
            << "hi @ana!" << true << QStringList{"href=\"mention:ana\"", "#69F0AE"} << QStringList{};
        QTest::newRow("mention at the start")
            << "@bruno go" << true << QStringList{"href=\"mention:bruno\""} << QStringList{};
        // A mention needs a border before its sign; otherwise the second half of a mail address
        // would turn into a link to a user.
        QTest::newRow("letters before @ start none")
            << "mail@ana here" << true << QStringList{} << QStringList{"mention:"};
        QTest::newRow("direct chats draw no mentions")
            << "hi @ana" << false << QStringList{} << QStringList{"mention:"};
        QTest::newRow("hashtags stay plain") << "#tag" << true << QStringList{"#tag"} << QStringList{"<a "};
        // The typed quote has to stay inside the target. Left as it is, it would close the
        // attribute and the rest of the word would be read as further attributes.
        QTest::newRow("quote in an address is escaped")
            << "https://x.com/\"onclick" << false << QStringList{"href=\"https://x.com/&quot;onclick\""}
            << QStringList{"href=\"https://x.com/\"onclick"};
    }

    void messageRichText()
    {
        QFETCH(QString, plain);
        QFETCH(bool, mentions);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // The flag is false for direct chats, where the same text with the same sign must come out
        // without a mention link.
        const QString html = ChatMessageText::richText(plain, mentions);
        for (const QString &part : present)
            QVERIFY2(html.contains(part), qPrintable(html));
        for (const QString &part : absent)
            QVERIFY2(!html.contains(part), qPrintable(html));
    }

    // Only a word that begins with "http://", "https://" or "www." is a link,
    // and its target is the text it shows.
    void messageAddressLinks_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("https") << "see https://quorvane.test/x now"
                               << QStringList{"https://quorvane.test/x -> https://quorvane.test/x"};
        QTest::newRow("http") << "http://quorvane.test"
                              << QStringList{"http://quorvane.test -> http://quorvane.test"};
        QTest::newRow("www") << "www.quorvane.test/match/1"
                             << QStringList{"www.quorvane.test/match/1 -> www.quorvane.test/match/1"};
        QTest::newRow("upper-case scheme")
            << "HTTPS://Quorvane.test/A" << QStringList{"HTTPS://Quorvane.test/A -> HTTPS://Quorvane.test/A"};
        QTest::newRow("long ending kept whole")
            << "https://evil.example/login"
            << QStringList{"https://evil.example/login -> https://evil.example/login"};
        QTest::newRow("query kept whole") << "https://quorvane.test/?a=1&b=<2>"
                                          << QStringList{"https://quorvane.test/?a=1&b=<2> -> "
                                                         "https://quorvane.test/?a=1&b=<2>"};
        // The comma after the first address and the full stop after the second end a sentence, not
        // the address, and stay outside the links.
        QTest::newRow("two addresses, sentence punctuation left out")
            << "try https://a.test, or www.b.test."
            << QStringList{"https://a.test -> https://a.test", "www.b.test -> www.b.test"};
        // The closing bracket belongs to the one opened before the address, so it is left out; in
        // the next row both brackets lie within the address and are kept.
        QTest::newRow("in brackets") << "(see https://quorvane.test/a)"
                                     << QStringList{"https://quorvane.test/a -> https://quorvane.test/a"};
        QTest::newRow("brackets inside the address")
            << "https://wiki.test/Foo_(bar)"
            << QStringList{"https://wiki.test/Foo_(bar) -> https://wiki.test/Foo_(bar)"};
        QTest::newRow("file name in a path") << "look at …/x.png here" << QStringList{};
        QTest::newRow("file name with a top-level domain ending") << "run setup.zip" << QStringList{};
        QTest::newRow("file address") << "file:///etc/passwd.txt" << QStringList{};
        // The web address starts in the middle of a word, after a slash, and therefore does not
        // count as the beginning of a link.
        QTest::newRow("address inside a file address") << "file:///tmp/https://evil.example" << QStringList{};
        QTest::newRow("host without a scheme") << "evil.example/login" << QStringList{};
        QTest::newRow("ftp") << "ftp://files.quorvane.test/x.zip" << QStringList{};
        QTest::newRow("javascript") << "javascript:alert(1)" << QStringList{};
        // Here the prefixes follow a sign or a letter. Since mentions are switched on in this
        // test, the row also shows that the first word does not become a link in either way.
        QTest::newRow("after letters") << "mail@www.quorvane.test xhttps://a.test" << QStringList{};
        // A prefix with nothing behind it is no address, also when what follows is a full stop
        // that would be stripped as punctuation.
        QTest::newRow("scheme alone") << "https:// and www. and https://." << QStringList{};
    }

    void messageAddressLinks()
    {
        QFETCH(QString, plain);
        QFETCH(QStringList, links);
        // Mentions stay on, so that they cannot disturb the address links; the helper leaves them
        // out of the compared list.
        QCOMPARE(addressLinksOf(ChatMessageText::richText(plain, true)), links);
    }

    void collapsedTextShowsSixLines_data()
    {
        // Six lines is the border: 6 stay open without a toggle and 7 are collapsed. The arrows
        // column decides between the two wordings of the toggle.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("arrows");
        QTest::addColumn<bool>("expandable");
        QTest::addColumn<QString>("toggle");
        QTest::newRow("6 lines") << 6 << true << false << "";
        QTest::newRow("7 lines in a direct bubble") << 7 << true << true << "… ↓ Show more";
        QTest::newRow("7 lines in a match bubble") << 7 << false << true << "… Show more";
        QTest::newRow("20 lines") << 20 << true << true << "… ↓ Show more";
    }

    void collapsedTextShowsSixLines()
    {
        QFETCH(int, lines);
        QFETCH(bool, arrows);
        QFETCH(bool, expandable);
        QFETCH(QString, toggle);
        QStringList text;
        for (int line = 1; line <= lines; ++line)
            text << QStringLiteral("line %1").arg(line);
        QQmlEngine engine;
        // The modules lie in the resources under this path; without it the engine would not find
        // the import in the text below.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Quorvane.Chat\nAtomChatMessageText { maximumWidth: 400 }",
                          QUrl("memory:/text.qml"));
        // Loading can go on after setData returns, so the test waits for its end before it asks
        // for readiness or errors.
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // Declared after the engine, so it is destroyed before it. The initial properties are set
        // before the bindings run, which spares a first layout with an empty text.
        std::unique_ptr<QObject> view(
            component.createWithInitialProperties({{"plain", text.join('\n')}, {"arrows", arrows}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("expandable").toBool(), expandable);
        // Found by object name. The toggle exists for short texts too and is merely hidden, so the
        // pointer check holds for all rows.
        auto *link = view->findChild<QQuickItem *>(QStringLiteral("messageToggle"));
        QVERIFY(link);
        QCOMPARE(link->isVisible(), expandable);
        // A hidden toggle has no wording to compare, so the row for 6 lines ends here.
        if (!expandable)
            return;
        QCOMPARE(link->property("text").toString(), toggle);
        // Expanding is a plain property change; the wording must follow at once through the
        // binding.
        view->setProperty("expanded", true);
        QCOMPARE(link->property("text").toString(),
                 arrows ? QStringLiteral("↑ Show less") : QStringLiteral("Show less"));
    }

    // A bubble draws at most the start of a message, whatever its length, and
    // finds links only there; a word cut in two is no link.
    void longMessageCut_data()
    {
        // Rows that are cut at the limit refer to the constant. The fixed sizes such as 998, 999
        // and 920 are worked out for a limit of 1000 and have to be recomputed if it changes.
        const qsizetype limit = ChatMessageText::shownLength;
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("mentions");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("shownSize");
        QTest::addColumn<int>("links");
        QTest::addColumn<QString>("lastLink");
        QTest::newRow("short message whole")
            << "see www.a.bc" << false << false << 12 << 1 << "www.a.bc -> www.a.bc";
        // 1000 units hold 111 whole words of 9 units and a single w. Nothing is cut, the w is no
        // link, and 111 links remain.
        QTest::newRow("exactly the limit stays whole") << repeatedTo("www.a.bc ", limit) << false << false
                                                       << int(limit) << 111 << "www.a.bc -> www.a.bc";
        // The first 1000 units end in a lone w after the 111th space. The cut goes back to before
        // that space: 111 * 9 - 1 = 998 units, with 111 whole links.
        QTest::newRow("1,000,000 characters of link words, cut before a space")
            << repeatedTo("www.a.bc ", 1000000) << false << true << 998 << 111 << "www.a.bc -> www.a.bc";
        // Without a space to go back to, the word is split at the limit itself.
        QTest::newRow("1,000,000 characters in one word")
            << QString(1000000, u'a') << false << true << int(limit) << 0 << "";
        // The address runs past the cut. Half of it would lead somewhere else than the sender
        // meant, so no link is made although its beginning is shown.
        QTest::newRow("cut inside a link")
            << "https://quorvane.test/" + QString(1000000, u'p') << false << true << int(limit) << 0 << "";
        // 900 letters, a space and an address of 19 units make 920. The next space is where the
        // text is cut, so the address is complete and remains a link.
        QTest::newRow("a link that ends just before the cut")
            << QString(900, u'b') + " www.quorvane.test/x " + QString(5000, u'c') << false << true << 920 << 1
            << "www.quorvane.test/x -> www.quorvane.test/x";
        // The last space lies at index 499, yet the full limit is expected: the cut does not go
        // back that far. The name is incomplete, so it must not link to some other user.
        QTest::newRow("a mention cut in two")
            << QString(500, u' ') + "@" + QString(5000, u'n') << true << true << int(limit) << 0 << "";
        // 200 mentions of 5 units fill the limit exactly, and the last unit is a space. Cutting
        // before it leaves 999 units and 200 complete mentions.
        QTest::newRow("1,000,000 characters of mentions in a match chat")
            << repeatedTo("@ana ", 1000000) << true << true << 999 << 200 << "mention:ana -> @ana";
        // After the single letter the pairs start at odd indices, so unit 1000 would be the first
        // half of a pair. It is dropped, which leaves 999.
        QTest::newRow("cut inside a surrogate pair")
            << "a" + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(500000) << false << true << int(limit) - 1
            << 0 << "";
        // The letter e is unit 1000 and its combining accent unit 1001. A cut between them would
        // show a bare e, so both are left out.
        QTest::newRow("cut between a letter and its accent")
            << QString(999, u'x') + QString::fromUtf8("e\xCC\x81").repeated(10) << false << true << 999 << 0
            << "";
        // The limit counts the units of the message, not those of the much longer escaped HTML; a
        // cut made after escaping could split an entity.
        QTest::newRow("cut among HTML-special characters")
            << repeatedTo("<&>\"", 1000000) << false << true << int(limit) << 0 << "";
        // A line break at the cut does not shorten the text here, unlike the space in the rows of
        // words above.
        QTest::newRow("1,000,000 line breaks")
            << QString(1000000, u'\n') << false << true << int(limit) << 0 << "";
    }

    void longMessageCut()
    {
        QFETCH(QString, plain);
        QFETCH(bool, mentions);
        QFETCH(bool, cut);
        QFETCH(int, shownSize);
        QFETCH(int, links);
        QFETCH(QString, lastLink);
        QCOMPARE(ChatMessageText::isCut(plain), cut);
        const QString shown = ChatMessageText::shownPart(plain);
        QCOMPARE(shown.size(), shownSize);
        QVERIFY(plain.startsWith(shown));
        // Needs a non-empty text, which the rows supply. A high surrogate at the end would be half
        // a character.
        QVERIFY(!shown.back().isHighSurrogate());
        const QString html = ChatMessageText::richText(plain, mentions);
        // Taking the tags and escapes out of the HTML must give back precisely the shown part, so
        // the cut and the rich text agree about the same units.
        QCOMPARE(shownTextOf(html), shown);
        const QStringList anchors = anchorsOf(html);
        QCOMPARE(anchors.size(), links);
        // last() must not be called on an empty list, hence the empty text for rows without links.
        QCOMPARE(anchors.isEmpty() ? QString() : anchors.last(), lastLink);
    }

    // The whole-text view's pieces: bounded, breaking at line breaks or spaces
    // where they can, never inside a pair, and together the whole message.
    void wholeTextPieces_data()
    {
        // The counts follow from a piece length of 2000 units, as the row with one long word
        // shows: 1,000,000 / 2000 = 500.
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("pieces");
        // An empty message still gives one piece, itself empty, so a list built from the pieces is
        // never without a row.
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("short") << "hello there" << 1;
        // 222 words of 9 units make 1998, and the next word no longer fits. 500 such pieces cover
        // 999,000 units and the last 1000 need one more.
        QTest::newRow("1,000,000 characters of link words") << repeatedTo("www.a.bc ", 1000000) << 501;
        QTest::newRow("1,000,000 characters in one word") << QString(1000000, u'a') << 500;
        // 22 lines of 90 units make 1980 within the limit. 50 pieces cover 99,000 units, and the
        // remaining 1000 form the 51st.
        QTest::newRow("lines of 90 characters") << repeatedTo(QString(89, u'l') + u'\n', 100000) << 51;
        // The leading letter shifts the pairs, so the first piece stops at 1999 units. The later
        // ones hold 1000 pairs, and the shift costs one piece more than 500.
        QTest::newRow("surrogate pairs after one letter")
            << "a" + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(500000) << 501;
        // A break between two pieces is dropped from both, so a full piece uses up 2001 units;
        // 1,000,000 / 2001 still rounds up to 500.
        QTest::newRow("1,000,000 line breaks") << QString(1000000, u'\n') << 500;
    }

    void wholeTextPieces()
    {
        QFETCH(QString, plain);
        QFETCH(int, pieces);
        const QStringList parts = ChatMessageText::pieces(plain);
        QCOMPARE(parts.size(), pieces);
        QString whole;
        for (const QString &part : parts) {
            QVERIFY(part.size() <= ChatMessageText::pieceLength);
            QVERIFY(part.isEmpty() || !part.back().isHighSurrogate());
            // A piece that ends at a line break does not contain it, so it is put back when the
            // original has one at this point. For lines of 90 units the first piece ends at 1979,
            // index 1979 is the break, and the next piece starts at 1980. Spaces are not dropped
            // and need no such step.
            if (whole.size() > 0 && plain.at(whole.size()) == u'\n')
                whole += u'\n';
            whole += part;
        }
        // The sizes are compared first, and the texts with QVERIFY, so that a failure does not
        // print a million characters.
        QCOMPARE(whole.size(), plain.size());
        QVERIFY(whole == plain);
    }

    // The text is as wide as its longest line, up to the bubble's widest.
    void messageTextWidth_data()
    {
        // The second column tells whether the text fills the bubble, the third whether it is
        // collapsed; one long word does the first without the second.
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("widest");
        QTest::addColumn<bool>("expandable");
        QTest::newRow("one short word") << "hi" << false << false;
        QTest::newRow("a long line wraps at the widest")
            << QStringLiteral("word ").repeated(200) << true << true;
        // A word without spaces has to break inside itself. Its 60 letters stay within six lines,
        // so there is nothing to expand.
        QTest::newRow("one long word wraps at the widest") << QString(60, u'w') << true << false;
        // A message beyond the shown length must offer its full text, whatever its number of
        // lines.
        QTest::newRow("a cut message") << repeatedTo("www.a.bc ", 1000000) << true << true;
    }

    void messageTextWidth()
    {
        QFETCH(QString, plain);
        QFETCH(bool, widest);
        QFETCH(bool, expandable);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Quorvane.Chat\nAtomChatMessageText { maximumWidth: 400 }",
                          QUrl("memory:/text.qml"));
        QTRY_VERIFY(!component.isLoading());
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"plain", plain}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        const qreal width = view->property("implicitWidth").toReal();
        // Ranges instead of exact widths, as the font differs between machines: a filled bubble
        // lies above 300 and at most at the 400 set above, a two-letter text below 60.
        QVERIFY2(widest ? width > 300 && width <= 400 : width < 60, qPrintable(QString::number(width)));
        QCOMPARE(view->property("expandable").toBool(), expandable);
    }

    void dayHeaders_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("key");
        // Europe's clocks go forward on 29 March 2026: that day has 23 hours.
        QTest::newRow("yesterday 23:59 across the change")
            << local(2026, 3, 29, 23, 59) << QDate(2026, 3, 30) << "CHAT.YESTERDAY";
        QTest::newRow("today 00:00 after the change")
            << local(2026, 3, 30, 0, 0) << QDate(2026, 3, 30) << "CHAT.TODAY";
        // Only 23 hours lie between this midnight and the next where the clocks change, so a
        // division of the difference by 24 hours would give 0 days and call it today. Calendar
        // dates have to be compared.
        QTest::newRow("yesterday 00:00 on the short day")
            << local(2026, 3, 29, 0, 0) << QDate(2026, 3, 30) << "CHAT.YESTERDAY";
        // The mirror case, a day of 25 hours: one minute before midnight is still yesterday.
        QTest::newRow("yesterday 23:59 when clocks go back")
            << local(2026, 10, 25, 23, 59) << QDate(2026, 10, 26) << "CHAT.YESTERDAY";
        // An empty key stands for a header that is a written-out date, as the two words cover no
        // more than today and yesterday.
        QTest::newRow("two days ago") << local(2026, 3, 28, 23, 59) << QDate(2026, 3, 30) << "";
    }

    void dayHeaders()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QDate, today);
        QFETCH(QString, key);
        // The expected word comes from the translations themselves, so the test holds in whichever
        // language is loaded when it runs.
        const QString expected = key.isEmpty() ? ChatDateTexts::longDate(moment.date(), QStringLiteral("en"))
                                               : TranslationProvider::instance().text(key);
        QCOMPARE(ChatDateTexts::dayHeader(moment, today, QStringLiteral("en")), expected);
    }

    void longDates_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en"
                            << "December 14, 2026";
        QTest::newRow("es") << "es"
                            << "14 de diciembre de 2026";
    }

    void longDates()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QCOMPARE(ChatDateTexts::longDate(QDate(2026, 12, 14), language), text);
    }

    // The list's time is the language's own clock style; a bubble's is 24-hour in every language.
    void listAndBubbleTimes_data()
    {
        // The rows are read against 14 December 2026 as today. On that day the list shows a time,
        // on other days the day and month.
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("bubble");
        QTest::newRow("afternoon en") << local(2026, 12, 14, 17, 8) << "en"
                                      << "5:08 PM"
                                      << "17:08";
        QTest::newRow("afternoon es") << local(2026, 12, 14, 17, 8) << "es"
                                      << "17:08"
                                      << "17:08";
        // Midnight separates the styles: 12 on the English clock, a single 0 in the Spanish list,
        // and two digits in the bubble.
        QTest::newRow("after midnight en") << local(2026, 12, 14, 0, 5) << "en"
                                           << "12:05 AM"
                                           << "00:05";
        QTest::newRow("after midnight es") << local(2026, 12, 14, 0, 5) << "es"
                                           << "0:05"
                                           << "00:05";
        QTest::newRow("morning es") << local(2026, 12, 14, 9, 30) << "es"
                                    << "9:30"
                                    << "09:30";
        QTest::newRow("noon en") << local(2026, 12, 14, 12, 0) << "en"
                                 << "12:00 PM"
                                 << "12:00";
        // Past days are written as day and month in both languages, so English gets 13/12 and not
        // 12/13.
        QTest::newRow("yesterday en") << local(2026, 12, 13, 17, 8) << "en"
                                      << "13/12"
                                      << "17:08";
        QTest::newRow("yesterday es") << local(2026, 12, 13, 23, 59) << "es"
                                      << "13/12"
                                      << "23:59";
        // Same day and month but another year: the list shows the date, so the year takes part in
        // the comparison with today.
        QTest::newRow("a year ago") << local(2025, 12, 14, 17, 8) << "es"
                                    << "14/12"
                                    << "17:08";
    }

    void listAndBubbleTimes()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, language);
        QFETCH(QString, list);
        QFETCH(QString, bubble);
        // Some versions of the locale data put a narrow no-break space before AM and PM. It is
        // replaced by a plain space so that the table fits both.
        QCOMPARE(ChatDateTexts::listTime(moment, QDate(2026, 12, 14), language).replace(QChar(0x202F), ' '),
                 list);
        QCOMPARE(ChatDateTexts::bubbleTime(moment), bubble);
    }

    // The views' forms follow the application's language for the list only.
    void theApplicationLanguageReachesTheListButNotTheBubbles_data()
    {
        // The language is stored as a number, because a test column needs a type known to the
        // meta-type system.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("list");
        QTest::newRow("es") << int(AppLocale::es) << "17:08";
        QTest::newRow("en") << int(AppLocale::en) << "5:08 PM";
    }

    void theApplicationLanguageReachesTheListButNotTheBubbles()
    {
        QFETCH(int, language);
        QFETCH(QString, list);
        // The language is process-wide and stays set after the test; waiting for the task makes
        // sure that it is in force before the texts are formed.
        QCOMPARE(QTASK_VALUE(LocaleSettings::instance().setLocale(AppLocale(language))), AppLocale(language));
        // Today's date is needed, since this form takes the current day itself and would show day
        // and month for an older moment.
        const QDateTime moment(QDate::currentDate(), QTime(17, 8));
        QCOMPARE(ChatDateTexts::listTimeOf(moment.toMSecsSinceEpoch()).replace(QChar(0x202F), ' '), list);
        // The same moment as text in UTC must give the same local time, so the conversion back to
        // local time is part of what is checked.
        QCOMPARE(
            ChatDateTexts::listTimeOf(moment.toUTC().toString(Qt::ISODateWithMs)).replace(QChar(0x202F), ' '),
            list);
        QCOMPARE(ChatDateTexts::bubbleTimeOf(moment), QStringLiteral("17:08"));
        // Text that cannot be read as a date gives an empty string, which a view can show without
        // a special case.
        QCOMPARE(ChatDateTexts::listTimeOf(QStringLiteral("not a date")), QString());
    }

    void sendKeys_data()
    {
        // Keys and modifiers are passed as plain integers, in the form in which QML key events
        // deliver them.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        // Qt reports the main key as Return and the keypad's as Enter. The latter does not send,
        // with or without the keypad flag.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
        QTest::newRow("Enter without keypad flag") << int(Qt::Key_Enter) << int(Qt::NoModifier) << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false;
    }

    void sendKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, sends);
        QCOMPARE(ChatInputController::sendsOnKey(key, modifiers), sends);
    }

    void sendingHandsTheExactTextToTheBus_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("sent");
        QTest::newRow("hello") << "hello" << 0 << true;
        QTest::newRow("line break kept") << "one\ntwo" << 0 << true;
        // The text is handed on without trimming, so spaces alone count as content; the last row
        // shows that only a text of length zero is held back.
        QTest::newRow("three spaces are sent") << "   " << 0 << true;
        QTest::newRow("match chat") << "@anna hi" << 2 << true;
        QTest::newRow("empty sends nothing") << "" << 0 << false;
    }

    void sendingHandsTheExactTextToTheBus()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(bool, sent);
        QList<Sent> commands;
        // The lambda stands in for the live channel and writes into the list above, which is
        // declared first and so outlives the controller.
        ChatInputController input(
            [&](const QString &name, const QVariant &data) {
                commands << Sent{name, data.toMap()};
            },
            nullptr);
        input.setConversation(QStringLiteral("friendship-1"));
        input.setMessageType(type);
        const QString id = input.send(text);
        QCOMPARE(commands.size(), sent ? 1 : 0);
        if (!sent)
            return;
        QCOMPARE(commands[0].name, QStringLiteral("chat:new_message"));
        // The returned id is the one in the payload, so the caller can later match an answer to
        // the message it has sent.
        QCOMPARE(commands[0].data.value("id").toString(), id);
        // The id is a random UUID made on this side, before the service has seen the message.
        QCOMPARE(QUuid(id).version(), QUuid::Random);
        QCOMPARE(commands[0].data.value("conversation").toString(), QStringLiteral("friendship-1"));
        QCOMPARE(commands[0].data.value("content").toString(), text);
        QCOMPARE(commands[0].data.value("type").toInt(), type);
        // Sending the same text again makes a second message with a new id; equal texts are not
        // merged.
        QVERIFY(input.send(text) != id);
    }

    // The field that moves from one conversation to another (a friend's chat,
    // a match's chat) shows each one's own draft; Return in an empty field
    // sends nothing, and a sent draft is gone.
    void eachConversationKeepsItsDraftUntilSent_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The conversation names differ between the rows and from those in other tests, since
        // drafts are shared across controllers and a left-over would break the check for an empty
        // start.
        QTest::newRow("two friends") << 0 << QStringLiteral("drafts-bruno") << QStringLiteral("drafts-carla");
        QTest::newRow("two matches") << 2 << QStringLiteral("drafts-match-friday")
                                     << QStringLiteral("drafts-match-saturday");
    }

    void eachConversationKeepsItsDraftUntilSent()
    {
        QFETCH(int, type);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QList<Sent> commands;
        ChatInputController input(
            [&](const QString &name, const QVariant &data) {
                commands << Sent{name, data.toMap()};
            },
            nullptr);
        input.setMessageType(type);
        // Connected before the first conversation is set, so it sees the changes from there on.
        QSignalSpy shown(&input, &ChatInputController::draftChanged);
        input.setConversation(first);
        QCOMPARE(input.draft(), QString());
        input.keepDraft(QStringLiteral("See you at"));
        // A later draft replaces the earlier one; the field hands over its whole text, not the
        // added letters.
        input.keepDraft(QStringLiteral("See you at nine"));
        QCOMPARE(input.draft(), QStringLiteral("See you at nine"));

        input.setConversation(second);
        QCOMPARE(input.draft(), QString());
        // A lower bound: the field must be told of changed drafts and of the move, while an
        // additional signal does no harm.
        QVERIFY(shown.size() >= 3);
        // The empty draft gives an empty id and no command, and it must leave the first
        // conversation's draft untouched, which the second controller then confirms.
        QCOMPARE(input.send(input.draft()), QString());
        QVERIFY(commands.isEmpty());

        // Another field on the same conversation (the chat's own page, the same
        // match's page again) shows the same draft.
        ChatInputController other([](const QString &, const QVariant &) {}, nullptr);
        other.setMessageType(type);
        other.setConversation(first);
        QCOMPARE(other.draft(), QStringLiteral("See you at nine"));

        input.setConversation(first);
        QCOMPARE(input.draft(), QStringLiteral("See you at nine"));
        // Sending clears the stored draft and not just this field's copy: the other controller on
        // the same conversation reads an empty one afterwards.
        QVERIFY(!input.send(input.draft()).isEmpty());
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands[0].data.value("conversation").toString(), first);
        QCOMPARE(commands[0].data.value("content").toString(), QStringLiteral("See you at nine"));
        QCOMPARE(commands[0].data.value("type").toInt(), type);
        QCOMPARE(input.draft(), QString());
        QCOMPARE(other.draft(), QString());
        // The second conversation never received text, so sending in the first must not have moved
        // anything over to it.
        input.setConversation(second);
        QCOMPARE(input.draft(), QString());
    }

    void aDraftEndsWithItsSession()
    {
        ChatInputController input([](const QString &, const QVariant &) {}, nullptr);
        input.setConversation(QStringLiteral("drafts-session"));
        input.keepDraft(QStringLiteral("half a thought"));
        // The conversation is not changed, so the draft can vanish only because the session ended.
        // Otherwise the next user of the client would find the text of the one before.
        SessionLifetime::instance().beginLogout();
        SessionLifetime::instance().finishLogout();
        QCOMPARE(input.draft(), QString());
    }

    void mentionSuggestions_data()
    {
        // The cursor stands at the end of the text in these rows, so the second column is the
        // result for the last word typed.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed");
        // The comparison ignores case, and the matches keep the order of the candidates: Anabel
        // comes after andres because it was listed later.
        QTest::newRow("@an lists matching names in any case")
            << "hi @an" << QStringList{"ana", "andres", "Anabel"};
        QTest::newRow("@ alone lists all") << "@" << QStringList{"ana", "andres", "Anabel", "bruno"};
        // A finished name needs no suggestion, so ana is left out. Anabel still begins with the
        // typed letters, while andres does not.
        QTest::newRow("an exact name is left out") << "@ana" << QStringList{"Anabel"};
        QTest::newRow("no @ lists none") << "an" << QStringList{};
        // The word at the cursor is b, which has no sign before it; the mention earlier in the
        // text is finished.
        QTest::newRow("only the word at the cursor counts") << "@an b" << QStringList{};
    }

    void mentionSuggestions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        const QList<MentionCandidates::Candidate> candidates{candidate("ana"), candidate("andres"),
                                                             candidate("Anabel"), candidate("bruno")};
        const QString word = MentionCandidates::wordAt(text, int(text.size()));
        QCOMPARE(usernamesOf(MentionCandidates::matching(candidates, word)), listed);
    }

    void mentionCandidatesNeverHoldOneself()
    {
        // The own id is removed, the order of the others stays, and the owner is added at the end
        // because the list of players lacks it.
        QCOMPARE(ChatInputController::candidateIdsFor({"me", "ana", "bruno"}, "owner", "me"),
                 (QStringList{"ana", "bruno", "owner"}));
        // When the owner is the user, adding the owner must not bring the own id back in.
        QCOMPARE(ChatInputController::candidateIdsFor({"me", "ana"}, "me", "me"), QStringList{"ana"});
    }

    void choosingASuggestionWritesTheName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("resultCursor");
        // The word from index 3 to 6 is replaced by the sign, the name and a space, 6 units in
        // all, so the cursor lands at 3 + 6 = 9.
        QTest::newRow("at the end") << "hi @an" << 6 << "hi @anna " << 9;
        QTest::newRow("@ alone") << "@" << 1 << "@anna " << 6;
        // The added space comes on top of the one already behind the word, hence two spaces; the
        // cursor stands between them at 6.
        QTest::newRow("inside the text") << "@an there" << 3 << "@anna  there" << 6;
    }

    void choosingASuggestionWritesTheName()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, result);
        QFETCH(int, resultCursor);
        const QVariantMap chosen = MentionCandidates::choose(text, cursor, QStringLiteral("anna")).toMap();
        QCOMPARE(chosen.value("text").toString(), result);
        QCOMPARE(chosen.value("cursor").toInt(), resultCursor);
    }

    // The players of a match row that changes (a fuller row, a player who
    // joins) are the candidates; an answer for an older list comes too late.
    void mentionCandidatesFollowTheNewestList()
    {
        // Counts the loads and also picks out the first of them, which is held back while later
        // ones answer at once.
        int loads = 0;
        QTimer slowFirstAnswer;
        slowFirstAnswer.setSingleShot(true);
        MentionCandidates candidates(
            [&loads, &slowFirstAnswer](QStringList ids) -> QCoro::Task<QList<UserData>> {
                // The timer has not been started, so the first load hangs until the test lets it
                // go. The ids are taken by value and live in the coroutine, so they are still
                // valid after the wait.
                if (++loads == 1)
                    co_await qCoro(&slowFirstAnswer, &QTimer::timeout);
                QList<UserData> users;
                for (const QString &id : ids) {
                    UserData user;
                    user.id = id;
                    user.username = id;
                    users << user;
                }
                co_return users;
            },
            {}, nullptr);
        QSignalSpy changed(&candidates, &MentionCandidates::candidatesChanged);
        candidates.setCandidateIds({"ana"});
        // Set while the first load is still waiting: the second one overtakes it, and its two
        // names must be what counts.
        candidates.setCandidateIds({"ana", "bruno"});
        QTRY_COMPARE(candidates.status(), MentionCandidates::Loaded);
        QCOMPARE(usernamesOf(candidates.candidates()), (QStringList{"ana", "bruno"}));
        // Tells when the late answer has been released. Without waiting for the timer, the
        // comparison after it could pass before the old load had gone on.
        QSignalSpy answered(&slowFirstAnswer, &QTimer::timeout);
        slowFirstAnswer.start(0);
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(usernamesOf(candidates.candidates()), (QStringList{"ana", "bruno"}));

        candidates.setCandidateIds({"ana", "bruno", "carla"});
        // The names of the older list stay in place until the new answer arrives, so the test
        // waits for the names and not for the status.
        QTRY_COMPARE(candidates.usernames(), (QStringList{"ana", "bruno", "carla"}));
        QCOMPARE(loads, 3);
        // One signal for the second list and one for the third; the overtaken first answer gave
        // none, or this would be 3.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(candidates.suggestions(QStringLiteral("@"), 1).size(), 3);
        // An equal list is no change and does not load again, so a view may set it whenever its
        // row is refreshed.
        candidates.setCandidateIds({"ana", "bruno", "carla"});
        QCOMPARE(loads, 3);
    }

    void mentionCandidatesThatFailShowTheFailure()
    {
        MentionCandidates candidates(
            [](QStringList) -> QCoro::Task<QList<UserData>> {
                // The unreachable co_return is what makes this lambda a coroutine. Without it the
                // exception would leave the call itself instead of being stored in the task.
                throw std::runtime_error("offline");
                co_return {};
            },
            {}, nullptr);
        candidates.setCandidateIds({"ana"});
        QTRY_COMPARE(candidates.status(), MentionCandidates::Failed);
    }

    void failedMentionCandidatesLoadAgain_data()
    {
        // Two ways out of a failure are checked by the same steps; the flag picks which of them
        // starts the second load.
        QTest::addColumn<bool>("byTyping");
        QTest::newRow("the next @ typed") << true;
        QTest::newRow("the live channel connects") << false;
    }

    // Text without a new "@" and a connection while the candidates are loaded ask nothing.
    void failedMentionCandidatesLoadAgain()
    {
        QFETCH(bool, byTyping);
        bool failing = true;
        int loads = 0;
        LiveEventBus bus;
        MentionCandidates candidates(
            [&failing, &loads](QStringList ids) { return usersOrFailure(ids, &failing, &loads); },
            [&bus](const QString &name) { return bus.on(name); }, nullptr);
        candidates.setCandidateIds({"ana", "bruno"});
        QTRY_COMPARE(candidates.status(), MentionCandidates::Failed);
        // The two edits come after a failure but bring no sign, so the count stays at the one load
        // that setCandidateIds caused.
        candidates.edited(QStringLiteral("hola"));
        candidates.edited(QStringLiteral("hola a todos"));
        QCOMPARE(loads, 1);
        QCOMPARE(candidates.suggestions(QStringLiteral("@"), 1).size(), 0);

        // The next load can succeed now, but changing the flag starts none; that takes one of the
        // two triggers below.
        failing = false;
        if (byTyping)
            candidates.edited(QStringLiteral("hola a todos @"));
        else
            bus.publish(QStringLiteral("connected_socket"));
        QTRY_COMPARE(candidates.status(), MentionCandidates::Loaded);
        QCOMPARE(loads, 2);
        QCOMPARE(usernamesOf(MentionCandidates::matching(candidates.candidates(), QStringLiteral("@"))),
                 (QStringList{"ana", "bruno"}));

        // A further sign and, below, a further connection arrive when the candidates are loaded,
        // and neither may start a third load.
        candidates.edited(QStringLiteral("hola a todos @@"));
        const std::unique_ptr<LiveEventSubscription> seen = bus.on(QStringLiteral("connected_socket"));
        // A subscription of the test's own shows when the bus has delivered the event; comparing
        // the count earlier would prove nothing.
        QSignalSpy delivered(seen.get(), &LiveEventSubscription::received);
        bus.publish(QStringLiteral("connected_socket"));
        QTRY_COMPARE(delivered.size(), 1);
        QCOMPARE(loads, 2);
    }

    void readReceiptGoesOncePerMessage()
    {
        QList<Sent> commands;
        ReadReceiptSender sender([&](const QString &name, const QVariant &data) {
            commands << Sent{name, data.toMap()};
        });
        // The result tells whether a receipt went out. Status 0 for a new id sends one, and the
        // same id a second time does not.
        QVERIFY(sender.messageShown(QStringLiteral("m1"), 0));
        QVERIFY(!sender.messageShown(QStringLiteral("m1"), 0));
        QVERIFY(!sender.messageShown(QStringLiteral("m2"), 1));
        QVERIFY(!sender.messageShown(QStringLiteral("m3"), 2));
        // The earlier call for m2 with status 1 sent nothing and did not mark the id as done, so
        // the same message with status 0 still gets its receipt. That makes two commands, for m1
        // and m2.
        QVERIFY(sender.messageShown(QStringLiteral("m2"), 0));
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands[0].name, QStringLiteral("chat:update_recipient_status"));
        QCOMPARE(commands[0].data, (QVariantMap{{"id", "m1"}, {"status", 2}}));

        // A new session (a sign-in after the client's stop) reads it anew.
        SessionLifetime::instance().endCurrent();
        QVERIFY(sender.messageShown(QStringLiteral("m1"), 0));
        QCOMPARE(commands.size(), 3);
    }

    void copyButtonStaysInside_data()
    {
        QTest::addColumn<int>("bubble");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("tapY");
        QTest::addColumn<double>("columnLeft");
        QTest::addColumn<QPointF>("place");
        const QSizeF window(1100, 800);
        // The window is 1100 by 800 and the bubble 300 wide. The button sits 128 left of the own
        // bubble and 100 above the tap: 1000 - 128 = 872 and 795 - 100 = 695, both inside, so
        // nothing is moved.
        QTest::newRow("own direct near the corner")
            << int(CopyOverlayPlacement::OwnDirect) << 1000.0 << 795.0 << 0.0 << QPointF(872, 695);
        // The bubble's edge lies outside the window, so the button is pulled back to 1100 - 110 -
        // 8 = 982: window less button less margin.
        QTest::newRow("other direct near the right edge") << int(CopyOverlayPlacement::OtherDirect) << 1200.0
                                                          << 790.0 << 0.0 << QPointF(1100 - 110 - 8, 690);
        // In a match chat the offsets are 130 and 20: 1090 - 130 = 960 fits, while 795 - 20 = 775
        // is too low and is held at 740.
        QTest::newRow("own match near the bottom")
            << int(CopyOverlayPlacement::OwnMatch) << 1090.0 << 795.0 << 0.0 << QPointF(960, 740);
        // The other user's button goes to the right of the bubble: left edge 100, width 300 and a
        // gap of 8 give 408.
        QTest::newRow("other match beside the bubble")
            << int(CopyOverlayPlacement::OtherMatch) << 100.0 << 300.0 << 0.0 << QPointF(100 + 300 + 8, 280);
        // Both offsets lead to negative places here, so the margin of 8 applies on the two sides.
        QTest::newRow("top left corner")
            << int(CopyOverlayPlacement::OwnDirect) << 0.0 << 0.0 << 0.0 << QPointF(8, 8);
        // Beside the side menu (80 wide) the other user's bubble starts the
        // column: its button stays in the column, not over the menu.
        QTest::newRow("other direct at the column's left edge")
            << int(CopyOverlayPlacement::OtherDirect) << 80.0 << 300.0 << 80.0 << QPointF(88, 200);
        // 150 - 130 = 20 would lie over the menu; the left limit is the column's edge plus the
        // margin, 80 + 8 = 88.
        QTest::newRow("own match at the column's left edge")
            << int(CopyOverlayPlacement::OwnMatch) << 150.0 << 300.0 << 80.0 << QPointF(88, 280);
    }

    void copyButtonStaysInside()
    {
        QFETCH(int, bubble);
        QFETCH(double, left);
        QFETCH(double, tapY);
        QFETCH(double, columnLeft);
        QFETCH(QPointF, place);
        // A width of 0 goes with rows that have no column, where the window itself is the limit;
        // for the column at 80 it is 1020.
        const double columnWidth = columnLeft > 0 ? 1100 - columnLeft : 0;
        const QPointF at = CopyOverlayPlacement::place(CopyOverlayPlacement::Bubble(bubble), left, 300, tapY,
                                                       QSizeF(1100, 800), columnLeft, columnWidth, 110);
        QCOMPARE(at, place);
        // These two hold for every row whatever its expected place, so a wrong entry in the table
        // cannot hide a button outside the limits.
        QVERIFY(at.x() + 110 <= 1100 - 8);
        QVERIFY(at.x() >= columnLeft + 8);
    }

    void historyRowsKnowTheirRunsAndDays()
    {
        ChatMessageListModel messages;
        ChatHistoryRows rows;
        // Watches the model's signals and indexes during the whole test and reports a breach as a
        // test failure, for instance an insertion that is announced wrongly.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Messages by anyone but this user count as one's own, so ana's rows come out as mine
        // without her id being given.
        rows.setOtherUserId(QStringLiteral("bruno"));
        rows.setSourceModel(&messages);
        // Newest first: three of ana's today after two of bruno's, one of them yesterday.
        messages.setMessages({messageBy("m5", "ana", local(2026, 12, 14, 10, 3)),
                              messageBy("m4", "ana", local(2026, 12, 14, 10, 2)),
                              messageBy("m3", "ana", local(2026, 12, 14, 10, 1)),
                              messageBy("m2", "bruno", local(2026, 12, 14, 9, 0)),
                              messageBy("m1", "bruno", local(2026, 12, 13, 23, 59))});
        auto flag = [&rows](int row, int role) { return rows.data(rows.index(row, 0), role).toBool(); };
        // Row 0 is the newest, so the last of a run is its lowest row number: m5 for ana and m2
        // for bruno.
        const QList<bool> lastOfRun{true, false, false, true, false};
        // The run of bruno goes on from m1 to m2 across midnight, so row 3 is not a first one: a
        // new day does not split a run.
        const QList<bool> firstOfRun{false, false, true, false, true};
        // The header belongs to the oldest message of a day, which is m2 at 9:00 for the 14th and
        // m1 for the 13th.
        const QList<bool> dayHeader{false, false, false, true, true};
        const QList<bool> mine{true, true, true, false, false};
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(flag(row, ChatHistoryRows::LastOfRunRole), lastOfRun[row]);
            QCOMPARE(flag(row, ChatHistoryRows::FirstOfRunRole), firstOfRun[row]);
            QCOMPARE(flag(row, ChatHistoryRows::DayHeaderRole), dayHeader[row]);
            QCOMPARE(flag(row, ChatHistoryRows::MineRole), mine[row]);
        }
        // Connected after the first list, to catch the announcement that row 4 changes although
        // its own message stays the same.
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        // An older page: the day header moves up to the oldest message of the day.
        messages.setMessages({messageBy("m5", "ana", local(2026, 12, 14, 10, 3)),
                              messageBy("m4", "ana", local(2026, 12, 14, 10, 2)),
                              messageBy("m3", "ana", local(2026, 12, 14, 10, 1)),
                              messageBy("m2", "bruno", local(2026, 12, 14, 9, 0)),
                              messageBy("m1", "bruno", local(2026, 12, 13, 23, 59)),
                              messageBy("m0", "bruno", local(2026, 12, 13, 8, 0))});
        QTRY_VERIFY(!changed.isEmpty());
        // m1 has m0 before it now, on the same day and by the same user, so it loses both the day
        // header and the start of the run to row 5.
        QCOMPARE(flag(4, ChatHistoryRows::DayHeaderRole), false);
        QCOMPARE(flag(5, ChatHistoryRows::DayHeaderRole), true);
        QCOMPARE(flag(4, ChatHistoryRows::FirstOfRunRole), false);
        // The messages were built without a status, which reads as code 0.
        QCOMPARE(rows.data(rows.index(0, 0), ChatHistoryRows::StatusCodeRole).toInt(), 0);
    }

    // A new message at the bottom and an older page at the top in one list: the
    // neighbours are announced once, not once per insertion.
    void historyRowsAnnounceTogetherChangesOnce()
    {
        ChatMessageListModel messages;
        ChatHistoryRows rows;
        rows.setOtherUserId(QStringLiteral("bruno"));
        rows.setSourceModel(&messages);
        messages.setMessages({messageBy("m3", "ana", local(2026, 12, 14, 10, 3)),
                              messageBy("m2", "bruno", local(2026, 12, 14, 10, 2))});
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        // The first list causes an announcement too, and it comes after setMessages has returned.
        // It is awaited and cleared so that it is not counted with the next one.
        QTRY_COMPARE(changed.count(), 1);
        changed.clear();

        messages.setMessages({messageBy("m4", "bruno", local(2026, 12, 14, 10, 4)),
                              messageBy("m3", "ana", local(2026, 12, 14, 10, 3)),
                              messageBy("m2", "bruno", local(2026, 12, 14, 10, 2)),
                              messageBy("m1", "bruno", local(2026, 12, 14, 10, 1)),
                              messageBy("m0", "ana", local(2026, 12, 14, 10, 0))});

        QTRY_VERIFY(!changed.isEmpty());
        // Row 0 and rows 3 and 4 are new, which takes two insertions in the source, yet one signal
        // follows.
        QCOMPARE(changed.count(), 1);
        // The single range runs from row 0 to row 4, so it covers the old neighbours m3 and m2 as
        // well as the new rows.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 4);
        // m4 by bruno now stands below m3 by ana, so both end a run; m0 at the top has nothing
        // older before it and therefore starts one.
        QCOMPARE(rows.data(rows.index(0, 0), ChatHistoryRows::LastOfRunRole).toBool(), true);
        QCOMPARE(rows.data(rows.index(1, 0), ChatHistoryRows::LastOfRunRole).toBool(), true);
        QCOMPARE(rows.data(rows.index(4, 0), ChatHistoryRows::FirstOfRunRole).toBool(), true);
    }
};

// Building the text bubble needs fonts and Qt Quick items, so a GUI application is required and
// the guiless variant would not do.
QTEST_MAIN(TestChatHelpers)
#include "tst_chat_helpers.moc"
