/*
 * Checks how RAWG image addresses are turned into addresses of 600 by 400 crops. Each data row
 * gives a configuration text, an optional address and the expected result; the test function loads
 * the text into the shared configuration and then converts the address.
 */
#include "core/configuration.h"
#include "core/resize_rawg_image.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestResizeRawgImage : public QObject {
    Q_OBJECT

private slots:
    void cropsImageAddresses_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<QString>("resized");

        const QString none;
        // A missing address and an empty one both give an empty string, so callers needn't tell
        // them apart.
        QTest::newRow("none") << none << std::optional<QString>() << QString();
        QTest::newRow("empty") << none << std::optional<QString>(u""_s) << QString();
        QTest::newRow("one part") << none << std::optional<QString>(u"image.jpg"_s) << u"image.jpg"_s;
        // With fewer than three path parts there is no folder, subfolder and file to rebuild from,
        // so the text comes back unchanged.
        QTest::newRow("two parts") << none << std::optional<QString>(u"c3/d4.jpg"_s) << u"c3/d4.jpg"_s;
        QTest::newRow("screenshot") << none
                                    << std::optional<QString>(
                                           u"https://media.rawg.io/media/screenshots/a1/b2.jpg"_s)
                                    << u"https://media.rawg.io/media/crop/600/400/screenshots/a1/b2.jpg"_s;
        QTest::newRow("game image") << none
                                    << std::optional<QString>(
                                           u"https://media.rawg.io/media/games/c3/d4.jpg"_s)
                                    << u"https://media.rawg.io/media/crop/600/400/games/c3/d4.jpg"_s;
        // The last two parts are kept and the folder is chosen anew: x is not screenshots, so it
        // becomes games, giving games/c3/d4.jpg under the crop path.
        QTest::newRow("three parts") << none << std::optional<QString>(u"x/c3/d4.jpg"_s)
                                     << u"https://media.rawg.io/media/crop/600/400/games/c3/d4.jpg"_s;
        QTest::newRow("three parts, screenshots first")
            << none << std::optional<QString>(u"screenshots/a1/b2.jpg"_s)
            << u"https://media.rawg.io/media/crop/600/400/screenshots/a1/b2.jpg"_s;
        // The rebuilding starts from the end of the address, so converting a cropped address again
        // gives the same address and doesn't nest a second crop path.
        QTest::newRow("already cropped")
            << none << std::optional<QString>(u"https://media.rawg.io/media/crop/600/400/games/c3/d4.jpg"_s)
            << u"https://media.rawg.io/media/crop/600/400/games/c3/d4.jpg"_s;
        // The host of the input is not carried over; the result gets the image service's own host.
        QTest::newRow("other host") << none
                                    << std::optional<QString>(
                                           u"https://cdn.example.org/media/games/c3/d4.jpg"_s)
                                    << u"https://media.rawg.io/media/crop/600/400/games/c3/d4.jpg"_s;
        QTest::newRow("configured image service")
            << u"RAWG_IMAGE_URL=http://127.0.0.1:9300"_s
            << std::optional<QString>(u"https://media.rawg.io/media/screenshots/a1/b2.jpg"_s)
            << u"http://127.0.0.1:9300/media/crop/600/400/screenshots/a1/b2.jpg"_s;
        // The slash at the end of the configured value must not lead to a double slash before the
        // media path.
        QTest::newRow("configured with a trailing slash")
            << u"RAWG_IMAGE_URL=http://127.0.0.1:9300/"_s
            << std::optional<QString>(u"https://media.rawg.io/media/games/c3/d4.jpg"_s)
            << u"http://127.0.0.1:9300/media/crop/600/400/games/c3/d4.jpg"_s;
        // This row runs after two that set RAWG_IMAGE_URL, so it passes only if loading a new text
        // discards the earlier keys and the default host returns.
        QTest::newRow("configuration without the key")
            << u"API_URL=http://127.0.0.1:9301"_s
            << std::optional<QString>(u"https://media.rawg.io/media/games/c3/d4.jpg"_s)
            << u"https://media.rawg.io/media/crop/600/400/games/c3/d4.jpg"_s;
    }

    void cropsImageAddresses()
    {
        QFETCH(QString, configuration);
        QFETCH(std::optional<QString>, address);
        QFETCH(QString, resized);
        // The configuration is one instance for the whole process. Each row has to load its own
        // text before the conversion, or it would see the previous row's settings.
        Configuration::instance().loadFromText(configuration);
        QCOMPARE(resizeRawgImage(address), resized);
    }
};

QTEST_GUILESS_MAIN(TestResizeRawgImage)
#include "tst_resize_rawg_image.moc"
