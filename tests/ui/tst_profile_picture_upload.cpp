/*
 * Drives the upload object into failure in two ways, by a signal from its bloc and by a picture
 * that cannot be read, and collects what reaches the process-wide error handler in m_reported.
 */
#include "core/logger.h"
#include "core/uncaught_error.h"
#include "state/user/edit_user_bloc.h"
#include "ui/components/profile_picture_upload.h"
#include "ui/components/toasts.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// A failed picture upload shows its toast, tells the page and reaches the
// process's error reporting.
class TestProfilePictureUpload : public QObject {
    Q_OBJECT

    QStringList m_reported;

private slots:
    void init()
    {
        m_reported.clear();
        Toasts::instance().clear();
        // The handler captures this test object, so cleanup() has to replace it after each test,
        // including a failed one.
        setUncaughtErrorHandler([this](std::exception_ptr error) { m_reported << describeError(error); });
    }

    void cleanup() { setUncaughtErrorHandler({}); }

    void aRefusedUploadIsReported()
    {
        EditUserBloc bloc;
        ProfilePictureUpload upload;
        upload.setEditUserBloc(&bloc);
        QVERIFY(upload.begin());
        QSignalSpy failures(&upload, &ProfilePictureUpload::failed);

        // Emitted by hand, so no request is needed; the checks follow without an event loop turn,
        // so the failure must be handled synchronously.
        emit bloc.uploadFailed(u"Request failed"_s, u"FILE_TOO_LARGE"_s);

        QCOMPARE(failures.count(), 1);
        QVERIFY(!upload.running());
        QCOMPARE(Toasts::instance().rowCount(), 1);
        QCOMPARE(m_reported,
                 QStringList{u"Exception: Profile picture upload failed: Request failed (FILE_TOO_LARGE)"_s});
    }

    void anUnreadablePictureIsReported()
    {
        EditUserBloc bloc;
        ProfilePictureUpload upload;
        upload.setEditUserBloc(&bloc);
        QVERIFY(upload.begin());

        upload.cropAndUpload(u"/nonexistent/picture.png"_s, QRect(0, 0, 10, 10));

        // The failure must also end the run that begin() started.
        QVERIFY(!upload.running());
        QCOMPARE(m_reported.size(), 1);
    }
};

QTEST_MAIN(TestProfilePictureUpload)
#include "tst_profile_picture_upload.moc"
