#include "app/locator_registration.h"
#include "core/debug_output.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "peers/task_wait.h"
#include "ui/components/toasts.h"

#include <QCoroTask>
#include <QDir>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Quorvane_ServicesPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ConnectionsPlugin)

using namespace Qt::StringLiterals;

namespace {

// A copy of the system's QML module tree made of links, without one module:
// the tree of a machine where that module's package is not installed.
bool linkTreeWithout(const QString &from, const QString &to, const QString &left)
{
    const QStringList parts = left.split(u'/');
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.fileName() != parts.first()) {
            if (!QFile::link(entry.absoluteFilePath(), target))
                return false;
        } else if (parts.size() > 1) {
            if (!QDir().mkpath(target) ||
                !linkTreeWithout(entry.absoluteFilePath(), target, parts.mid(1).join(u'/')))
                return false;
        }
    }
    return true;
}

QQuickItem *itemNamed(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *item : window->findChildren<QQuickItem *>(name)) {
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

void clickCentreOf(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

// The report dialog's evidence picker and the kit's image picker (profile
// picture, problem reports): the system's file dialog where its QML modules are
// installed, and an error instead of a crash where one of them is missing.
class TestReportMediaChooser : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_trees;
    QStringList m_debug;

    // The report dialog in a window of an engine that looks for QML modules only in `importPaths`.
    std::unique_ptr<QQuickWindow> openDialog(QQmlEngine &engine, const QStringList &importPaths)
    {
        engine.setImportPathList(importPaths + QStringList{u"qrc:/qt/qml"_s});
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Quorvane.Connections
            ApplicationWindow {
                width: 700
                height: 800
                visible: true
                ReportUserDialog {
                    user: ({_id: "user-1", name: "Diego Ramos"})
                    form: ReportUserForm { userId: "user-1" }
                }
            })",
                          QUrl(u"qrc:/test/ReportWindow.qml"_s));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        if (!window)
            qWarning().noquote() << component.errorString();
        return window;
    }

    // The kit's image picker, asked for a picture in the window's engine: whether
    // it opened, and how often it told that nothing was chosen.
    std::pair<bool, int> pickWithKitPicker(QQuickWindow *window)
    {
        QQmlComponent component(qmlEngine(window));
        component.setData(R"(
            import QtQuick
            import Quorvane.Components
            ImageFilePicker {
                property int dismissals: 0
                dialogName: "kitPicker"
                onDismissed: dismissals++
            })",
                          QUrl(u"qrc:/test/KitPicker.qml"_s));
        std::unique_ptr<QObject> picker(component.createWithInitialProperties(
            {{u"parent"_s, QVariant::fromValue(window->contentItem())}}));
        if (!picker) {
            qWarning().noquote() << component.errorString();
            return {false, -1};
        }
        QVariant opened;
        QMetaObject::invokeMethod(picker.get(), "pick", Q_RETURN_ARG(QVariant, opened));
        return {opened.toBool(), picker->property("dismissals").toInt()};
    }

    static QStringList toastTexts()
    {
        QStringList texts;
        const Toasts &toasts = Toasts::instance();
        for (int row = 0; row < toasts.rowCount(); ++row)
            texts << toasts.data(toasts.index(row), Toasts::TextRole).toString();
        return texts;
    }

    QString treeWithout(const QString &module)
    {
        const QString tree = m_trees.filePath(QString(module).replace(u'/', u'-'));
        if (!QDir().mkpath(tree) ||
            !linkTreeWithout(QLibraryInfo::path(QLibraryInfo::QmlImportsPath), tree, module))
            return {};
        return tree;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_trees.isValid());
        QQuickStyle::setStyle(u"Material"_s);
        servicesLocatorInit();
        QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::en));
        DebugOutput::setSink([this](const QString &line) { m_debug.append(line); });
    }

    void cleanupTestCase() { DebugOutput::setSink({}); }

    void init()
    {
        m_debug.clear();
        Toasts::instance().clear();
    }

    void aMissingDialogModuleIsAnErrorNotACrash_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("named");
        // A module once loaded stays known to the process whatever the import
        // path, so the rows go from the fewest modules loaded to the most, and
        // the dialog that opens comes last.
        QTest::newRow("the dialogs themselves") << u"QtQuick/Dialogs"_s << u"QtQuick.Dialogs"_s;
        // Without it the drawn dialog cannot be built, and Qt 6.4 crashes when it opens.
        QTest::newRow("the drawn dialog's folder list")
            << u"Qt/labs/folderlistmodel"_s << u"Qt.labs.folderlistmodel"_s;
    }

    void aMissingDialogModuleIsAnErrorNotACrash()
    {
        QFETCH(QString, module);
        QFETCH(QString, named);
        const QString tree = treeWithout(module);
        QVERIFY(!tree.isEmpty());
        QQmlEngine engine;
        const std::unique_ptr<QQuickWindow> window = openDialog(engine, {tree});
        QVERIFY(window);
        QQuickItem *pick = nullptr;
        QTRY_VERIFY((pick = itemNamed(window.get(), u"reportMediaPick"_s)) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        clickCentreOf(window.get(), pick);
        QQuickItem *error = nullptr;
        QTRY_VERIFY2((error = itemNamed(window.get(), u"reportMediaError"_s)) != nullptr,
                     qPrintable(m_debug.join(u"\n"_s)));
        QCOMPARE(error->property("text").toString(),
                 TranslationProvider::instance().text(u"ERRORS.LOCAL.FILE_DIALOG"_s));
        QVERIFY(!window->findChild<QObject *>(u"reportMediaChooser"_s));
        QVERIFY(std::any_of(m_debug.cbegin(), m_debug.cend(), [&named](const QString &line) {
            return line.contains(u"The file dialog cannot open: "_s) && line.contains(named);
        }));

        // A second try says the same and still opens nothing.
        clickCentreOf(window.get(), pick);
        QCOMPARE(error->property("text").toString(),
                 TranslationProvider::instance().text(u"ERRORS.LOCAL.FILE_DIALOG"_s));
        QVERIFY(!window->findChild<QObject *>(u"reportMediaChooser"_s));

        // The kit's picker says so in a toast, tells its page that nothing was chosen, opens nothing.
        QCOMPARE(pickWithKitPicker(window.get()), std::make_pair(false, 1));
        QCOMPARE(toastTexts(),
                 QStringList{TranslationProvider::instance().text(u"ERRORS.LOCAL.FILE_DIALOG"_s)});
        QVERIFY(!window->findChild<QObject *>(u"kitPicker"_s));
    }

    void theSystemsFileDialogOpensWhereItsModulesAre()
    {
        QQmlEngine engine;
        const std::unique_ptr<QQuickWindow> window =
            openDialog(engine, {QLibraryInfo::path(QLibraryInfo::QmlImportsPath)});
        QVERIFY(window);
        QQuickItem *pick = nullptr;
        QTRY_VERIFY((pick = itemNamed(window.get(), u"reportMediaPick"_s)) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        clickCentreOf(window.get(), pick);
        QObject *chooser = nullptr;
        QTRY_VERIFY((chooser = window->findChild<QObject *>(u"reportMediaChooser"_s)) != nullptr);
        QTRY_VERIFY(chooser->property("visible").toBool());
        QVERIFY(!itemNamed(window.get(), u"reportMediaError"_s));
        QMetaObject::invokeMethod(chooser, "close");

        QCOMPARE(pickWithKitPicker(window.get()), std::make_pair(true, 0));
        QVERIFY(toastTexts().isEmpty());
    }
};

QTEST_MAIN(TestReportMediaChooser)
#include "tst_report_media_chooser.moc"
