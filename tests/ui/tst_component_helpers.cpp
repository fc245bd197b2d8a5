/*
 * Checks the plain C++ helpers behind the UI components by calling them directly and comparing
 * return values, model rows, signals or pixels, with no QML involved. Route rules, error codes and
 * validators are tested as input and expected output, while the picture cutters get painted images
 * whose result can be worked out by hand. Toasts and Alerts are process-wide singletons, so init()
 * empties both before a test reads row numbers or the open state. Error tests build their failures
 * by hand and send nothing over the network.
 */
#include "core/failures.h"
#include "i18n/api_error_code.h"
#include "i18n/server_error_texts.h"
#include "ui/components/alerts.h"
#include "ui/components/backdrop_blur.h"
#include "ui/components/cropped_picture.h"
#include "ui/components/form_validators.h"
#include "ui/components/framed_picture.h"
#include "ui/components/handle_api_error_toast.h"
#include "ui/components/images.h"
#include "ui/components/round_picture.h"
#include "ui/components/scaffold_rules.h"
#include "ui/components/toasts.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// A slot whose name ends in _data fills the table for the slot without that ending, which then
// runs once per row. QFETCH looks a column up by name, so the variable must have the name and type
// given to addColumn().
class TestComponentHelpers : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and before each data row. A toast left by an
    // earlier test would shift rowCount() and index(0), which the toast tests read as if the list
    // had started empty.
    void init()
    {
        Toasts::instance().clear();
        Alerts::instance().close();
    }

    // Near-twins pin down how paths are compared: "/match/42" has no padding but "/matches" has
    // 16, and "/chat" has none but "/chat/other" has 16. A plain prefix test on "/match" or
    // "/chat" would fail one row of each pair.
    void pagePadding_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("padding");
        QTest::newRow("chat") << "/chat" << 0;
        QTest::newRow("new") << "/new" << 0;
        QTest::newRow("new match") << "/new/match" << 0;
        QTest::newRow("match page") << "/match/42" << 0;
        QTest::newRow("user page") << "/user/7" << 0;
        QTest::newRow("user chat") << "/user-chat" << 0;
        QTest::newRow("matches") << "/matches" << 16;
        QTest::newRow("home") << "/home-user" << 16;
        QTest::newRow("chat below") << "/chat/other" << 16;
        QTest::newRow("settings") << "/settings" << 16;
    }

    void pagePadding()
    {
        QFETCH(QString, path);
        QFETCH(int, padding);
        QCOMPARE(ScaffoldRules::pagePadding(path), padding);
    }

    // The second column is the navigation route that should be lit for a route pattern, and an
    // empty text means that none is. "/new/match" lights "/new" because it begins with it.
    // "/match/:id" does not begin with "/matches", and "/user-chat" contains "chat" without
    // beginning with "/chat", so both light nothing.
    void activeEntry_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("active");
        QTest::newRow("new match") << "/new/match"
                                   << "/new";
        QTest::newRow("edit profile") << "/settings/edit-profile"
                                      << "/settings";
        QTest::newRow("match page") << "/match/:id"
                                    << "";
        QTest::newRow("user chat") << "/user-chat"
                                   << "";
        QTest::newRow("home") << "/home-user"
                              << "/home-user";
        QTest::newRow("matches") << "/matches"
                                 << "/matches";
    }

    void activeEntry()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, active);
        // Matches are gathered instead of stopping at the first, so a pattern claimed by two
        // entries gives a joined text such as "/new,/matches" and fails the comparison.
        QStringList found;
        for (const QString route : {"/home-user", "/new", "/matches", "/chat", "/settings"}) {
            if (ScaffoldRules::startsWithPattern(pattern, route)) {
                found << route;
            }
        }
        QCOMPARE(found.join(u','), active);
    }

    // The route is compared as text, not as a regular expression: with a regular expression the
    // dot in "/a.b" would also match the X in "/aXb". Case counts as well, so "/Chat" does not
    // begin with "/chat".
    void startsWithPatternIsLiteral()
    {
        QVERIFY(!ScaffoldRules::startsWithPattern(QStringLiteral("/aXb"), QStringLiteral("/a.b")));
        QVERIFY(ScaffoldRules::startsWithPattern(QStringLiteral("/a.b/c"), QStringLiteral("/a.b")));
        QVERIFY(!ScaffoldRules::startsWithPattern(QStringLiteral("/Chat"), QStringLiteral("/chat")));
    }

    // An equal pair and an empty second route both mean there is nothing to change. The third pair
    // differs although the two texts share the beginning "/match".
    void changesRoute()
    {
        QVERIFY(!ScaffoldRules::changesRoute(QStringLiteral("/home-user"), QStringLiteral("/home-user")));
        QVERIFY(!ScaffoldRules::changesRoute(QStringLiteral("/home-user"), QString()));
        QVERIFY(ScaffoldRules::changesRoute(QStringLiteral("/match/:id"), QStringLiteral("/matches")));
    }

    // Zero gives an empty text, 1 to 9 give the digit, and from 10 the text stays "9+". The rows
    // for 9 and 10 sit on both sides of that switch.
    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("nine") << 9 << "9";
        QTest::newRow("ten") << 10 << "9+";
        QTest::newRow("many") << 250 << "9+";
    }

    void badge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(ScaffoldRules::badgeText(count), text);
    }

    // The argument is a bit mask, not a single value: 8 | 1 is 9 and still counts because bit 8 is
    // set. 1 and 16 lack that bit.
    void backButton()
    {
        QVERIFY(ScaffoldRules::isBackButton(8));
        QVERIFY(ScaffoldRules::isBackButton(8 | 1));
        QVERIFY(!ScaffoldRules::isBackButton(1));
        QVERIFY(!ScaffoldRules::isBackButton(16));
    }

    // Modifiers have to match exactly apart from the keypad flag: Alt+Left passes with or without
    // Qt::KeypadModifier, but an added Ctrl rejects it. Escape with Shift is rejected for the same
    // reason.
    void backKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("back");
        // QtTest checks at run time that a value has its column's type, so the Qt enums are cast
        // to int to fit the int columns.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+Escape") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+Left on the keypad")
            << int(Qt::Key_Left) << int(Qt::AltModifier | Qt::KeypadModifier) << true;
        QTest::newRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Alt+Left")
            << int(Qt::Key_Left) << int(Qt::AltModifier | Qt::ControlModifier) << false;
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << false;
        QTest::newRow("Back key") << int(Qt::Key_Back) << int(Qt::NoModifier) << true;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
    }

    void backKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, back);
        QCOMPARE(ScaffoldRules::isBackKey(key, modifiers), back);
    }

    // The code is the "message" entry when it is text, or its first item when it is a list; a bare
    // text is taken as the code itself. Other shapes end as NETWORK_ERROR: the number 3 is not
    // turned into "3", and an empty list has no first item to give.
    void apiErrorCodes_data()
    {
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<QString>("code");
        QTest::newRow("text message") << QVariant(QVariantMap{{"message", "EMAIL_IN_USE"}}) << "EMAIL_IN_USE";
        QTest::newRow("list message")
            << QVariant(QVariantMap{{"message", QVariantList{"EMAIL_IN_USE", "OTHER"}}}) << "EMAIL_IN_USE";
        QTest::newRow("empty list") << QVariant(QVariantMap{{"message", QVariantList{}}}) << "NETWORK_ERROR";
        QTest::newRow("no message") << QVariant(QVariantMap{{"error", "x"}}) << "NETWORK_ERROR";
        QTest::newRow("number message") << QVariant(QVariantMap{{"message", 3}}) << "NETWORK_ERROR";
        QTest::newRow("code text") << QVariant(QStringLiteral("INVALID_CREDENTIALS"))
                                   << "INVALID_CREDENTIALS";
        QTest::newRow("number") << QVariant(5) << "NETWORK_ERROR";
        QTest::newRow("nothing") << QVariant() << "NETWORK_ERROR";
    }

    void apiErrorCodes()
    {
        QFETCH(QVariant, error);
        QFETCH(QString, code);
        QCOMPARE(apiErrorCode(error), code);
    }

    // Exceptions go through the same lookup once their content is unpacked. A failure without an
    // answer has no body and gives NETWORK_ERROR, while one with a map body gives that map's
    // message.
    void failureCodes()
    {
        const HttpFailure::Request request{QStringLiteral("POST"),
                                           QUrl(QStringLiteral("http://127.0.0.1/x"))};
        const HttpFailure refused(HttpFailure::Kind::connectionError, request, QStringLiteral("refused"));
        QCOMPARE(apiErrorCode(std::make_exception_ptr(refused)), QStringLiteral("NETWORK_ERROR"));
        const HttpFailure answered(HttpFailure::Kind::badResponse, request, QStringLiteral("bad"), 409,
                                   QVariantMap{{"message", "EMAIL_IN_USE"}});
        QCOMPARE(apiErrorCode(std::make_exception_ptr(answered)), QStringLiteral("EMAIL_IN_USE"));
        // A text body of an answered request is not taken as a code: "oops" gives NETWORK_ERROR,
        // although a bare text handed over as a QVariant would be returned unchanged.
        const HttpFailure textBody(HttpFailure::Kind::badResponse, request, QStringLiteral("bad"), 500,
                                   QStringLiteral("oops"));
        QCOMPARE(apiErrorCode(std::make_exception_ptr(textBody)), QStringLiteral("NETWORK_ERROR"));
        const MapError map(QVariantMap{{"message", QVariantList{"INVALID_CREDENTIALS"}}});
        QCOMPARE(apiErrorCode(std::make_exception_ptr(map)), QStringLiteral("INVALID_CREDENTIALS"));
        QCOMPARE(apiErrorCode(std::make_exception_ptr(StateError(QStringLiteral("x")))),
                 QStringLiteral("NETWORK_ERROR"));
        // A null exception_ptr has to be handled before it is rethrown, since
        // std::rethrow_exception requires a non-null pointer.
        QCOMPARE(apiErrorCode(std::exception_ptr()), QStringLiteral("NETWORK_ERROR"));
    }

    // New toasts go to the end, and ids stay with their toast while rows move: once the first is
    // dismissed, the second goes from row 1 to row 0 and keeps its id.
    void toastsStackAndDismiss()
    {
        Toasts &toasts = Toasts::instance();
        // The tester listens to the model's signals and reports a broken insert or remove as a
        // failure of this test, so it has to exist before the first show().
        QAbstractItemModelTester tester(&toasts, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int first = toasts.show(Toasts::Success, QStringLiteral("Saved"));
        // The 0 is the duration and false is the filled flag, which is read back below through
        // FilledRole.
        const int second = toasts.show(Toasts::Plain, QStringLiteral("Hello"), 0, false);
        QCOMPARE(toasts.rowCount(), 2);
        QCOMPARE(toasts.index(1).data(Toasts::TextRole).toString(), QStringLiteral("Hello"));
        QCOMPARE(toasts.index(1).data(Toasts::FilledRole).toBool(), false);
        toasts.dismiss(first);
        QCOMPARE(toasts.rowCount(), 1);
        QCOMPARE(toasts.index(0).data(Toasts::ToastIdRole).toInt(), second);
        // Dismissing an id that is already gone changes nothing. Were the id mistaken for a row
        // number, the remaining toast could disappear here.
        toasts.dismiss(first);
        QCOMPARE(toasts.rowCount(), 1);
    }

    // The first toast lasts 20 ms and the second is given no duration. QTRY_COMPARE runs the event
    // loop while it polls, which the closing timer needs in order to fire; a plain QCOMPARE would
    // still see two rows.
    void aToastWithADurationClosesByItself()
    {
        Toasts &toasts = Toasts::instance();
        toasts.show(Toasts::Error, QStringLiteral("Gone soon"), 20);
        const int stays = toasts.show(Toasts::Plain, QStringLiteral("Stays"));
        QTRY_COMPARE(toasts.rowCount(), 1);
        QCOMPARE(toasts.index(0).data(Toasts::ToastIdRole).toInt(), stays);
    }

    // Three kinds of error go in, and their rows come out in the order of the calls: a reply map,
    // a timed-out request and a code that is not in the tables. The last one shows the text of
    // ERRORS.SERVER.UNKNOWN. Expected texts come from getServerErrorTranslation(), so rewording a
    // translation does not break the test.
    void apiErrorToastIsARedFourSecondToast()
    {
        handleApiErrorToast(QVariant(QVariantMap{{"message", "EMAIL_IN_USE"}}));
        const HttpFailure::Request request{QStringLiteral("GET"), QUrl(QStringLiteral("http://127.0.0.1/x"))};
        handleApiErrorToast(std::make_exception_ptr(
            HttpFailure(HttpFailure::Kind::connectionTimeout, request, QStringLiteral("time-out"))));
        handleApiErrorToast(QVariant(QStringLiteral("NOT_A_KNOWN_CODE")));
        Toasts &toasts = Toasts::instance();
        QCOMPARE(toasts.rowCount(), 3);
        QCOMPARE(toasts.index(0).data(Toasts::TextRole).toString(),
                 getServerErrorTranslation(QStringLiteral("EMAIL_IN_USE")));
        QCOMPARE(toasts.index(1).data(Toasts::TextRole).toString(),
                 getServerErrorTranslation(QStringLiteral("NETWORK_ERROR")));
        QCOMPARE(toasts.index(2).data(Toasts::TextRole).toString(),
                 getServerErrorTranslation(QStringLiteral("ERRORS.SERVER.UNKNOWN")));
        // Kind, duration and fill do not depend on the error's shape, so the three rows are held
        // to the same values, with the duration in milliseconds.
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(toasts.index(row).data(Toasts::KindRole).toInt(), int(Toasts::Error));
            QCOMPARE(toasts.index(row).data(Toasts::DurationRole).toInt(), 4000);
            QCOMPARE(toasts.index(row).data(Toasts::FilledRole).toBool(), true);
        }
    }

    // An alert shown while another is open replaces it, and changed is emitted for that too: three
    // shows and one close make the four signals counted at the end. The spy is created after
    // init() has closed the alert, so that earlier close is not counted.
    void alerts()
    {
        Alerts &alerts = Alerts::instance();
        QSignalSpy changed(&alerts, &Alerts::changed);
        alerts.showErrorServerAlert({{"message", QVariantList{"EMAIL_IN_USE", "X"}}});
        QVERIFY(alerts.isOpen());
        QCOMPARE(alerts.kind(), Alerts::Warning);
        QCOMPARE(alerts.text(), getServerErrorTranslation(QStringLiteral("EMAIL_IN_USE")));
        // A reply without a message falls back to NETWORK_ERROR, and the text must no longer be
        // that of the first alert.
        alerts.showErrorServerAlert({});
        QCOMPARE(alerts.text(), getServerErrorTranslation(QStringLiteral("NETWORK_ERROR")));
        alerts.showSuccesfulAlert(QStringLiteral("Done"));
        QCOMPARE(alerts.kind(), Alerts::Success);
        alerts.close();
        QVERIFY(!alerts.isOpen());
        QCOMPARE(changed.count(), 4);
    }

    // The last check gives the one before it its meaning. If NETWORK_ERROR had no text of its own,
    // both sides would hold the text for unknown codes and still be equal.
    void theNetworkErrorReplyAlertsTheNetworkErrorText()
    {
        const QVariantMap reply = Alerts::networkErrorReply();
        QCOMPARE(serverErrorCodeOf(reply), QStringLiteral("NETWORK_ERROR"));
        Alerts::instance().showErrorServerAlert(reply);
        QCOMPARE(Alerts::instance().text(), getServerErrorTranslation(QStringLiteral("NETWORK_ERROR")));
        QVERIFY(Alerts::instance().text() != getServerErrorTranslation(QStringLiteral("NO_SUCH_CODE")));
    }

    // A validator returns the error text, and an empty text means the value is accepted. Limits
    // are inclusive, so "abc" passes a minimum of 3 while "ab" fails with a text that names the 3.
    void validators()
    {
        FormValidators validators;
        QVERIFY(!validators.required(QString()).isEmpty());
        // Spaces alone count as nothing entered.
        QVERIFY(!validators.required(QStringLiteral("  ")).isEmpty());
        QVERIFY(validators.required(QStringLiteral("a")).isEmpty());
        QVERIFY(validators.minLength(QStringLiteral("abc"), 3).isEmpty());
        QVERIFY(validators.minLength(QStringLiteral("ab"), 3).contains(u'3'));
        QVERIFY(validators.maxLength(QStringLiteral("abcd"), 3).contains(u'3'));
        QVERIFY(validators.email(QStringLiteral("a@b.co")).isEmpty());
        // Beyond a single @, the domain needs a dot and may not have an empty part between two
        // dots.
        QVERIFY(!validators.email(QStringLiteral("a@b")).isEmpty());
        QVERIFY(!validators.email(QStringLiteral("a@@b.co")).isEmpty());
        QVERIFY(!validators.email(QStringLiteral("a@b..co")).isEmpty());
        QVERIFY(validators.sameAs(QStringLiteral("x"), QStringLiteral("x")).isEmpty());
        QVERIFY(!validators.sameAs(QStringLiteral("x"), QStringLiteral("y")).isEmpty());
        // text() joins the other rules and reports one error. Empty input gets the "required"
        // error, not the one about the minimum of 3; six characters get the maxLength() error for
        // 5; four lie within 3 to 5 and pass.
        QCOMPARE(validators.text(QString(), 3, 5), validators.required(QString()));
        QCOMPARE(validators.text(QStringLiteral("abcdef"), 3, 5),
                 validators.maxLength(QStringLiteral("abcdef"), 5));
        QVERIFY(validators.text(QStringLiteral("abcd"), 3, 5).isEmpty());
    }

    // write() returns a handle that owns the temporary file, so the file can be read while the
    // handle lives and is removed with it.
    void croppedPictureIsAPrivateTemporaryJpeg()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("wide.png"));
        QImage wide(300, 200, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(source));

        // Declared outside the block because the name is still needed once both handles are gone.
        QString path;
        {
            // The source may be a file URL, as here, or a plain path, as in the next call. An
            // empty QRect asks for a square on the shorter side, so 300x200 gives 200x200; the
            // explicit rectangle gives its own 50x50.
            const auto first = CroppedPicture::write(QUrl::fromLocalFile(source).toString(), QRect());
            const auto second = CroppedPicture::write(source, QRect(10, 10, 50, 50));
            path = first->fileName();
            const QFileInfo info(path);
            QVERIFY(info.fileName().startsWith(QStringLiteral("cropped_")));
            QVERIFY(info.fileName().endsWith(QStringLiteral(".jpg")));
            // Two crops of the same source need different names, or the second would overwrite the
            // first while it is still in use.
            QVERIFY(path != second->fileName());
            // The mask keeps the read and write bits of group and others, and the result must have
            // none of them. The owner's bits are left out of the comparison.
            QCOMPARE(info.permissions() &
                         (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                     QFile::Permissions());
            const QImage written(path, "JPG");
            QCOMPARE(written.size(), QSize(200, 200));
            QCOMPARE(QImage(second->fileName(), "JPG").size(), QSize(50, 50));
        }
        // Both handles were released at the end of the block, and the file must have gone with
        // them.
        QVERIFY(!QFileInfo::exists(path));
    }

    // The file has a picture's name but not its content, so the failure comes from decoding and
    // not from a missing file. The error has to name the source path.
    void anUnreadablePictureFailsWithItsMessage()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("broken.png"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        // Closing writes the buffered text to disk before write() opens the same file.
        file.close();
        try {
            CroppedPicture::write(source, QRect());
            QFAIL("an unreadable picture was cropped");
        } catch (const Exception &error) {
            QVERIFY(error.message().contains(source));
        }
    }

    void imageSources()
    {
        Images images;
        QCOMPARE(images.net(QString()), QString());
        QCOMPARE(images.net(QStringLiteral("https://h/a b?x=1")),
                 QStringLiteral("image://net/https%3A%2F%2Fh%2Fa%20b%3Fx%3D1"));
        QCOMPARE(images.resizeRawgImage(QString()), QString());
        // An address without the part to be resized comes back unchanged.
        QCOMPARE(images.resizeRawgImage(QStringLiteral("a/b")), QStringLiteral("a/b"));
        QCOMPARE(images.netRound(QString()), QString());
        QCOMPARE(images.netRound(QStringLiteral("https://h/a b")),
                 QStringLiteral("image://netround/https%3A%2F%2Fh%2Fa%20b"));
        QCOMPARE(images.netFramed(QString(), 118, 158, 15), QString());
        // A frame with no width gives an empty source too, even though the address is usable.
        QCOMPARE(images.netFramed(QStringLiteral("https://h/a b"), 0, 158, 15), QString());
        // Size and radius go in front of the encoded address: 236, 316 and 30 become
        // "236x316r30.0".
        QCOMPARE(images.netFramed(QStringLiteral("https://h/a b"), 236, 316, 30),
                 QStringLiteral("image://netframe/236x316r30.0/https%3A%2F%2Fh%2Fa%20b"));
    }

    // The rows cover the ways of filling 118x158. 600x400 is scaled by height and loses its sides,
    // 100x400 is scaled by width and loses top and bottom, and 30x40 has to be enlarged.
    void aFramedPictureIsTheCentredCropWithRoundedCorners_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("wide into tall") << QSize(600, 400) << QSize(118, 158);
        QTest::newRow("tall into tall") << QSize(100, 400) << QSize(118, 158);
        QTest::newRow("small, grown") << QSize(30, 40) << QSize(118, 158);
    }

    void aFramedPictureIsTheCentredCropWithRoundedCorners()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, frame);
        // Red in the middle, green at the picture's edge: a crop that fills the
        // frame shows red wherever the frame is, up to its straight sides.
        QImage source(picture, QImage::Format_RGB32);
        source.fill(Qt::green);
        // This works out which part of the picture the frame should show. For 600x400 the covering
        // size is 237x158 and the scale 0.395, so the frame sees about 299 of the 600 columns and
        // the full height.
        const QSizeF covering = QSizeF(picture).scaled(QSizeF(frame), Qt::KeepAspectRatioByExpanding);
        const qreal scale = covering.width() / picture.width();
        const QSizeF shown = QSizeF(frame) / scale;
        // The red area is a pixel or more larger on each side, because smooth scaling mixes
        // neighbouring pixels and would otherwise bring green into the edge of the frame.
        const QRect inner(QPoint(qFloor((picture.width() - shown.width()) / 2) - 1,
                                 qFloor((picture.height() - shown.height()) / 2) - 1),
                          QSize(qCeil(shown.width()) + 2, qCeil(shown.height()) + 2));
        // Where the picture fills the frame exactly, the enlarged area starts outside the image,
        // so both ends are clamped. QRect::bottom() and right() are the last pixels inside, hence
        // the <=.
        for (int y = qMax(0, inner.top()); y <= qMin(picture.height() - 1, inner.bottom()); ++y) {
            for (int x = qMax(0, inner.left()); x <= qMin(picture.width() - 1, inner.right()); ++x)
                source.setPixelColor(x, y, Qt::red);
        }

        const QImage framed = FramedPicture::cut(source, frame, 15);
        QCOMPARE(framed.size(), frame);
        // With a radius of 15 the corner's arc is centred on (15, 15). The middle of pixel (3, 3)
        // is about 16.3 away from it, so that pixel has to be fully transparent like the outermost
        // ones.
        for (const QPoint corner : {QPoint(0, 0), QPoint(frame.width() - 1, 0), QPoint(0, frame.height() - 1),
                                    QPoint(frame.width() - 1, frame.height() - 1), QPoint(3, 3)})
            QCOMPARE(framed.pixelColor(corner).alpha(), 0);
        // Straight sides between the corners, fully covered.
        for (const QPoint side :
             {QPoint(0, frame.height() / 2), QPoint(frame.width() - 1, frame.height() / 2),
              QPoint(frame.width() / 2, 0), QPoint(frame.width() / 2, frame.height() - 1), QPoint(0, 16),
              QPoint(16, 0)})
            QCOMPARE(framed.pixelColor(side).alpha(), 255);
        QCOMPARE(framed.pixelColor(frame.width() / 2, frame.height() / 2), QColor(Qt::red));
        // A null picture or an empty frame gives a null image.
        QVERIFY(FramedPicture::cut(QImage(), frame, 15).isNull());
        QVERIFY(FramedPicture::cut(source, QSize(), 15).isNull());
    }

    // A black and white step blurred with sigma 15 follows the normal
    // distribution across the edge; outside the rounded corners nothing is drawn.
    void aBlurredStepFollowsTheGaussian()
    {
        QImage step(400, 200, QImage::Format_RGB32);
        step.fill(Qt::white);
        for (int y = 0; y < step.height(); ++y) {
            for (int x = 0; x < 200; ++x)
                step.setPixelColor(x, y, Qt::black);
        }
        // The part starts at x = 100 and is drawn without scaling, 200 pixels wide, so the step at
        // x = 200 lands on column 100 of the result.
        const QImage blurred =
            BackdropBlur::blurredPart(step, Qt::black, QRectF(100, 50, 200, 100), 15, QSize(200, 100), 16);
        QCOMPARE(blurred.size(), QSize(200, 100));
        // The share of the normal distribution below z, written with erfc: phi(0) is 0.5, the even
        // mix of black and white expected on the edge itself.
        const auto phi = [](qreal z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); };
        // Half a pixel is added because a pixel's colour stands for its middle. For dx = 15 that
        // gives phi(15.5 / 15), about 0.85. The tolerance of 0.08 leaves room for a blur that only
        // approximates the curve.
        for (int dx : {-40, -15, -5, 0, 5, 15, 40}) {
            const qreal shown = blurred.pixelColor(100 + dx, 50).redF();
            QVERIFY2(qAbs(shown - phi((dx + 0.5) / 15)) < 0.08,
                     qPrintable(QStringLiteral("%1 at %2").arg(shown).arg(dx)));
        }
        QCOMPARE(blurred.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(blurred.pixelColor(199, 99).alpha(), 0);
        // Where the page paints nothing, the window's colour is blurred.
        QImage bare(400, 200, QImage::Format_ARGB32_Premultiplied);
        bare.fill(Qt::transparent);
        // A blur of one even colour is that same colour, so the middle pixel can be compared
        // exactly here.
        const QImage coloured = BackdropBlur::blurredPart(bare, QColor(0x0A, 0x00, 0x19),
                                                          QRectF(100, 50, 200, 100), 15, QSize(200, 100), 16);
        QCOMPARE(coloured.pixelColor(100, 50), QColor(0x0A, 0x00, 0x19));
        // The middle of the left side must stay opaque: the blur takes in pixels beyond the part
        // and does not fade out at its border.
        QCOMPARE(blurred.pixelColor(0, 50).alpha(), 255);
        // A null picture and a part wholly outside it, here at 500 in a picture 400 wide, both
        // give a null image.
        QVERIFY(BackdropBlur::blurredPart(QImage(), Qt::black, QRectF(0, 0, 10, 10), 15, QSize(10, 10), 0)
                    .isNull());
        QVERIFY(BackdropBlur::blurredPart(step, Qt::black, QRectF(500, 500, 10, 10), 15, QSize(10, 10), 0)
                    .isNull());
    }

    // The centred square is moved sideways in the wide picture, downwards in the tall one and not
    // at all in the square one.
    void aRoundPictureIsTheCentredSquareCutToADisc_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(60, 40);
        QTest::newRow("tall") << QSize(40, 60);
        QTest::newRow("square") << QSize(40, 40);
    }

    void aRoundPictureIsTheCentredSquareCutToADisc()
    {
        QFETCH(QSize, size);
        // Red in the centred square, green outside it: no green may survive the cut.
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::green);
        const int side = qMin(size.width(), size.height());
        // For 60x40 the side is 40, so red covers columns 10 to 49 and rows 0 to 39. The upper
        // bounds are exclusive.
        for (int y = (size.height() - side) / 2; y < (size.height() + side) / 2; ++y) {
            for (int x = (size.width() - side) / 2; x < (size.width() + side) / 2; ++x)
                picture.setPixelColor(x, y, Qt::red);
        }

        const QImage disc = RoundPicture::cut(picture);
        QCOMPARE(disc.size(), QSize(side, side));
        QVERIFY(disc.hasAlphaChannel());
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
            QCOMPARE(disc.pixelColor(corner).alpha(), 0);
        // Two of these points lie close to the rim. With a side of 40, the middle of pixel (2, 20)
        // is about 17.5 from the centre, inside the radius of 20, so it must be plain red.
        for (const QPoint inside :
             {QPoint(side / 2, side / 2), QPoint(2, side / 2), QPoint(side / 2, side - 3)})
            QCOMPARE(disc.pixelColor(inside), QColor(Qt::red));
        // The half-transparent rim is checked as well, since a crop that is off by a few pixels
        // would show its green there first.
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                QCOMPARE(disc.pixelColor(x, y).green(), 0);
        }
        QVERIFY(RoundPicture::cut(QImage()).isNull());
    }
};

// The guiless main creates a QCoreApplication, whose event loop is enough for the toast timers;
// QImage needs no display.
QTEST_GUILESS_MAIN(TestComponentHelpers)
#include "tst_component_helpers.moc"
