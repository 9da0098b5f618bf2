// The poke dialog and the memory load and save window, reached from the
// main window's menu on the paused machine.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <fstream>
#include <memory>
#include <set>

#include "common/IniFile.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "shell/FormMain.h"
#include "tests/qt/MainWindowFixture.h"
#include "tools/memrw/window/FormMemReadWrite.h"
#include "tools/poke/window/FormPoke.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

// Each private slot is one test case that QtTest runs in declaration order; every case calls Start
// first, and cleanup stops the fixture afterwards, so no window or program folder is carried from
// one case to the next.
class FormPokeMemoryTest : public QObject {
    Q_OBJECT

    MainWindowFixture w;
    // These references alias members of the fixture, so the tests can write prog and form; they
    // bind to w's members, which is why w is declared before them.
    std::unique_ptr<TestProgramDir>& prog = w.prog;
    std::unique_ptr<TFormMain>& form = w.form;

    // Opens the main window and parks the CPU in a tight loop. The memory bytes and PC are changed
    // only while the machine is paused, then it is resumed. The tests read RunState() as 1 while
    // paused and 0 while running.
    void Start() {
        w.Start();
        // Park the CPU in a loop in RAM, then let it run.
        form->SetPause(1, 1);
        ChipMemory* m = OwnerParts(FormOwner(*form)).memory.get();
        // DI at 4000h turns interrupts off, and JMP 4001h jumps to itself, so the CPU spins on
        // 4001h to 4003h. Nothing else in memory changes, so the bytes the tests write at 5000h,
        // 6000h and 7000h stay as written.
        const uint8_t loop[] = {0xF3, 0xC3, 0x01, 0x40};  // DI; JMP 4001h
        for (int i = 0; i < 4; ++i) m->WriteByte(0x4000 + i, loop[i]);
        // PC is set only after all four bytes are in place, so the first fetch after resuming
        // already finds the loop.
        OwnerParts(FormOwner(*form)).cpu->PC = 0x4000;
        form->SetPause(0, 1);
    }
    // Looks a control up by object name. When it is missing, the warning puts the name in the test
    // log, and the null result goes back to the caller unchanged.
    template <class T>
    static T* Child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(name);
        if (!c) qWarning("missing %s", name);
        return c;
    }
    // Registers body to run inside the dialog once it is shown. It must be set up before the menu
    // action that opens the dialog, because that action returns only after the body has closed the
    // dialog.
    static void WhenShown(QDialog* dialog, std::function<void()> body) { MainWindowFixture::WhenShown(dialog, body); }

private slots:
    // QtTest calls cleanup after every test slot, so each case starts from a freshly made window
    // and folder.
    void cleanup() { w.Stop(); }

    // Two pokes are listed but only the first is ticked. Only the ticked one is applied, and the
    // machine runs again when the dialog closes.
    void pokeChangesExactlyTheTickedBytesAndRunsOn() {
        Start();
        ChipMemory* m = OwnerParts(FormOwner(*form)).memory.get();
        // Known starting bytes show afterwards which entries were applied: 5001h must still hold
        // 22h, because its entry stays unticked.
        m->WriteByte(0x5000, 0x11);
        m->WriteByte(0x5001, 0x22);
        TFormPoke* poke = form->FormPoke();
        WhenShown(poke, [this, poke] {
            QVERIFY(form->RunState() == 1);  // paused while the dialog is open
            auto* address = Child<QLineEdit>(poke, "MeAddress");
            auto* value = Child<QLineEdit>(poke, "MeValue");
            // A leading # marks hex in this dialog, as the list text "#5000,#AB" checked below
            // shows.
            address->setText("#5000");
            value->setText("#AB");
            Child<QPushButton>(poke, "BtnAdd")->click();
            address->setText("#5001");
            value->setText("#CD");
            Child<QPushButton>(poke, "BtnAdd")->click();
            auto* list = Child<QListWidget>(poke, "ClbPokeList");
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->item(0)->text(), QString("#5000,#AB"));
            // OK stays disabled until at least one entry is ticked, so an empty selection can
            // never be applied.
            QVERIFY(!Child<QPushButton>(poke, "BtnOK")->isEnabled());
            list->item(0)->setCheckState(Qt::Checked);
            QVERIFY(Child<QPushButton>(poke, "BtnOK")->isEnabled());
            Child<QPushButton>(poke, "BtnOK")->click();
        });
        // Triggering the menu item opens the dialog modally; the body registered above does the
        // clicking, and only then does the trigger return.
        form->ActionNamed("MiPoke")->trigger();
        QCOMPARE(form->RunState(), 0);
        // The machine is paused again before memory is read, so the values are taken while no
        // instructions are running.
        form->SetPause(1, 1);
        QCOMPARE(m->ReadByte(0x5000), 0xAB);
        QCOMPARE(m->ReadByte(0x5001), 0x22);
    }

    // In decimal mode 65536 is one past the highest 16-bit address, 65535, so Add refuses it. It
    // warns with the title "Poke", adds nothing and keeps the dialog open; Cancel then resumes the
    // machine.
    void badValuesAreReportedAndKeepTheDialogOpen() {
        Start();
        TFormPoke* poke = form->FormPoke();
        WhenShown(poke, [poke] {
            Child<QCheckBox>(poke, "CheckHex")->click();  // decimal
            Child<QLineEdit>(poke, "MeAddress")->setText("65536");
            Child<QPushButton>(poke, "BtnAdd")->click();
            QCOMPARE(Child<QListWidget>(poke, "ClbPokeList")->count(), 0);
            QVERIFY(poke->isVisible());
            Child<QPushButton>(poke, "BtnCancel")->click();
        });
        form->ActionNamed("MiPoke")->trigger();
        QCOMPARE(w.prompts.Warnings(), QStringList{"Poke"});
        QCOMPARE(form->RunState(), 0);
    }

    // Sixteen bytes A0h..AFh are saved from 6000h to a file, then loaded back at 7000h, both times
    // through the same memory window.
    void memorySavedAndLoadedBackThroughTheMenu() {
        Start();
        ChipMemory* m = OwnerParts(FormOwner(*form)).memory.get();
        // The pattern is written while the machine is paused, and the machine runs again before
        // the menu item is used.
        form->SetPause(1, 1);
        for (int i = 0; i < 16; ++i) m->WriteByte(0x6000 + i, static_cast<uint8_t>(0xA0 + i));
        form->SetPause(0, 1);
        const std::string file = prog->Path("dump.bin").toStdString();
        TFormMemReadWrite* mem = form->FormMemReadWrite();
        // The fake prompts return this path to the file dialog that SbSelectFile opens.
        w.prompts.paths = {file};
        WhenShown(mem, [mem] {
            QCOMPARE(mem->windowTitle(), QString("Save memory to file"));
            Child<QToolButton>(mem, "SbSelectFile")->click();
            // setChecked emits toggled but not clicked, so the window's CheckHexClick handler is
            // called by hand to switch the fields to hex.
            Child<QCheckBox>(mem, "CheckHex")->setChecked(true);
            mem->CheckHexClick(true);
            Child<QLineEdit>(mem, "MeStart")->setText("#6000");
            // #0010 is 16 bytes, so 6000h..600Fh are saved and the file must be 16 bytes long.
            Child<QLineEdit>(mem, "MeLength")->setText("#0010");
            Child<QPushButton>(mem, "BtnOK")->click();
        });
        form->ActionNamed("MiSaveMemToFile")->trigger();
        QCOMPARE(form->RunState(), 0);
        const QByteArray saved = prog->Read("dump.bin");
        QCOMPARE(saved.size(), 16);
        // The last saved byte comes from 600Fh: A0h + 15 = AFh.
        QCOMPARE(static_cast<uint8_t>(saved[15]), uint8_t(0xAF));

        // Load it 1000h higher (loading keeps a file of its own: chosen here).
        w.prompts.paths = {file};
        // In the load direction the window shows its own title and hides CbReadFrom. The length
        // comes from the file, so only the start address is set.
        WhenShown(mem, [mem] {
            QCOMPARE(mem->windowTitle(), QString("Load file into memory"));
            Child<QToolButton>(mem, "SbSelectFile")->click();
            QVERIFY(!Child<QComboBox>(mem, "CbReadFrom")->isVisible());
            Child<QLineEdit>(mem, "MeStart")->setText("#7000");
            Child<QPushButton>(mem, "BtnOK")->click();
        });
        form->ActionNamed("MiLoadFileToMem")->trigger();
        form->SetPause(1, 1);
        // Each byte 0xA0 + i must appear at 7000h + i. For example, 700Fh holds AFh.
        for (int i = 0; i < 16; ++i) QCOMPARE(m->ReadByte(0x7000 + i), 0xA0 + i);
    }

    // The first save picks a new file through the file dialog, and no question is asked. Once that
    // file holds data, a second save to the remembered name asks first with No as the default, and
    // answering No leaves the file untouched.
    void savingOverTheRememberedFileAsksFirst() {
        Start();
        TFormMemReadWrite* mem = form->FormMemReadWrite();
        // A first save chooses the file (its dialog asked already).
        w.prompts.paths = {prog->Path("keep.bin").toStdString()};
        WhenShown(mem, [mem] {
            Child<QToolButton>(mem, "SbSelectFile")->click();
            Child<QPushButton>(mem, "BtnOK")->click();
        });
        form->ActionNamed("MiSaveMemToFile")->trigger();
        QCOMPARE(w.prompts.Questions().size(), 0);
        // The remembered file now holds known content, so an unwanted overwrite would show in the
        // final comparison.
        QVERIFY(prog->Write("keep.bin", "precious"));
        // The next save over the remembered file asks, No being the default.
        w.prompts.answers = {Prompts::Answer::No};
        WhenShown(mem, [this, mem] {
            QCOMPARE(Child<QLineEdit>(mem, "EditFile")->text(), QString("keep.bin"));
            Child<QPushButton>(mem, "BtnOK")->click();
            // After No the window may still be open; Cancel closes it so that the menu trigger
            // returns.
            if (mem->isVisible()) Child<QPushButton>(mem, "BtnCancel")->click();
        });
        form->ActionNamed("MiSaveMemToFile")->trigger();
        QCOMPARE(w.prompts.Questions().size(), 1);
        // boxes records every message box shown, and defaultNo says No was its default button.
        QVERIFY(w.prompts.boxes.back().defaultNo);
        QCOMPARE(prog->Read("keep.bin"), QByteArray("precious"));
    }

    // A file just loaded (or preset to load) is not where a save starts:
    // each direction keeps its own last file, in the configuration too.
    void loadAndSaveKeepTheirOwnFiles() {
        // The save file (out.bin) and the load file (game.bin) are set one after the other.
        // Neither may replace the other in the window or in the stored configuration.
        Start();
        QVERIFY(prog->Write("game.bin", "program"));
        TFormMemReadWrite* mem = form->FormMemReadWrite();
        w.prompts.paths = {prog->Path("out.bin").toStdString()};
        WhenShown(mem, [mem] {
            Child<QToolButton>(mem, "SbSelectFile")->click();
            Child<QPushButton>(mem, "BtnOK")->click();
        });
        form->ActionNamed("MiSaveMemToFile")->trigger();
        // PresetFile sets only the load direction's file, as the next two windows check.
        mem->PresetFile(prog->Path("game.bin").toStdString());
        WhenShown(mem, [mem] {
            QCOMPARE(Child<QLineEdit>(mem, "EditFile")->text(), QString("game.bin"));
            Child<QPushButton>(mem, "BtnOK")->click();
        });
        form->ActionNamed("MiLoadFileToMem")->trigger();
        // The save window still shows out.bin and not the game.bin just loaded; Cancel writes
        // nothing, so game.bin keeps its content.
        WhenShown(mem, [mem] {
            QCOMPARE(Child<QLineEdit>(mem, "EditFile")->text(), QString("out.bin"));
            Child<QPushButton>(mem, "BtnCancel")->click();
        });
        form->ActionNamed("MiSaveMemToFile")->trigger();
        QCOMPARE(prog->Read("game.bin"), QByteArray("program"));
        // Both stay for the next start.
        form.reset();
        // The configuration file is read only after form.reset(), since destroying the main window
        // is what wrote it.
        const QByteArray config = prog->Read("Orvik.xml");
        const qsizetype at = config.indexOf("<MemReadWrite");
        // Cuts the MemReadWrite element from its opening tag to its closing tag, so both file
        // names are looked for only inside it. The load file is matched by ">game.bin" because its
        // element name is not fixed here.
        const QByteArray element = config.mid(at, config.indexOf("</MemReadWrite>", at) - at);
        QVERIFY2(element.contains(">game.bin") && element.contains("<SaveFile>out.bin</SaveFile>"), element.constData());
    }

    // With no file chosen yet, OK asks for one first and does nothing when that is cancelled.
    void okWithoutAFileAsksForOne() {
        Start();
        TFormMemReadWrite* mem = form->FormMemReadWrite();
        // An empty path stands for a file dialog that was cancelled.
        w.prompts.paths = {""};
        WhenShown(mem, [mem] {
            QCOMPARE(Child<QLineEdit>(mem, "EditFile")->text(), QString());
            // OK with an empty file field first opens a file dialog. That dialog is cancelled, so
            // the window stays visible and nothing is saved.
            Child<QPushButton>(mem, "BtnOK")->click();
            QVERIFY(mem->isVisible());
            Child<QPushButton>(mem, "BtnCancel")->click();
        });
        form->ActionNamed("MiSaveMemToFile")->trigger();
        // Exactly one file dialog was shown, it was a save dialog, and no message box followed.
        QCOMPARE(w.prompts.files.size(), size_t(1));
        QVERIFY(w.prompts.files[0].save);
        QVERIFY(w.prompts.boxes.empty());
    }

    // Opening a file of an unknown type presets the memory load window: its name, and a length of
    // 10 taken from the ten bytes of "0123456789".
    void unknownFileOpensTheMemoryLoadWindowPreset() {
        Start();
        QVERIFY(prog->Write("game.xyz", "0123456789"));
        TFormMemReadWrite* mem = form->FormMemReadWrite();
        WhenShown(mem, [mem] {
            QCOMPARE(Child<QLineEdit>(mem, "EditFile")->text(), QString("game.xyz"));
            QCOMPARE(mem->Values().length, 10);
            // No radix in the configuration: decimal fields.
            QCOMPARE(Child<QLineEdit>(mem, "MeLength")->displayText(), QString("00010"));
            // 20480 decimal is 5000h, so the file occupies 5000h..5009h and its last character '9'
            // lands at 5009h.
            Child<QLineEdit>(mem, "MeStart")->setText("20480");
            Child<QPushButton>(mem, "BtnOK")->click();
        });
        form->OpenInMemoryLoadWindow(prog->Path("game.xyz").toStdString());
        QCOMPARE(form->RunState(), 0);
        form->SetPause(1, 1);
        QCOMPARE(OwnerParts(FormOwner(*form)).memory->ReadByte(0x5009), uint8_t('9'));
    }

    // Through the open dialog: the machine runs again with its picture.
    void memoryFileFromTheOpenDialogKeepsTheScreenRunning() {
        // The same memory load, this time reached through the main window's open button instead of
        // a direct call.
        Start();
        QVERIFY(prog->Write("game.xyz", "0123456789"));
        TFormMemReadWrite* mem = form->FormMemReadWrite();
        WhenShown(mem, [mem] {
            Child<QLineEdit>(mem, "MeStart")->setText("20480");
            Child<QPushButton>(mem, "BtnOK")->click();
        });
        // The open button's file dialog returns the .xyz file, which leads to the memory load
        // window answered above.
        w.prompts.paths = {prog->Path("game.xyz").toStdString()};
        form->TBtnOpenClick(0);
        QCOMPARE(form->RunState(), 0);
        // After the load the machine runs and the screen timer is enabled again.
        QVERIFY(OwnerScreenTimer(FormOwner(*form)).Enabled());
        form->SetPause(1, 1);
        QCOMPARE(OwnerParts(FormOwner(*form)).memory->ReadByte(0x5009), uint8_t('9'));
    }

    // For each of the two windows, every visible named control needs a key in the window's section
    // of the English language file.
    void everyNamedControlIsTranslated() {
        Start();
        IniFile ini;
        QVERIFY(ini.Load(ORVIK_SOURCE_DIR "/resources/Lang/English.ini"));
        for (QWidget* window : {static_cast<QWidget*>(form->FormPoke()),
                                static_cast<QWidget*>(form->FormMemReadWrite())}) {
            std::set<std::string> named;
            const IniFile::Section* section = ini.FindSection(window->objectName().toStdString());
            QVERIFY(section);
            for (const IniFile::Entry& e : section->entries) {
                // Keys look like kind.Name.Property, for example "button.BtnOK.Caption". The text
                // between the first and second dots is the control name; keys with fewer than two
                // dots are skipped.
                const size_t a = e.key.find('.');
                const size_t b = e.key.find('.', a + 1);
                if (a != std::string::npos && b != std::string::npos) named.insert(e.key.substr(a + 1, b - a - 1));
            }
            // Every named control that shows a text or a hint has a key.
            QStringList missing;
            for (QWidget* w : window->findChildren<QWidget*>()) {
                const QString n = w->objectName();
                // Unnamed widgets and Qt's own internal children, whose names start with qt_, have
                // no entries in the language file.
                if (n.isEmpty() || n.startsWith("qt_")) continue;
                // A control counts as showing text if it is a label, a button or a combo box, or
                // if it has a tooltip.
                const bool hasText = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                     qobject_cast<QComboBox*>(w) || !w->toolTip().isEmpty();
                if (hasText && !named.count(n.toStdString())) missing << n;
            }
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        }
    }
};

QTEST_MAIN(FormPokeMemoryTest)
#include "FormPokeMemoryTest.moc"
