// The built program started as a process from a temporary program folder.
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "Version.h"

#include "shell/ProgramEntry.h"

#include "tests/qt/TestProgramDir.h"
#include "tests/support/SanitizerLines.h"

// Runs the built program as a child process from a program folder that TestProgramDir makes, then
// checks its exit code, its standard output and error, and what is left in the program folder and
// the temporary home folder.
class ProgramStartTest : public QObject {
    Q_OBJECT

    // The user's folders lie in a temporary folder, so a program folder without its own
    // Orvik.xml never reaches the real home folder.
    QTemporaryDir home;

    // Every run gets the system environment with these keys replaced, so the user's configuration
    // is looked for under home/config/orvik (the "%h/config/orvik/Orvik.xml" the "missing" row
    // expects) and a window can open without a display.
    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        return env;
    }

private slots:
    // Each row's kind picks the damage that the switch in the test does to the program folder's
    // Orvik.xml, message is the fixed fault text, and every detail line must also appear on
    // standard error.
    void startupFaultsEndWithTheirMessage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("detail");  // %p: the program folder, %h: the user's home folder
        const QString unreadable = "Error in config file: Config file is incorrect or corrupted!";
        const QString version = "Bad config file version: Config file version mismatch to application version!";
        // Kind 0 removes the file beside the program, so both places are reported: the user's file
        // as missing and the default as not found in the program folder.
        QTest::newRow("missing") << 0 << unreadable
                                 << QStringList{"%h/config/orvik/Orvik.xml: missing.",
                                                "The default configuration cannot be read: it was looked for as "
                                                "%p/Orvik.xml and as"};
        QTest::newRow("corrupt") << 1 << unreadable << QStringList{"%p/Orvik.xml: not XML at line 1: "};
        QTest::newRow("truncated") << 2 << unreadable << QStringList{"%p/Orvik.xml: not XML at line "};
        // The detail stops after the added "9" because the rest of the value comes from the
        // shipped file.
        QTest::newRow("wrong version") << 3 << version
                                       << QStringList{"%p/Orvik.xml: version \"9", "where this program needs \""};
        QTest::newRow("no version") << 4 << version
                                    << QStringList{"%p/Orvik.xml: no version, where this program needs \""};
        QTest::newRow("another program's document") << 5 << unreadable
            << QStringList{"%p/Orvik.xml: another program's document: its root element is <svg>, not <Orvik>."};
        QTest::newRow("empty") << 6 << unreadable << QStringList{"%p/Orvik.xml: empty."};
        QTest::newRow("a folder") << 7 << unreadable << QStringList{"%p/Orvik.xml: a folder, not a file."};
        QTest::newRow("a named pipe") << 8 << unreadable << QStringList{"%p/Orvik.xml: not a regular file."};
        QTest::newRow("a link to /dev/zero") << 9 << unreadable << QStringList{"%p/Orvik.xml: not a regular file."};
        // The root <Orvik> is level 1 and the 2999 inserted <a> elements are levels 2 to 3000,
        // which gives the 3000 in the expected text.
        QTest::newRow("nested 3,000 deep") << 10 << unreadable
            << QStringList{"%p/Orvik.xml: elements nested 3000 levels deep, where no configuration of this "
                           "program goes deeper than 64."};
    }
    // The fixed text of the fault, then the file and what is wrong with it; nothing is
    // written back.
    void startupFaultsEndWithTheirMessage() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QStringList, detail);
        TestProgramDir prog;
        QVERIFY(prog.Make({}, true));
        // The shipped file is the base that kinds 2, 3, 5 and 10 damage.
        const QByteArray good = prog.Read("Orvik.xml");
        switch (kind) {
            case 0: QFile::remove(prog.Path("Orvik.xml")); break;
            case 1: prog.Write("Orvik.xml", "this is not xml <<<"); break;
            // Keeps the first half, for example 500 of 1000 bytes, so the document ends inside its
            // elements.
            case 2: prog.Write("Orvik.xml", good.left(good.size() / 2)); break;
            // Every version=" in the file gets a 9 before its value, so a value v becomes 9v.
            case 3: prog.Write("Orvik.xml", QByteArray(good).replace("version=\"", "version=\"9")); break;
            // Well-formed, with the right root, but the root has no version attribute; the one in
            // the XML declaration does not count.
            case 4: prog.Write("Orvik.xml", "<?xml version=\"1.0\"?><Orvik><General/></Orvik>"); break;
            case 5: {
                // Another program's document that carries the right version attribute.
                const int at = good.indexOf("version=\"", good.indexOf("<Orvik"));
                // Takes the whole attribute, from version=" through its closing quote; the search
                // for that quote starts 9 characters on, which is the length of version=".
                const QByteArray v = good.mid(at, good.indexOf('"', at + 9) + 1 - at);
                // Only the root's name is wrong, so the program must report the foreign root and
                // not a version fault.
                prog.Write("Orvik.xml", "<?xml version=\"1.0\"?>\n<svg " + v + "><g/></svg>\n");
                break;
            }
            case 6: prog.Write("Orvik.xml", ""); break;
            case 7:
            case 8:
            case 9: {
                // The POSIX calls need the path as local 8-bit bytes.
                const QByteArray path = QFile::encodeName(prog.Path("Orvik.xml"));
                // The file must be gone first, or mkdir, mkfifo and symlink fail because the name
                // already exists.
                QVERIFY(QFile::remove(prog.Path("Orvik.xml")));
                if (kind == 7) QVERIFY(::mkdir(path.constData(), 0755) == 0);
                if (kind == 8) QVERIFY(::mkfifo(path.constData(), 0644) == 0);
                if (kind == 9) QVERIFY(::symlink("/dev/zero", path.constData()) == 0);
                break;
            }
            case 10: {
                // The shipped file with a chain of elements in its first section.
                QByteArray deep = good;
                // Points just after the '>' of the root's opening tag, so the chain becomes the
                // root's first content.
                const int at = deep.indexOf('>', deep.indexOf("<Orvik")) + 1;
                // All the opening tags come first and then all the closing tags, so the document
                // stays well-formed and only its depth is at fault.
                deep.insert(at, QByteArray("<a>").repeated(2999) + QByteArray("</a>").repeated(2999));
                prog.Write("Orvik.xml", deep);
                break;
            }
        }
        // Not read where that would wait or never end: then only its kind is compared.
        const QFileInfo file(prog.Path("Orvik.xml"));
        const bool plain = kind < 7 || kind > 9;
        const QByteArray before = plain ? prog.Read("Orvik.xml") : QByteArray();
        QProcess p;
        p.setProcessEnvironment(Env());
        // It is started without arguments, so only the configuration decides how the start ends.
        p.start(prog.Path("orvik"), {});
        // A start that waits on the pipe or reads /dev/zero without end fails here after 30
        // seconds.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Every start-up fault ends with exit code 1.
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
        for (QString d : detail) {
            // d is a copy, so the row's list keeps its placeholders; the program folder is
            // compared as an absolute path.
            d.replace("%p", QDir(prog.Path()).absolutePath()).replace("%h", home.path());
            QVERIFY2(err.contains(d), qPrintable(QString("%1\nnot in:\n%2").arg(d, err)));
        }
        if (plain) QCOMPARE(prog.Read("Orvik.xml"), before);  // nothing written back
        const QFileInfo after(prog.Path("Orvik.xml"));
        // Comparing the kind of entry before and after shows that a folder, pipe or link was not
        // replaced by a written file.
        QCOMPARE(after.isDir(), file.isDir());
        QCOMPARE(after.isSymLink(), file.isSymLink());
        QCOMPARE(after.isFile(), file.isFile());
        // No fault leaves a configuration in the user's folder.
        QVERIFY(!QFileInfo::exists(home.path() + "/config/orvik/Orvik.xml"));
    }

    // The box's text: the fixed text, then the file and its fault, then the note.
    void startupMessageNamesTheFile() {
        // StartupErrorMessage returns false when there is no box to show; otherwise it fills in
        // the caption and text.
        QString caption, text;
        QVERIFY(StartupErrorMessage(-1, "/a/Orvik.xml", "missing", "The default configuration cannot be read.",
                                    caption, text));
        // The caption and the first text line are the two halves of the fault text that standard
        // error shows, split at its colon.
        QCOMPARE(caption, QString("Error in config file"));
        QCOMPARE(text, QString("Config file is incorrect or corrupted!\n\n/a/Orvik.xml: missing.\n"
                               "The default configuration cannot be read."));
        // An empty note adds no line, and the fault still gets its closing period.
        QVERIFY(StartupErrorMessage(-2, "/a/Orvik.xml", "no version, where this program needs \"1\"", "", caption, text));
        QCOMPARE(text, QString("Config file version mismatch to application version!\n\n"
                               "/a/Orvik.xml: no version, where this program needs \"1\"."));
        // With no file and no fault, only the fixed text is left, without the blank line.
        QVERIFY(StartupErrorMessage(-3, "", "", "", caption, text));
        QCOMPARE(text, QString("inpout32.dll not found!"));
        QVERIFY(!StartupErrorMessage(0, "", "", "", caption, text));
    }

    // Exit code 0 is for answers on standard output, and 2 is for usage errors on standard error.
    void commandLineOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: orvik [options] [file]" << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "--version" << "";
        // The macro's text joins the literals, so the output must be exactly "Orvik <version>"
        // followed by a newline.
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Orvik " ORVIK_VERSION_TEXT "\n" << "";
        QTest::newRow("unknown") << QStringList{"--fast"} << 2 << "" << "Unknown option 'fast'";
        // Options are still checked after a file name.
        QTest::newRow("unknown after a file") << QStringList{"tape.ptp", "-x"} << 2 << "" << "Unknown option 'x'";
        QTest::newRow("two files") << QStringList{"a.ptp", "b.ptp"} << 2 << "" << "only one file";
    }
    // Answered before any window or configuration: the program folder has no Orvik.xml.
    void commandLineOptions() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TestProgramDir prog;
        QVERIFY(prog.Make({}, true));
        QFile::remove(prog.Path("Orvik.xml"));
        QTemporaryDir user;
        QProcessEnvironment env = Env();
        // A configuration folder of its own, which must stay without an orvik folder in it.
        env.insert("XDG_CONFIG_HOME", user.path());
        // With the xcb platform and no DISPLAY, the program could not connect to a display, so the
        // expected exit codes can only come from handling the options first.
        env.remove("DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");  // no display is needed for these
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(prog.Path("orvik"), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
        if (!out.isEmpty()) QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        // Every usage error must also point to --help.
        if (!err.isEmpty()) QVERIFY2(stdErr.contains(err) && stdErr.contains("--help"), qPrintable(stdErr));
        // Usage errors write nothing to standard output.
        if (exitCode == 2) QVERIFY(stdOut.isEmpty());
        QVERIFY(!QFileInfo::exists(user.path() + "/orvik"));  // nothing created
    }

    // Without Orvik.xml beside the program the configuration is made in the user's folder
    // from the shipped default in <prefix>/share/orvik.
    void installedLayoutMakesTheUsersConfiguration() {
        QTemporaryDir prefix;
        // The layout is <prefix>/bin for the program and <prefix>/share/orvik for the shipped
        // files.
        QVERIFY(QDir().mkpath(prefix.path() + "/bin") && QDir().mkpath(prefix.path() + "/share/orvik/Lang"));
        QVERIFY(QFile::copy(QStringLiteral(ORVIK_EXECUTABLE), prefix.path() + "/bin/orvik"));
        QVERIFY(QFile::copy(QStringLiteral(ORVIK_PROGRAM_DIR "/Orvik.xml"), prefix.path() + "/share/orvik/Orvik.xml"));
        // Makes sure the user can execute the copied program.
        QFile::setPermissions(prefix.path() + "/bin/orvik", QFile::permissions(prefix.path() + "/bin/orvik") | QFileDevice::ExeUser);
        QTemporaryDir user;
        QProcessEnvironment env = Env();
        env.insert("XDG_CONFIG_HOME", user.path() + "/cfg");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(prefix.path() + "/bin/orvik", {});
        QVERIFY(p.waitForStarted(10000));
        // waitForFinished returning false after 1.5 seconds means the program is still running.
        QVERIFY(!p.waitForFinished(1500));  // the window is open
        p.terminate();
        p.waitForFinished(10000);
        // The configuration the program made in the user's folder from the shipped default.
        QFile made(user.path() + "/cfg/orvik/Orvik.xml");
        QVERIFY(made.open(QIODevice::ReadOnly));
        QVERIFY(made.readAll().contains("<Orvik"));
        // Nothing is written beside the executable.
        QVERIFY(!QFileInfo::exists(prefix.path() + "/bin/Orvik.xml"));
    }

    // The first start on a machine without a sound card (an ALSA set-up that
    // names a card that is not there; no JACK server) looks for a device and
    // notes that there is none, and the sound libraries say nothing of it in
    // the terminal (they used to print some 60 lines there).
    void firstStartWithoutASoundCardKeepsTheSoundLibrariesQuiet() {
        TestProgramDir prog;
        QVERIFY(prog.Make({}, true));
        // Before the start, the shipped value -1 means no device has been looked for yet.
        QVERIFY(prog.Read("Orvik.xml").contains("device-index=\"-1\""));
        QProcessEnvironment env = Env();
        // The ALSA set-up comes from the source tree and names a card that is not there.
        env.insert("ALSA_CONFIG_PATH", ORVIK_SOURCE_DIR "/tests/qt/alsa-no-card.conf");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(prog.Path("orvik"), {});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY(!p.waitForFinished(1500));  // the window is open
        p.terminate();                       // closed as by its close button
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(prog.Read("Orvik.xml").contains("device-index=\"-2\""));  // looked, found none
        QString err;  // but the sanitizer runtime's own lines
        // Output is checked line by line so that the sanitizer's own lines can be dropped.
        for (const QByteArray& line : p.readAllStandardError().split('\n'))
            if (!IsSanitizerLine(std::string_view(line.constData(), size_t(line.size()))))
                err += QString::fromLocal8Bit(line) + '\n';
        // The match ignores case, so "JACK" is caught as well as "jack".
        for (const char* mark : {"ALSA lib", "jack", "Cannot connect to server"})
            QVERIFY2(!err.contains(QLatin1String(mark), Qt::CaseInsensitive), qPrintable(err));
    }

    void goodConfigOpensWindowAndSecondStartHandsOver() {
        TestProgramDir prog;
        QVERIFY(prog.Make({}, true));
        QProcess first;
        first.setProcessEnvironment(Env());
        first.start(prog.Path("orvik"), {});
        QVERIFY(first.waitForStarted(10000));
        // Still running: the window is open.
        QVERIFY(!first.waitForFinished(1500));
        QProcess second;
        second.setProcessEnvironment(Env());
        // A relative file name is then found in the program folder.
        second.setWorkingDirectory(prog.Path());
        second.start(prog.Path("orvik"), {"tape.ptp"});
        QVERIFY(second.waitForFinished(30000));
        // The second start hands the file to the first and ends with 0 instead of opening a
        // window.
        QCOMPARE(second.exitCode(), 0);
        // The first copy keeps running; the second did not replace it.
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        first.waitForFinished(10000);
    }
};

// The tests run no widgets themselves, since the program runs in its own processes.
QTEST_GUILESS_MAIN(ProgramStartTest)
#include "ProgramStartTest.moc"
