// Snapshot dialogs and the main window's snapshot commands.
#include <QtTest>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

#include "common/Config.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "shell/FormMain.h"
#include "shell/SnapDialogs.h"
#include "shell/settings/FormSettings.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

// Tests the snapshot save and open dialogs directly, and the main window's snapshot commands
// through MainWindowFixture. The direct tests run the real dialogs and answer them from a timer
// once they show. The command tests install a fake exec through AnswerSnapDialogs, so every
// intercepted file dialog picks the given file. Park sets a known CPU state before a save or open,
// and reading A afterwards tells whether a snapshot replaced it. cleanup stops the fixture after
// every test, so each test calls Start first.
class SnapshotDialogsTest : public QObject {
    Q_OBJECT

    MainWindowFixture w;
    // References to the fixture's own pointers, so they see any reset the fixture makes.
    std::unique_ptr<TestProgramDir>& prog = w.prog;
    std::unique_ptr<TFormMain>& form = w.form;

    void Start() { w.Start(); }
    QStringList Errors() const { return w.Errors(); }
    // The snapshot dialogs (run through the fake) choose file; packed, when
    // given, gets the pack box of the save dialog as it was offered.
    void AnswerSnapDialogs(const std::string& file, int* packed = nullptr) {
        // Rejects any dialog that is not a file dialog; file and packed are captured by value
        // because the handler outlives this call.
        w.prompts.onExec = [file, packed](QDialog& d) {
            auto* dialog = qobject_cast<QFileDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            // The box is read before the file is chosen, so packed gets the state the dialog
            // offered; nothing is written when either the box or packed is missing.
            if (auto* box = dialog->findChild<QCheckBox*>("CheckSnapPack"); box && packed) *packed = box->isChecked();
            dialog->selectFile(QString::fromStdString(file));
            return int(QDialog::Accepted);
        };
    }
    // Pauses so the memory writes and register changes cannot race the running machine, puts four
    // bytes at 0x4000 to 0x4003 with PC at 0x4000 and A set to a, then resumes.
    void Park(uint8_t a) {
        form->SetPause(1, 1);
        ChipMemory* m = OwnerParts(FormOwner(*form)).memory.get();
        const uint8_t loop[] = {0xF3, 0xC3, 0x01, 0x40};
        for (int i = 0; i < 4; ++i) m->WriteByte(0x4000 + i, loop[i]);
        OwnerParts(FormOwner(*form)).cpu->PC = 0x4000;
        OwnerParts(FormOwner(*form)).cpu->A = a;
        form->SetPause(0, 1);
    }
    // Execute blocks in a modal loop, so a 5 ms timer parented to the dialog polls until it is
    // visible. Only the first visible tick acts: it stops the timer, runs before, enters the path
    // and accepts. If there is no fileNameEdit child, only the directory is set.
    static void AcceptWhenShown(QFileDialog* d, const QString& path, std::function<void()> before) {
        auto* timer = new QTimer(d);
        QObject::connect(timer, &QTimer::timeout, d, [d, timer, path, before] {
            if (!d->isVisible()) return;
            timer->stop();
            before();
            d->setDirectory(QFileInfo(path).absolutePath());
            if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) edit->setText(QFileInfo(path).fileName());
            static_cast<QDialog*>(d)->accept();
        });
        timer->start(5);
    }

private slots:
    // Runs after each test slot.
    void cleanup() { w.Stop(); }

    void saveDialogShowsTwoBoxesAndReturnsThem() {
        QTemporaryDir dir;
        TSnapSaveDialog d(nullptr, false);
        d.firstCaption = "Pack";
        d.secondCaption = "Monitor";
        d.firstCheckState = 1;
        d.secondCheckState = 0;
        AcceptWhenShown(&d, dir.path() + "/x.psn", [&d] {
            auto* first = d.findChild<QCheckBox*>("CheckSnapPack");
            auto* second = d.findChild<QCheckBox*>("CheckSnapMonitor");
            QVERIFY(first && second);
            QCOMPARE(first->text(), QString("Pack"));
            QVERIFY(first->isChecked());
            QVERIFY(!second->isChecked());
            first->setChecked(false);
            second->setChecked(true);
        });
        // Accepting must write the boxes back: offered 1 and 0, toggled, they read 0 and 1.
        QVERIFY(d.Execute());
        QCOMPARE(d.firstCheckState, uint8_t(0));
        QCOMPARE(d.secondCheckState, uint8_t(1));
        QCOMPARE(QFileInfo(d.SelectedPath()).fileName(), QString("x.psn"));
    }

    void openDialogShowsOneBox() {
        QTemporaryDir dir;
        QFile f(dir.path() + "/y.psn");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        TSnapOpenDialog d(nullptr, true);
        d.checkCaption = "Stay";
        AcceptWhenShown(&d, dir.path() + "/y.psn", [&d] {
            auto* box = d.findChild<QCheckBox*>("CheckSnapOpen");
            QVERIFY(box);
            QCOMPARE(box->text(), QString("Stay"));
            box->setChecked(true);
        });
        QVERIFY(d.Execute());
        QCOMPARE(d.checkState, uint8_t(1));
    }

    void savedSnapshotLoadsBackThroughTheCommands() {
        Start();
        Park(0x42);
        const std::string file = prog->Path("game.psn").toStdString();
        // -1 stays if no pack box was found, so comparing it to 1 shows the box existed and was
        // offered checked.
        int packedDefault = -1;
        AnswerSnapDialogs(file, &packedDefault);
        form->ActionNamed("TBtnSaveSnap")->trigger();
        // With no debugger window, saving leaves the machine running (state 0).
        QCOMPARE(form->RunState(), 0);
        QCOMPARE(packedDefault, 1);
        QVERIFY(QFileInfo::exists(QString::fromStdString(file)));
        QVERIFY(Errors().isEmpty());

        // Changes A so that only a restored snapshot can bring back 0x42.
        Park(0x11);
        form->ActionNamed("MiOpenSnap")->trigger();
        QVERIFY(Errors().isEmpty());
        QCOMPARE(form->RunState(), 0);
        form->SetPause(1, 1);
        QCOMPARE(OwnerParts(FormOwner(*form)).cpu->A, uint8_t(0x42));
    }

    // After saving, the machine runs on unless the debugger's window is shown, also when
    // the debugger itself was let run.
    void saveRunsOnOnlyWithoutTheDebuggerWindow() {
        Start();
        const std::string file = prog->Path("d.psn").toStdString();
        AnswerSnapDialogs(file);
        form->ActionNamed("MiDebugger")->trigger();
        TFormDebugger* d = form->FormDebugger();
        QTRY_VERIFY(d->isVisible());
        // Lets the machine run while the debugger window stays open.
        d->SbRunClick(nullptr);  // run on, the window stays
        QTRY_COMPARE(form->RunState(), 0);
        QVERIFY(d->isVisible());
        form->ActionNamed("TBtnSaveSnap")->trigger();
        QVERIFY(QFileInfo::exists(QString::fromStdString(file)));
        // With the debugger window shown, the save leaves the machine stopped (state 1).
        QCOMPARE(form->RunState(), 1);
        d->close();
        QTRY_VERIFY(!d->isVisible());
        // Closing the window did not resume the machine, so it is run by hand before the second
        // save.
        form->ActionNamed("TBtnRunPause")->trigger();  // the user runs it again
        QCOMPARE(form->RunState(), 0);
        form->ActionNamed("TBtnSaveSnap")->trigger();
        QCOMPARE(form->RunState(), 0);
        QVERIFY(Errors().isEmpty());
    }

    void settingsFollowTheSnapshotsModel() {
        Start();
        const int model = FormOwner(*form).GetModel();
        const std::string file = prog->Path("m.psn").toStdString();
        AnswerSnapDialogs(file);
        form->ActionNamed("TBtnSaveSnap")->trigger();
        // Another model, chosen on the Model page.
        const int other = (model + 1) % 8;
        static const char* const radios[8] = {"RadioM1", "RadioM2", "RadioM2A", "RadioM3",
                                              "RadioMM", "RadioMA", "RadioMA2", "RadioMC"};
        w.prompts.AnswerDialogs<TFormSettings>([other](TFormSettings& settings) {
            settings.findChild<QRadioButton*>(radios[other])->setChecked(true);
            settings.BtnOkClick();
            return int(QDialog::Accepted);
        });
        form->ActionNamed("MiModel")->trigger();
        QCOMPARE(FormOwner(*form).GetModel(), other);
        AnswerSnapDialogs(file);
        form->ActionNamed("MiOpenSnap")->trigger();
        QVERIFY(Errors().isEmpty());
        // Opening the snapshot restores the model it was saved with.
        QCOMPARE(FormOwner(*form).GetModel(), model);
        // The dialog shows the snapshot's model when it is next opened.
        int shown = -1;
        w.prompts.AnswerDialogs<TFormSettings>([&shown](TFormSettings& settings) {
            shown = settings.SelectedModel();
            // Rejected so that reading the shown model changes nothing.
            return int(QDialog::Rejected);
        });
        form->ActionNamed("MiModel")->trigger();
        QCOMPARE(shown, model);
    }

    void badSnapshotIsReportedAndLeavesTheMachineRunningAsItWas() {
        Start();
        Park(0x33);
        // A short file that the open command is expected to fail on.
        QVERIFY(prog->Write("bad.psn", "PSN\x02"));
        AnswerSnapDialogs(prog->Path("bad.psn").toStdString());
        form->ActionNamed("MiOpenSnap")->trigger();
        // Exactly one error, titled by the command.
        QCOMPARE(Errors(), QStringList{"Open snapshot"});
        QCOMPARE(form->RunState(), 0);
        form->SetPause(1, 1);
        QCOMPARE(OwnerParts(FormOwner(*form)).cpu->A, uint8_t(0x33));
        // The machine kept running the parked bytes, so PC may be at any of the four addresses.
        QVERIFY(OwnerParts(FormOwner(*form)).cpu->PC >= 0x4000 && OwnerParts(FormOwner(*form)).cpu->PC <= 0x4003);
    }

    void failedSaveIsReportedAndNotRemembered() {
        Start();
        // The folder does not exist, so writing the snapshot fails.
        AnswerSnapDialogs(prog->Path("no/such/folder/x.psn").toStdString());
        form->ActionNamed("MiSaveSnap")->trigger();
        QCOMPARE(Errors(), QStringList{"Save snapshot"});
        // No Recent entry may name the path that failed to save.
        for (pugi::xml_node n : ConfigSection("Recent").children("RecentFile"))
            QVERIFY(!QString(n.text().get()).contains("x.psn"));
    }
};

QTEST_MAIN(SnapshotDialogsTest)
#include "SnapshotDialogsTest.moc"
