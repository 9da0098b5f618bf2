// The tape browser's keys typed as a user types them (key events of the X
// server, under a window manager) while its block list has the focus: Space
// makes the selected block current; digits, letters, keypad and function
// keys hand the focus to the main window instead of going to the list, and
// are typed into the machine, the first of them too.
#include <QtTest>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "shell/FormMain.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/TestProgramDir.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/qt/XdoMainWindow.h"
#include "tests/tools/tape/TapeFixtures.h"
#include "tools/tape/window/TapeBrowser.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"
#include "platform/KeyState.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The keyboard scanner of the owner tests (code at 4000h), logging each
// key-down (column with Shift in bit 7, row bits) at 6000h, count at 5FFFh.
const Bytes kScanner = {
#include "tests/owner/KeyScanner.inc"
};
constexpr uint16_t kCount = 0x5FFF;
constexpr uint16_t kLog = 0x6000;

// A PTP header block of type "?" with the data bytes 1..n and a blank name.
Bytes HeaderBlock(uint8_t number, int n) {
    Bytes data;
    for (int i = 1; i <= n; ++i) data.push_back(static_cast<uint8_t>(i));
    return tapefix::PtpHeaderBlock(tapefix::HeaderPart(number, '?', 0x3000, static_cast<uint16_t>(n - 1), ""),
                                   tapefix::Body(data));
}

}  // namespace

class TapeBrowserKeysTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    XdoMainWindow x;
    std::unique_ptr<TFormMain>& form = x.form;

    static bool Type(const QString& keys) { return XdoMainWindow::Key(keys); }
    static bool Activate(QWidget* window) { return XdoMainWindow::Activate(window); }

    // The browser active with the focus in its block list, row 2 selected.
    bool FocusTheList(TFormTapeBrowser* b) {
        if (!Activate(b)) return false;
        QTreeWidget* list = b->ListViewTape;
        list->setFocus(Qt::OtherFocusReason);
        list->clearSelection();
        list->setCurrentItem(list->topLevelItem(2));
        return QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, XWindowFocus::kCeilingMs) &&
               list->topLevelItem(2)->isSelected();
    }

private slots:
    void initTestCase() {
        if (const char* why = XdoMainWindow::Missing()) QSKIP(why);
        QVERIFY(x.wm.Start());
    }

    void init() { QVERIFY(x.Show()); }

    void cleanup() { x.Close(); }

    void spaceMakesTheSelectedBlockCurrent() {
        TFormTapeBrowser* b = OpenTape();
        QVERIFY(b);
        QCOMPARE(b->Deck().CurrentIndex(), 0);
        QVERIFY(FocusTheList(b));
        QVERIFY(Type("space"));
        QTRY_COMPARE_WITH_TIMEOUT(b->Deck().CurrentIndex(), 2, XWindowFocus::kCeilingMs);
        QVERIFY(XWindowFocus::IsActive(b));
    }

    void keysForTheMachineGoToTheMainWindow() {
        QFETCH(QString, keys);
        TFormTapeBrowser* b = OpenTape();
        QVERIFY(b);
        QVERIFY(FocusTheList(b));
        QVERIFY(Type(keys));
        // The window manager's activation of the main window, as the browser asked.
        QVERIFY(XdoMainWindow::WaitActive(form.get()));
        // The key went nowhere in the list: the selection stays.
        QVERIFY(b->ListViewTape->topLevelItem(2)->isSelected());
        QCOMPARE(b->Deck().CurrentIndex(), 0);
    }
    void keysForTheMachineGoToTheMainWindow_data() {
        QTest::addColumn<QString>("keys");
        QTest::newRow("letter") << QString("a");
        QTest::newRow("digit") << QString("7");
        QTest::newRow("keypad") << QString("KP_Multiply");
        QTest::newRow("function key") << QString("F5");
    }

    // Play clicked, then a monitor command typed at once: every key reaches
    // the machine, the one that hands the keyboard to the main window too.
    void typingAfterPlayReachesTheMachineFromTheFirstKey() {
        // The key table's column and row bit of each key: J, U, M, P, Space, 0 four times.
        PlayThenType("jump 0000", {6, 0x08, 6, 0x04, 7, 0x10, 9, 0x04, 0, 0x10, 9, 0x02, 9, 0x02, 9, 0x02, 9, 0x02});
    }

    // Mixed case typed at once after Play: the first key, handed to the main
    // window, comes with the Shift held for it as the others do, and Shift
    // is up in the machine's keys once typing is done.
    void mixedCaseAfterPlayKeepsItsShift() {
        QFETCH(QString, text);
        QFETCH(Bytes, want);
        PlayThenType(text, want);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).KeyEvents().Waiting() == 0, XWindowFocus::kCeilingMs);
        QVERIFY(!FormOwner(*form).KeyEvents().Live().IsDown(VK_SHIFT));
        bool shiftUp = false;
        FormOwner(*form).View().PostChange([](MachineAccess&) {}, [&shiftUp, this] {
            shiftUp = !OwnerParts(FormOwner(*form)).keys.IsDown(VK_SHIFT);
        });
        QTRY_VERIFY_WITH_TIMEOUT(shiftUp, XWindowFocus::kCeilingMs);
    }
    void mixedCaseAfterPlayKeepsItsShift_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Bytes>("want");
        // The scanner's log: column (Shift in bit 7) and row bit of each key.
        QTest::newRow("JUMP 001") << QString("JUMP 001")
                                  << Bytes{0x86, 0x08, 0x86, 0x04, 0x87, 0x10, 0x89, 0x04, 0, 0x10,
                                           9,    0x02, 9,    0x02, 0,    0x02};
        QTest::newRow("AbAb") << QString("AbAb") << Bytes{0x80, 0x08, 5, 0x10, 0x80, 0x08, 5, 0x10};
    }

    // While the window manager has not yet given the main window the
    // keyboard, what is typed in the browser is the machine's too: Space
    // here does not make the selected block current.
    void keysTypedBeforeTheHandOverAreTheMachines() {
        TFormTapeBrowser* b = OpenTape();
        QVERIFY(b);
        QVERIFY(RunScanner());
        QVERIFY(FocusTheList(b));
        QVERIFY(x.wm.Freeze(true));
        const bool typed = XdoMainWindow::TypeText("j ");
        QVERIFY(x.wm.Freeze(false));
        QVERIFY(typed);
        QVERIFY(XdoMainWindow::WaitActive(form.get()));
        const Bytes want = {6, 0x08, 0, 0x10};  // J, Space
        QTRY_VERIFY_WITH_TIMEOUT(Read(kCount, 1).at(0) >= 2, XWindowFocus::kCeilingMs);
        QCOMPARE(Read(kLog, int(want.size())), want);
        QCOMPARE(b->Deck().CurrentIndex(), 0);
        QVERIFY(b->ListViewTape->topLevelItem(2)->isSelected());
    }

private:
    // Play clicked in the browser, then text typed at once: the scanner logs
    // want (column and row bit of each key), nothing more, and the main
    // window has the keyboard.
    void PlayThenType(const QString& text, const Bytes& want) {
        TFormTapeBrowser* b = OpenTape();
        QVERIFY(b);
        QVERIFY(RunScanner());
        QVERIFY(XdoMainWindow::Click(b->SBtnPlay));
        QTRY_VERIFY_WITH_TIMEOUT(b->Deck().Playing(), XWindowFocus::kCeilingMs);
        QVERIFY(XdoMainWindow::WaitActive(b));
        QVERIFY(XdoMainWindow::TypeText(text));
        const int keys = int(want.size() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(Read(kCount, 1).at(0) >= keys, XWindowFocus::kCeilingMs);
        QVERIFY(XdoMainWindow::WaitActive(form.get()));
        // Some frames more: nothing else comes.
        const int32_t start = FormOwner(*form).GetSliceCount();
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).GetSliceCount() > start + 50, XWindowFocus::kCeilingMs);
        QCOMPARE(int(Read(kCount, 1).at(0)), keys);
        QCOMPARE(Read(kLog, int(want.size())), want);
    }
    // Memory read between two slices.
    Bytes Read(uint16_t from, int count) {
        Bytes out;
        bool done = false;
        FormOwner(*form).View().PostChange(
            [&out, from, count](MachineAccess& m) {
                for (int i = 0; i < count; ++i) out.push_back(m.memory.ReadByte(uint16_t(from + i)));
            },
            [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, XWindowFocus::kCeilingMs) ? out : Bytes();
    }
    // The scanner at 4000h runs.
    bool RunScanner() {
        bool loaded = false;
        FormOwner(*form).View().PostChange(
            [](MachineAccess& m) {
                for (size_t i = 0; i < kScanner.size(); ++i) m.memory.WriteByte(uint16_t(0x4000 + i), kScanner[i]);
                m.cpu.PC = 0x4000;
                m.cpu.Halt = 0;
            },
            [&loaded] { loaded = true; });
        if (!QTest::qWaitFor([&loaded] { return loaded; }, XWindowFocus::kCeilingMs)) return false;
        form->SetPause(0, 1);
        const int32_t start = FormOwner(*form).GetSliceCount();
        return QTest::qWaitFor([&] { return FormOwner(*form).GetSliceCount() > start + 20; }, XWindowFocus::kCeilingMs) &&
               Read(kCount, 1) == Bytes{0};
    }

    TFormTapeBrowser* OpenTape() {
        Bytes t;
        for (uint8_t n = 1; n <= 3; ++n) {
            tapefix::Append(t, HeaderBlock(n, 4 + n));
        }
        const QString path = dir.path() + "/keys.ptp";
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return nullptr;
        f.write(reinterpret_cast<const char*>(t.data()), static_cast<qint64>(t.size()));
        f.close();
        if (!form->OpenTapeFile(path)) return nullptr;
        TFormTapeBrowser* b = form->TapeBrowser();
        if (!b || !QTest::qWaitForWindowExposed(b, XWindowFocus::kCeilingMs) || b->ListViewTape->topLevelItemCount() != 3) return nullptr;
        return b;
    }
};

QTEST_MAIN(TapeBrowserKeysTest)
#include "TapeBrowserKeysTest.moc"
