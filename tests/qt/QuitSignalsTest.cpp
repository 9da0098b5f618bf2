// A quit signal (SIGTERM from a desktop session's logout, SIGINT from Ctrl+C,
// SIGHUP from a closed terminal) ends the built program as its close does.
#include <QProcess>
#include <QtTest>

#include <signal.h>

#include "tests/qt/MainWindowFixture.h"
#include "tools/tape/window/TapeBrowser.h"

class QuitSignalsTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        return env;
    }

    // The monitor ROM: writes 5Ah to byte 0 of the ROM/RAM module's RAM disk,
    // then A5h to byte 4000h, which moves the module's window, so that byte 0
    // reaches the image file at once and A5h waits in the window; then halts.
    static char At(const QByteArray& bytes, qsizetype i) { return i < bytes.size() ? bytes[i] : char(0x11); }

    static QByteArray MonitorRom() {
        QByteArray rom(4096, '\xFF');
        const unsigned char code[] = {
            0x3E, 0x80, 0xD3, 0xFB,  // MVI A,80h; OUT FBh: all 8255 ports outputs, address 0
            0x3E, 0x5A, 0xD3, 0xE8,  // MVI A,5Ah; OUT E8h: RAM disk byte 0
            0x3E, 0x40, 0xD3, 0xFA,  // MVI A,40h; OUT FAh: address 4000h
            0x3E, 0xA5, 0xD3, 0xE8,  // MVI A,A5h; OUT E8h: RAM disk byte 4000h
            0x76,                    // HLT
        };
        for (size_t i = 0; i < sizeof code; ++i) rom[qsizetype(i)] = char(code[i]);
        return rom;
    }

private slots:
    void quitSignalClosesAsTheWindowDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    // Exit code 0, the configuration written (the close stores
    // pause-on-focus-lost, missing before), and the RAM disk image closed with
    // what the machine wrote into it.
    void quitSignalClosesAsTheWindowDoes() {
        QFETCH(int, signal);
        TestProgramDir prog;
        QVERIFY(prog.Make(
            [](QString& t) {
                t.replace(" pause-on-focus-lost=\"false\"", "");
                t.replace("<RomFile/>", "<RomFile>monitor.rom</RomFile>");
                t.replace("<RaomModule inserted=\"false\" name=\"\" hw-version=\"chtf\" write-protect=\"false\"/>",
                          "<RaomModule inserted=\"true\" name=\"\" hw-version=\"kuvi\" "
                          "write-protect=\"false\">disk.rwm</RaomModule>");
            },
            true));
        QVERIFY(prog.Write("monitor.rom", MonitorRom()));
        QVERIFY(prog.Write("disk.rwm", QByteArray(32768, '\0')));
        const QByteArray before = prog.Read("Orvik.xml");
        QVERIFY(before.contains("disk.rwm") && !before.contains("pause-on-focus-lost"));

        QProcess p;
        p.setProcessEnvironment(Env());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(prog.Path("orvik"), {});
        QVERIFY(p.waitForStarted(30000));
        // The machine has run its program to the halt.
        QTRY_VERIFY_WITH_TIMEOUT(At(prog.Read("disk.rwm"), 0) == '\x5A' || p.state() != QProcess::Running, 120000);
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(At(prog.Read("disk.rwm"), 0x4000), '\0');  // still only in the module's window

        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray disk = prog.Read("disk.rwm");
        QCOMPARE(disk.size(), 32768);
        QCOMPARE(At(disk, 0), '\x5A');
        QCOMPARE(At(disk, 0x4000), '\xA5');
        const QByteArray after = prog.Read("Orvik.xml");
        QVERIFY2(after.contains("pause-on-focus-lost=\"false\""), after.constData());
        QVERIFY(after.contains("disk.rwm"));
    }

    // Nobody answers after a logout: a dialog that runs is cancelled, and the
    // tape browser's edit mode, which refuses the user's close, does not
    // refuse the signal's.
    void aSignalCancelsTheDialogAndClosesPastTheTapeEditor() {
        MainWindowFixture f;
        f.Start();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(f.form->TapeBrowser()->Deck().EditTapeClick(true));
        f.form->MiExitClick();
        QVERIFY(f.form->isVisible());  // the user's close is refused
        auto* dialog = new QDialog(f.form.get());  // the window's, as its dialogs
        dialog->setModal(true);
        MainWindowFixture::WhenShown(dialog, [&] { f.form->CloseOnSignal(); });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->isVisible(), 30000);
        QCOMPARE(f.form->Closing(), 1);
        QVERIFY(f.prompts.Questions().isEmpty());
        f.Stop();
    }
};

QTEST_MAIN(QuitSignalsTest)
#include "QuitSignalsTest.moc"
