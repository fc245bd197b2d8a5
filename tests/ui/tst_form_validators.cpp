/*
 * Checks the form validators for user names, e-mail addresses and passwords. A validator returns
 * an empty text for a passing value and a translated message otherwise, so the tables name
 * translation keys and a helper turns them into the expected text. The rows sit on both sides of
 * each length limit and also settle which message wins when a value breaks several rules. A final
 * test compares with literal English, because the table tests take their expected texts from the
 * translation provider.
 */
#include "i18n/translation_provider.h"
#include "ui/components/form_validators.h"

#include <QTest>

namespace {

// The text a rule should give: none for a passing value, else the key's text with
// its count (0 means the key takes none).
QString expectedText(const QString &key, int count)
{
    // An empty key stands for a value that passes, and QCOMPARE treats the empty text returned
    // here as equal to any other empty QString.
    if (key.isEmpty()) {
        return {};
    }
    const QVariantMap params = count > 0 ? QVariantMap{{QStringLiteral("count"), count}} : QVariantMap{};
    return TranslationProvider::instance().text(key, params);
}

// Makes a value of an exact length, for the rows on either side of a limit.
QString repeated(char character, int times)
{
    return QString(times, QChar::fromLatin1(character));
}

} // namespace

class TestFormValidators : public QObject {
    Q_OBJECT

private slots:
    void userName_data()
    {
        QTest::addColumn<QString>("value");
        // A maxLength of 0 turns the caller's cap off, but the format rule still limits a name to
        // between 3 and 32 characters.
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        const QString invalid = QStringLiteral("FORM.VALIDATIONS.USERNAME_INVALID");
        const QString tooLong = QStringLiteral("FORM.VALIDATIONS.MAX_LENGTH");
        QTest::newRow("empty") << QString() << 20 << QStringLiteral("FORM.VALIDATIONS.REQUIRED") << 0;
        // Three blanks would satisfy the minimum length, yet the name counts as missing, not as
        // malformed.
        QTest::newRow("blanks") << QStringLiteral("   ") << 20 << QStringLiteral("FORM.VALIDATIONS.REQUIRED")
                                << 0;
        QTest::newRow("2 characters") << QStringLiteral("ab") << 20 << invalid << 0;
        QTest::newRow("3 characters") << QStringLiteral("abc") << 20 << QString() << 0;
        QTest::newRow("20 characters") << repeated('a', 20) << 20 << QString() << 0;
        // 21 characters pass the format rule and break only the cap, so the message carries the
        // cap, 20, as its count.
        QTest::newRow("21 characters capped") << repeated('a', 21) << 20 << tooLong << 20;
        QTest::newRow("32 characters uncapped") << repeated('a', 32) << 0 << QString() << 0;
        QTest::newRow("33 characters uncapped") << repeated('a', 33) << 0 << invalid << 0;
        // This value breaks both the format limit of 32 and the cap of 20. The format message
        // wins, so the format is judged before the cap.
        QTest::newRow("33 characters capped") << repeated('a', 33) << 20 << invalid << 0;
        QTest::newRow("digits") << QStringLiteral("player42") << 20 << QString() << 0;
        QTest::newRow("other scripts") << QStringLiteral("ñandú日本") << 20 << QString() << 0;
        // Each emoji takes two UTF-16 units in a QString, so surrogate pairs have to be accepted
        // as part of a name.
        QTest::newRow("three emoji") << QStringLiteral("😀😀😀") << 20 << QString() << 0;
        // None of these symbols is in the forbidden set below, so the rule excludes listed
        // characters rather than admitting only letters and digits.
        QTest::newRow("unnamed symbols") << QStringLiteral("a$b,c'd/e{f}") << 20 << QString() << 0;
        // One row per forbidden character, blank included. Each value is five characters long,
        // such as ab_cd, so its length can't be the cause of the refusal.
        for (const QChar forbidden : QStringLiteral("_.- !@#<>?\":`~;[]\\|=+()*&^%")) {
            const QString value = QStringLiteral("ab") + forbidden + QStringLiteral("cd");
            // addRow takes a printf-style format. The character is passed as an argument because
            // the set contains a percent sign, which would be read as a conversion in the format
            // itself.
            QTest::addRow("forbidden %s", qPrintable(QString(forbidden))) << value << 20 << invalid << 0;
        }
    }

    void userName()
    {
        QFETCH(QString, value);
        QFETCH(int, maxLength);
        QFETCH(QString, key);
        QFETCH(int, count);
        QCOMPARE(FormValidators().userName(value, maxLength), expectedText(key, count));
    }

    void email_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("ana@example.com") << true;
        QTest::newRow("upper case") << QStringLiteral("Ana@Example.COM") << true;
        QTest::newRow("dotted local part") << QStringLiteral("ana.maria@example.com") << true;
        QTest::newRow("symbols in local part") << QStringLiteral("a+b!#$%&'*/=?^_`{|}~-@example.com") << true;
        QTest::newRow("non-ascii local part") << QStringLiteral("añá@example.com") << true;
        QTest::newRow("quoted local part") << QStringLiteral("\"ana maria\"@example.com") << true;
        QTest::newRow("sub-domains") << QStringLiteral("ana@mail.eu-west.example.org") << true;
        // Underscore and tilde are accepted inside a domain label, which is looser than ordinary
        // host name rules.
        QTest::newRow("inner domain symbols") << QStringLiteral("ana@my_host~1.example.org") << true;
        QTest::newRow("one-letter top label") << QStringLiteral("ana@example.c") << true;
        // An empty value gets the invalid-address message here; the required-field message belongs
        // to requiredEmail.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no at sign") << QStringLiteral("ana.example.com") << false;
        QTest::newRow("no domain dot") << QStringLiteral("ana@example") << false;
        QTest::newRow("two at signs") << QStringLiteral("ana@@example.com") << false;
        QTest::newRow("double dot in domain") << QStringLiteral("ana@example..com") << false;
        QTest::newRow("leading dot") << QStringLiteral(".ana@example.com") << false;
        QTest::newRow("double dot in local part") << QStringLiteral("ana..maria@example.com") << false;
        QTest::newRow("trailing dot in local part") << QStringLiteral("ana.@example.com") << false;
        QTest::newRow("space") << QStringLiteral("ana maria@example.com") << false;
        QTest::newRow("comma") << QStringLiteral("ana,maria@example.com") << false;
        // The top label must not contain digits, although an inner label may, as the row with
        // my_host~1 shows.
        QTest::newRow("digit top label") << QStringLiteral("ana@example.c0m1") << false;
        QTest::newRow("hyphen-led label") << QStringLiteral("ana@-example.com") << false;
        QTest::newRow("empty local part") << QStringLiteral("@example.com") << false;
        // In many regular expression engines a plain $ also matches just before a final newline,
        // so this row makes sure that the whole value is matched.
        QTest::newRow("trailing newline") << QStringLiteral("ana@example.com\n") << false;
    }

    void email()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        const QString invalid = expectedText(QStringLiteral("FORM.VALIDATIONS.INVALID_EMAIL"), 0);
        QCOMPARE(FormValidators().email(value), valid ? QString() : invalid);
    }

    // Blank values are reported as missing before the address is examined; other values get the
    // verdict of the address rule.
    void requiredEmail_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString() << QStringLiteral("FORM.VALIDATIONS.REQUIRED");
        QTest::newRow("blanks") << QStringLiteral("  ") << QStringLiteral("FORM.VALIDATIONS.REQUIRED");
        QTest::newRow("invalid") << QStringLiteral("ana@")
                                 << QStringLiteral("FORM.VALIDATIONS.INVALID_EMAIL");
        QTest::newRow("valid") << QStringLiteral("ana@example.com") << QString();
    }

    void requiredEmail()
    {
        QFETCH(QString, value);
        QFETCH(QString, key);
        QCOMPARE(FormValidators().requiredEmail(value), expectedText(key, 0));
    }

    void password_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("minLength");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        // The message for exceeding 40 characters takes no count, unlike the minimum, whose
        // message names the minLength passed in.
        const QString tooLong = QStringLiteral("FORM.VALIDATIONS.INVALID_LENGTH");
        QTest::newRow("empty") << QString() << 6 << QStringLiteral("FORM.VALIDATIONS.REQUIRED") << 0;
        // Six blanks meet the minimum of 6, so this shows that blankness is tested before length.
        QTest::newRow("blanks") << QStringLiteral("      ") << 6
                                << QStringLiteral("FORM.VALIDATIONS.REQUIRED") << 0;
        QTest::newRow("5 characters")
            << repeated('p', 5) << 6 << QStringLiteral("FORM.VALIDATIONS.MIN_LENGTH") << 6;
        QTest::newRow("6 characters") << repeated('p', 6) << 6 << QString() << 0;
        QTest::newRow("40 characters") << repeated('p', 40) << 6 << QString() << 0;
        QTest::newRow("41 characters") << repeated('p', 41) << 6 << tooLong << 0;
        // A minLength of 0 removes the minimum only: a single character passes, but an empty
        // password is a separate case and the limit of 40 still holds in the next row.
        QTest::newRow("1 character, no minimum") << QStringLiteral("p") << 0 << QString() << 0;
        QTest::newRow("41 characters, no minimum") << repeated('p', 41) << 0 << tooLong << 0;
    }

    void password()
    {
        QFETCH(QString, value);
        QFETCH(int, minLength);
        QFETCH(QString, key);
        QFETCH(int, count);
        QCOMPARE(FormValidators().password(value, minLength), expectedText(key, count));
    }

    // The other tests look up both sides in the same provider, so a wrong or unfilled translation
    // could match itself. These literals pin the English wording and the place of the count, and
    // they rely on English being the current language.
    void textsAreTheCurrentLanguage()
    {
        QCOMPARE(FormValidators().userName(QStringLiteral("a_b"), 20), QStringLiteral("Invalid username"));
        QCOMPARE(FormValidators().password(repeated('p', 5), 6), QStringLiteral("Minimum 6 characters"));
        QCOMPARE(FormValidators().userName(repeated('a', 21), 20), QStringLiteral("Maximum 20 characters"));
    }
};

QTEST_GUILESS_MAIN(TestFormValidators)
#include "tst_form_validators.moc"
