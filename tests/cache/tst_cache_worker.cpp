#include <QTest>
class TestCacheWorker : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestCacheWorker)
#include "tst_cache_worker.moc"
