/*
 * Launches the application on a gallery page and walks its tabs in a fixed order, waiting on each
 * for a known item or text before taking the screenshot. Toasts and alerts are raised through
 * their singletons rather than by clicks, and are dismissed before the next tab. Apart from the
 * literal percentage, expected texts come from the validator and the translation provider, so no
 * language is written into the checks.
 */
#include "i18n/translation_provider.h"
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "ui/components/alerts.h"
#include "ui/components/form_validators.h"
#include "ui/components/toasts.h"

#include <QUrl>

// The shared screens kit on one window, a tab per family, in the language of
// the desktop: the screenshots show every control as the screens use it.
class TestGalleryJourney : public QObject {
    Q_OBJECT

private slots:
    void everyControlOfTheKit()
    {
        Journey journey(QStringLiteral("gallery"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        // GALLERY_QML must expand to a string literal, as QStringLiteral accepts nothing else;
        // fromLocalFile turns that path into a file: URL.
        QVERIFY2(journey.launch({}, QUrl::fromLocalFile(QStringLiteral(GALLERY_QML)).toString()),
                 qPrintable(journey.errorText()));

        QVERIFY(journey.find(QStringLiteral("galleryInvalidField")));
        // The address stops after the at sign, and the text to wait for is whatever the validator
        // returns for it.
        QVERIFY(journey.waitForText(FormValidators().email(QStringLiteral("ana@"))));
        journey.screenshot(QStringLiteral("forms"));

        QVERIFY(journey.click(QStringLiteral("galleryAtoms")));
        QVERIFY(journey.waitForText(QStringLiteral("57%")));
        QVERIFY(
            journey.waitForText(TranslationProvider::instance().text(QStringLiteral("REPORTS.TIPS_TITLE"))));
        journey.screenshot(QStringLiteral("atoms"));

        QVERIFY(journey.click(QStringLiteral("galleryFeedback")));
        Toasts::instance().show(Toasts::Success, TranslationProvider::instance().text(
                                                     QStringLiteral("PROFILE.USER_PAGE.UPDATED")));
        Toasts::instance().show(Toasts::Error, TranslationProvider::instance().text(
                                                   QStringLiteral("ERRORS.SERVER.NETWORK_ERROR")));
        QVERIFY(journey.waitForText(
            TranslationProvider::instance().text(QStringLiteral("ERRORS.SERVER.NETWORK_ERROR"))));
        journey.screenshot(QStringLiteral("error-view-and-toasts"));
        Alerts::instance().showAlert(
            TranslationProvider::instance().text(QStringLiteral("MATCH.CANCELL_MATCH_QUESTION")));
        QVERIFY(journey.waitForText(
            TranslationProvider::instance().text(QStringLiteral("MATCH.CANCELL_MATCH_QUESTION"))));
        journey.screenshot(QStringLiteral("alert"));
        Alerts::instance().close();
        Toasts::instance().clear();
        // Closing may take effect only after events are processed, so this polls until the
        // question has gone; otherwise the next tab's click could come while it still shows.
        QTRY_VERIFY(!journey.showsText(
            TranslationProvider::instance().text(QStringLiteral("MATCH.CANCELL_MATCH_QUESTION"))));

        QVERIFY(journey.click(QStringLiteral("galleryShell")));
        QVERIFY(journey.find(QStringLiteral("galleryMenuEntry")));
        journey.screenshot(QStringLiteral("menu-entries"));
    }
};

QUORVANE_JOURNEY_MAIN(TestGalleryJourney)
#include "tst_journey_gallery.moc"
