#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <elf.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray token = "SECRET-reset-token";
const QByteArray resetLink = "quorvane://auth/recover-password-token/" + token;

QByteArray procFile(pid_t pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands in for the application beside the command: writes what it was
// started with, the link read from the descriptor its argument names and its
// environment into the file `said`.
const QByteArray standIn = R"(#!/bin/sh
for argument in "$@"; do
  case "$argument" in --link-fd=*) link=$(cat <&"${argument#--link-fd=}") ;; esac
done
{ echo "arguments: $*"; echo "link: $link"; env; cat /proc/$$/environ; } > "$0.said"
)";

} // namespace

// quorvane-open, the desktop entry's command: the link leaves its arguments
// before anything else runs, and reaches the application in a pipe.
class TestQuorvaneOpen : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_bundle;
    QString m_opener;

private slots:
    void initTestCase()
    {
        QVERIFY(m_bundle.isValid());
        m_opener = m_bundle.filePath(QStringLiteral("quorvane-open"));
        QVERIFY(QFile::copy(QStringLiteral(QUORVANE_OPEN), m_opener));
        QFile application(m_bundle.filePath(QStringLiteral("quorvane")));
        QVERIFY(application.open(QIODevice::WriteOnly));
        application.write(standIn);
        application.close();
        QVERIFY(application.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // No interpreter, no dynamic section, no constructors: nothing of the
    // program runs before its entry point, and nothing is loaded.
    void nothingRunsBeforeItsEntryPoint()
    {
        QFile file(m_opener);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray image = file.readAll();
        QVERIFY(size_t(image.size()) >= sizeof(Elf64_Ehdr));
        Elf64_Ehdr header;
        std::memcpy(&header, image.constData(), sizeof header);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(header.e_ident), 4), QByteArray(ELFMAG));
        QCOMPARE(header.e_type, Elf64_Half(ET_EXEC));
        for (int index = 0; index < header.e_phnum; ++index) {
            Elf64_Phdr segment;
            std::memcpy(&segment, image.constData() + header.e_phoff + index * header.e_phentsize,
                        sizeof segment);
            QVERIFY2(segment.p_type != PT_INTERP && segment.p_type != PT_DYNAMIC && segment.p_type != PT_TLS,
                     qPrintable(QString::number(segment.p_type)));
        }
        Elf64_Shdr names;
        std::memcpy(&names, image.constData() + header.e_shoff + header.e_shstrndx * header.e_shentsize,
                    sizeof names);
        for (int index = 0; index < header.e_shnum; ++index) {
            Elf64_Shdr section;
            std::memcpy(&section, image.constData() + header.e_shoff + index * header.e_shentsize,
                        sizeof section);
            const QByteArray name(image.constData() + names.sh_offset + section.sh_name);
            QVERIFY2(section.sh_type != SHT_INIT_ARRAY && section.sh_type != SHT_PREINIT_ARRAY &&
                         section.sh_type != SHT_DYNAMIC && !name.startsWith(".init") &&
                         !name.startsWith(".ctors"),
                     name.constData());
        }
    }

    // Stopped at its first instruction, the command still shows the link the
    // system gave it; stopped at its first system call, before it can do
    // anything at all, the link is gone from its arguments and was never in
    // its environment. The application gets the link in a pipe and the
    // other arguments; neither its arguments nor its environment hold it.
    void theLinkLeavesTheArgumentsBeforeItsFirstSystemCall_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("scheme link") << QList<QByteArray>{"--config=/tmp/q.env", resetLink} << resetLink
                                     << QByteArray("--config=/tmp/q.env --link-fd=");
        QTest::newRow("--open route") << QList<QByteArray>{"--open", "/auth/recover-password-token/" + token}
                                      << "/auth/recover-password-token/" + token << QByteArray("--link-fd=");
        QTest::newRow("--open=route")
            << QList<QByteArray>{"--open=/auth/recover-password-token/" + token, "-v"}
            << "/auth/recover-password-token/" + token << QByteArray("-v --link-fd=");
    }

    void theLinkLeavesTheArgumentsBeforeItsFirstSystemCall()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, kept);
        const QString said = m_bundle.filePath(QStringLiteral("quorvane.said"));
        QFile::remove(said);
        QList<QByteArray> words{QFile::encodeName(m_opener)};
        words += arguments;
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        const pid_t pid = ::fork();
        if (pid == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::execv(argv.front(), argv.data());
            ::_exit(126);
        }
        QVERIFY(pid > 0);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP);
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_EXITKILL);
        QVERIFY2(procFile(pid, "cmdline").contains(token), "the system did not show the link at all");

        QCOMPARE(::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr), 0L);
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP);
        const QByteArray shown = procFile(pid, "cmdline");
        QVERIFY2(!shown.contains(token), QByteArray(shown).replace('\0', ' ').constData());
        QVERIFY(!procFile(pid, "environ").contains(token));

        QCOMPARE(::ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0L);
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QFile report(said);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = report.readAll().split('\n');
        QVERIFY2(lines.value(0).startsWith("arguments: " + kept), lines.value(0).constData());
        QCOMPARE(lines.value(1), "link: " + link);
        for (qsizetype index = 2; index < lines.size(); ++index)
            QVERIFY2(!lines.at(index).contains(token), lines.at(index).constData());
    }
};

QTEST_GUILESS_MAIN(TestQuorvaneOpen)
#include "tst_quorvane_open.moc"
