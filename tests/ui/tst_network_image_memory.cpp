#include "core/configuration.h"
#include "peers/raw_http_server.h"
#include "ui/components/images.h"
#include "ui/components/network_image_provider.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

namespace {

// A profile picture of 5700 x 5700 pixels that compresses to little more than
// a hundred kilobytes, as the one a person uploaded.
QByteArray hugeProfilePicture()
{
    QImage picture(5700, 5700, QImage::Format_ARGB32);
    picture.fill(QColor(40, 90, 160));
    QPainter painter(&picture);
    painter.setBrush(QColor(240, 200, 60));
    painter.drawEllipse(QRect(1200, 1200, 3300, 3300));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A kilobyte figure of /proc/self/status ("VmRSS", "VmHWM").
qint64 statusKilobytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the peak resident size over from the current one.
bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Measures the longest pause of the event loop between two turns of a short timer.
class EventLoopProbe : public QObject {
public:
    EventLoopProbe()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longest = std::max(m_longest, m_sinceLast.restart()); });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

const char *avatarList = R"(
import QtQuick

Column {
    id: list

    property string picture

    Repeater {
        model: 20

        Image {
            width: 40
            height: 40
            sourceSize: Qt.size(40, 40)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            source: list.picture
        }
    }
}
)";

} // namespace

// A friend's enormous profile picture, shown as the avatars of a list, costs
// the window little memory and never holds up its event loop.
class TestNetworkImageMemory : public QObject {
    Q_OBJECT

private slots:
    void aHugeProfilePictureInAListOfTwentyAvatars()
    {
        RawHttpServer server;
        QVERIFY(server.listen());
        Configuration::instance().loadFromText(QStringLiteral("API_URL=%1\n").arg(server.baseUrl()));
        server.setReply(200, "image/png", hugeProfilePicture());

        QQmlEngine engine;
        NetworkImageProvider::install(engine);
        QQmlComponent component(&engine);
        // A local address: the component and its imports load at once.
        component.setData(avatarList,
                          QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("AvatarList.qml"))));
        QQuickWindow window;
        window.resize(200, 900);
        std::unique_ptr<QObject> created(component.create());
        QVERIFY2(created, qPrintable(component.errorString()));
        auto *list = qobject_cast<QQuickItem *>(created.get());
        list->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);

        QVERIFY(resetPeak());
        const qint64 before = statusKilobytes("VmHWM");
        QVERIFY(before > 0);
        EventLoopProbe probe;
        list->setProperty("picture", Images().netRound(server.baseUrl() + QStringLiteral("/profile.png")));
        const QList<QQuickItem *> avatars = list->childItems();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::count_if(avatars.cbegin(), avatars.cend(),
                          [](const QQuickItem *item) { return item->property("status").toInt() == 1; }) == 20,
            20000);
        QTest::qWait(200);
        const qint64 growth = statusKilobytes("VmHWM") - before;
        qInfo("peak growth %lld kB, longest pause of the event loop %lld ms", growth, probe.longestMs());
        QVERIFY2(growth < 20 * 1024, qPrintable(QStringLiteral("the peak grew by %1 kB").arg(growth)));
        // Decoded on the GUI thread, the picture alone held the loop for seconds.
        QVERIFY2(probe.longestMs() < 1000, qPrintable(QStringLiteral("%1 ms").arg(probe.longestMs())));
        QCOMPARE(server.received().size(), 1);
    }
};

QTEST_MAIN(TestNetworkImageMemory)
#include "tst_network_image_memory.moc"
