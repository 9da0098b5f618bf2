// The debugger used as a user uses it (events of the X server, under a
// window manager): double clicks land on the character drawn under the
// pointer at every font size, the window a stop or a search shows takes the
// keyboard, and the value editor takes only what its field allows.
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <cmath>
#include <memory>

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "shell/FormMain.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/TestProgramDir.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/qt/XdoMainWindow.h"
#include "tools/debugger/window/DbgWindowUtils.h"
#include "tools/debugger/window/FormDbgFind.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/debugger/window/FormDisass.h"
#include "tools/debugger/window/FormPerifStat.h"
#include "ui/WindowPlacement.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

class DebuggerWindowUseTest : public QObject {
    Q_OBJECT

    XdoMainWindow x;
    std::unique_ptr<TFormMain>& form = x.form;

    static bool Xdo(const QStringList& args) { return XdoMainWindow::Xdo(args); }
    static bool Key(const QString& keys) { return XdoMainWindow::Key(keys); }
    static bool Type(const QString& text) { return XdoMainWindow::TypeText(text); }

    TFormDebugger* OpenDebugger() {
        form->ActionNamed("MiDebugger")->trigger();
        TFormDebugger* d = form->FormDebugger();
        if (!QTest::qWaitForWindowExposed(d, XWindowFocus::kCeilingMs) || !x.wm.Framed(d)) return nullptr;
        return d;
    }
    ChipMemory& Mem() { return *OwnerParts(FormOwner(*form)).memory; }
    // The CPU's PC, read between two slices (a step runs on the emulation thread).
    uint16_t Pc() {
        uint16_t pc = 0;
        FormOwner(*form).RunOnMachine([&pc](MachineAccess& m) { pc = m.cpu.PC; });
        return pc;
    }

    // A left double click of the X server at the global point.
    static bool DoubleClick(const QPoint& at) {
        // Off the place first: a move onto the place the pointer already has never ends.
        return Xdo({"mousemove", "--sync", QString::number(at.x() + 7), QString::number(at.y() + 300)}) &&
               Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
               Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
    }
    // The middle of character col of the line as the font draws it, on the screen.
    static QPoint CharacterCentre(QLabel* line, int col) {
        QFontMetricsF fm(line->font());
        const QString t = line->text();
        const double left = fm.horizontalAdvance(t.left(col));
        const double right = fm.horizontalAdvance(t.left(col + 1));
        return line->mapToGlobal(QPoint(int(std::floor((left + right) / 2)), line->height() / 2));
    }

    // Waits until the window of w has taken its new size and place (a new
    // font or text lays it out again, and the manager frames it again).
    static bool Settled(QWidget* w) {
        QRect last;
        int same = 0;
        return QTest::qWaitFor(
            [&] {
                const QRect now(w->mapToGlobal(QPoint(0, 0)), w->window()->frameGeometry().size());
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 6;
            },
            10000);
    }

    // A left click of the X server at the middle of w.
    static bool Click(QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        // A move onto the place the pointer already has never ends.
        if (QCursor::pos() != at &&
            !Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}))
            return false;
        return Xdo({"click", "1"});
    }

    // Counts the key presses that reach one window or its children, while it lives.
    struct KeyCounter : QObject {
        explicit KeyCounter(QWidget* w) : window(w) { qApp->installEventFilter(this); }
        ~KeyCounter() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window)
                ++presses;
            return false;
        }
        QWidget* window;
        int presses = 0;
    };

private slots:
    void initTestCase() {
        if (const char* why = XdoMainWindow::Missing()) QSKIP(why);
        QVERIFY(x.wm.Start());
        XWindowFocus::AllowSlowDoubleClicks();
    }

    void init() { QVERIFY(x.Show()); }

    void cleanup() { x.Close(); }

    // A double click on a character of the text column opens the text
    // editor on that character, the last one too, and a typed letter goes
    // into its own byte; on a byte of the dump the dump editor opens on that
    // byte. At each font size the characters drawn are a fraction of a pixel
    // wider or narrower than a whole pixel.
    void doubleClickLandsOnTheCharacterUnderThePointer() {
        QFETCH(int, pixels);
        TFormDebugger* d = OpenDebugger();
        QVERIFY(d);
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPixelSize(pixels);
        d->setFont(f);
        for (int i = 0; i < 32; ++i) Mem().WriteByte(uint16_t(0x5000 + i), uint8_t(0x41 + i));
        d->SetSource(TFormDebugger::SrcMem);
        d->RegsDblClick(6);
        QVERIFY(d->ValueEditor()->isVisible());
        d->ValueEditor()->setText("#5000");
        QVERIFY(d->ValueEnter());
        QTRY_VERIFY_WITH_TIMEOUT(!d->ValueEditor()->isVisible(), XWindowFocus::kCeilingMs);
        QCOMPARE(d->MemAddress(), uint16_t(0x5000));
        QVERIFY(XdoMainWindow::Activate(d));

        struct Case {
            int type;      // list type
            int line;      // list line 0..9
            int col;       // character of the line clicked
            int editor;    // 0 dump editor, 1 text editor
            int place;     // byte or character selected
        };
        // Dump: " #5000  #41 #42 ... #48  ABCDEFGH"; Ascii: " #5000   " and 32 characters.
        const Case cases[] = {
            {TFormDebugger::TypeDump, 0, 41, 1, 0}, {TFormDebugger::TypeDump, 0, 44, 1, 3},
            {TFormDebugger::TypeDump, 0, 47, 1, 6}, {TFormDebugger::TypeDump, 0, 48, 1, 7},
            {TFormDebugger::TypeDump, 0, 37, 0, 7}, {TFormDebugger::TypeDump, 0, 9, 0, 0},
            {TFormDebugger::TypeAscii, 0, 9, 1, 0},  {TFormDebugger::TypeAscii, 0, 39, 1, 30},
            {TFormDebugger::TypeAscii, 0, 40, 1, 31},
        };
        for (const Case& c : cases) {
            d->SetType(c.type);
            d->FormShow();
            QLabel* line = d->Line(c.line);
            QVERIFY(Settled(line));
            QVERIFY(line->text().size() > c.col);
            QVERIFY(DoubleClick(CharacterCentre(line, c.col)));
            QLineEdit* e = c.editor ? d->AsciiEditor() : d->DumpEditor();
            QTRY_VERIFY2_WITH_TIMEOUT(e->isVisible(), qPrintable(QString("column %1 of \"%2\"").arg(c.col).arg(line->text())), XWindowFocus::kCeilingMs);
            const int first = c.editor ? c.place : c.place * 4 + 1;
            QCOMPARE(e->selectionStart(), first);
            QVERIFY(Key("Escape"));
            QTRY_VERIFY_WITH_TIMEOUT(!e->isVisible(), XWindowFocus::kCeilingMs);
        }
        // The letter typed after a click on the last character is that byte's.
        d->SetType(TFormDebugger::TypeDump);
        d->FormShow();
        QVERIFY(Settled(d->Line(1)));
        QVERIFY(DoubleClick(CharacterCentre(d->Line(1), 48)));
        QTRY_VERIFY_WITH_TIMEOUT(d->AsciiEditor()->isVisible(), XWindowFocus::kCeilingMs);
        QVERIFY(Type("z"));
        QVERIFY(Key("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!d->AsciiEditor()->isVisible(), XWindowFocus::kCeilingMs);
        QCOMPARE(Mem().ReadByte(0x500F), uint8_t('z'));
        QCOMPARE(Mem().ReadByte(0x500E), uint8_t(0x41 + 14));
    }
    void doubleClickLandsOnTheCharacterUnderThePointer_data() {
        QTest::addColumn<int>("pixels");
        for (int px : {9, 11, 12, 13, 15, 17, 20}) QTest::newRow(qPrintable(QString("%1 px").arg(px))) << px;
    }

    // F5 runs the machine and hides the debugger; the breakpoint's stop
    // opens it again with the keyboard, so that F7 steps at once.
    void theWindowAStopOpensTakesTheKeyboard() {
        TFormDebugger* d = OpenDebugger();
        QVERIFY(d);
        MachineOwner& o = FormOwner(*form);
        const uint8_t loop[] = {0xF3, 0x00, 0x00, 0xC3, 0x01, 0x40};  // DI; NOP; NOP; JMP 4001h
        for (int i = 0; i < 6; ++i) Mem().WriteByte(uint16_t(0x4000 + i), loop[i]);
        OwnerParts(o).cpu->PC = 0x4000;
        d->Run().SetBp(1, 0x4002, true);
        d->EnterStopped();
        QVERIFY(XdoMainWindow::Activate(d));
        QVERIFY(Key("F5"));
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), XWindowFocus::kCeilingMs);
        QTRY_VERIFY_WITH_TIMEOUT(d->isVisible(), XWindowFocus::kCeilingMs);
        QVERIFY(o.StoppedInDebugger());
        QCOMPARE(Pc(), uint16_t(0x4002));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(d), XWindowFocus::kCeilingMs);
        QVERIFY(Key("F7"));
        QTRY_COMPARE_WITH_TIMEOUT(Pc(), uint16_t(0x4003), XWindowFocus::kCeilingMs);
    }

    // The search window's Find button hides it and shows the hit; the
    // debugger takes the keyboard back, so that F3 finds the next one at once.
    void findGivesTheKeyboardBackToTheDebugger() {
        TFormDebugger* d = OpenDebugger();
        QVERIFY(d);
        const uint8_t pattern[] = {0xA5, 0x5A, 0xC3, 0x3C};
        bool written = false;
        FormOwner(*form).View().PostChange(
            [&pattern](MachineAccess& m) {
                for (uint16_t at : {0x5000, 0x6000})
                    for (int i = 0; i < 4; ++i) m.memory.WriteByte(at + i, pattern[i]);
            },
            [&written] { written = true; });
        QTRY_VERIFY_WITH_TIMEOUT(written, XWindowFocus::kCeilingMs);
        if (d->Decimal()) d->SbHexDecClick();
        d->SetSource(TFormDebugger::SrcMem);
        d->EnterStopped();
        QCOMPARE(d->ListBase(), uint16_t(0));
        d->SbFindClick();
        TFormDbgFind* f = d->FormDbgFind();
        QVERIFY(QTest::qWaitForWindowExposed(f, XWindowFocus::kCeilingMs));
        QVERIFY(XdoMainWindow::FocusIn(f, f->values));
        f->values->setSelection(1, 1);
        QVERIFY(Type("a55ac33c"));
        QTRY_COMPARE_WITH_TIMEOUT(f->GetPattern().pattern[3], uint8_t(0x3C), XWindowFocus::kCeilingMs);
        QVERIFY(f->btnFind->isEnabled());
        QVERIFY(XdoMainWindow::Click(f->btnFind));
        QTRY_COMPARE_WITH_TIMEOUT(d->MemAddress(), uint16_t(0x5000), XWindowFocus::kCeilingMs);
        // The search window goes once the debugger has the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(!f->isVisible(), XWindowFocus::kCeilingMs);
        QVERIFY(XdoMainWindow::WaitActive(d));
        QVERIFY(Key("F3"));
        QTRY_COMPARE_WITH_TIMEOUT(d->MemAddress(), uint16_t(0x6000), XWindowFocus::kCeilingMs);
    }

    // The search made with the mouse as a user makes it (the search window
    // opened with the debugger's button, byte 1's box ticked, Find clicked)
    // leaves the keyboard with the debugger every time: the X server sends
    // it the next key, F3 finds the next hit, and the machine gets nothing.
    void findByMouseLeavesTheKeyboardWithTheDebugger() {
        constexpr int kTries = 20;
        constexpr uint16_t kFirstHit = 0x4003, kStep = 5;  // the zero bytes of 4000h..40FFh
        TFormDebugger* d = OpenDebugger();
        QVERIFY(d);
        bool written = false;
        FormOwner(*form).View().PostChange(
            [](MachineAccess& m) {
                for (int i = 0; i < 0x100; ++i) m.memory.WriteByte(uint16_t(0x4000 + i), 0xFF);
                for (int k = 0; k < 2 * kTries; ++k) m.memory.WriteByte(uint16_t(kFirstHit + k * kStep), 0x00);
            },
            [&written] { written = true; });
        QTRY_VERIFY_WITH_TIMEOUT(written, XWindowFocus::kCeilingMs);
        if (d->Decimal()) d->SbHexDecClick();
        d->SetSource(TFormDebugger::SrcMem);
        d->RegsDblClick(6);
        d->ValueEditor()->setText("#4000");
        QVERIFY(d->ValueEnter());
        QTRY_VERIFY_WITH_TIMEOUT(!d->ValueEditor()->isVisible(), XWindowFocus::kCeilingMs);
        d->EnterStopped();
        QCOMPARE(d->ListBase(), uint16_t(0x4000));

        // Every key press that reaches the main window, which hands it to the machine.
        KeyCounter machineKeys(form.get());
        QToolButton* sbFind = d->findChild<QToolButton*>("SbFind");
        QVERIFY(sbFind);
        TFormDbgFind* f = d->FormDbgFind();
        QVERIFY(XdoMainWindow::Activate(d));
        QStringList failed;
        for (int t = 0; t < kTries; ++t) {
            const auto hit = [&](int k) { return uint16_t(kFirstHit + (2 * t + k) * kStep); };
            QVERIFY(Click(sbFind));
            QTRY_VERIFY_WITH_TIMEOUT(f->isVisible(), XWindowFocus::kCeilingMs);
            QVERIFY(QTest::qWaitForWindowExposed(f, XWindowFocus::kCeilingMs));
            QVERIFY(x.wm.Framed(f));
            QVERIFY(Settled(f));
            // Ticked, then Find clicked at once, as a quick hand does.
            QVERIFY(Click(f->checkVal[0]));
            QVERIFY(Click(f->btnFind));
            QTRY_COMPARE_WITH_TIMEOUT(d->MemAddress(), hit(0), XWindowFocus::kCeilingMs);
            QTRY_VERIFY_WITH_TIMEOUT(!f->isVisible(), XWindowFocus::kCeilingMs);
            if (!XdoMainWindow::WaitActive(d)) {
                const WId holder = XWindowFocus::InputFocus();
                failed << QString("try %1: the keyboard with %2")
                              .arg(t + 1)
                              .arg(holder == form->winId() ? QString("the main window")
                                   : holder == f->winId()  ? QString("the search window")
                                                           : QString("window %1").arg(holder));
                QVERIFY(XdoMainWindow::Activate(d));  // taken back, as the user would
            }
            QVERIFY(Key("F3"));
            QTRY_COMPARE_WITH_TIMEOUT(d->MemAddress(), hit(1), XWindowFocus::kCeilingMs);
            QCOMPARE(machineKeys.presses, 0);
            // The next try searches from here with the box clear again.
            f->checkVal[0]->setChecked(false);
            f->CheckValClick(0);
        }
        QVERIFY2(failed.isEmpty(), qPrintable(QString("%1 of %2 tries:\n").arg(failed.size()).arg(kTries) +
                                              failed.join('\n')));
    }

    // The peripheral-status, search and disassembly windows open on their
    // first showing next to the debugger, above it when there is room there
    // (else below), their whole frame outside the debugger's.
    void sideWindowsOpenBesideTheDebugger() {
        QFETCH(QString, button);
        QFETCH(bool, low);
        TFormDebugger* d = OpenDebugger();
        QVERIFY(d);
        const QRect area = d->screen()->availableGeometry();
        PlaceWindowFrame(d, QPoint(60, low ? area.bottom() : area.top()));
        QVERIFY(Settled(d));
        QWidget* side = button == "SbFind" ? static_cast<QWidget*>(d->FormDbgFind())
                        : button == "SbDisass" ? static_cast<QWidget*>(d->FormDisass())
                                               : static_cast<QWidget*>(d->FormPerifStat());
        QVERIFY(!side->isVisible());
        QToolButton* b = d->findChild<QToolButton*>(button);
        QVERIFY(b);
        const QPoint at = b->mapToGlobal(b->rect().center());
        QVERIFY(Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}));
        QVERIFY(Xdo({"click", "1"}));
        QTRY_VERIFY_WITH_TIMEOUT(side->isVisible(), XWindowFocus::kCeilingMs);
        QVERIFY(x.wm.Framed(side));
        QVERIFY(Settled(side));
        const QRect me = d->frameGeometry(), other = side->frameGeometry();
        const QString where = QString("debugger %1,%2 %3x%4, %5 %6,%7 %8x%9")
                                  .arg(me.x()).arg(me.y()).arg(me.width()).arg(me.height())
                                  .arg(side->objectName()).arg(other.x()).arg(other.y()).arg(other.width())
                                  .arg(other.height());
        QVERIFY2(!me.intersects(other), qPrintable(where));
        QVERIFY2(area.contains(other), qPrintable(where));
        QCOMPARE(other.left(), me.left());
        if (low)
            QVERIFY2(other.bottom() + 1 == me.top(), qPrintable(where));
        else
            QVERIFY2(other.top() == me.bottom() + 1, qPrintable(where));
    }
    void sideWindowsOpenBesideTheDebugger_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("low");
        for (const char* b : {"SbPerifStat", "SbFind", "SbDisass"}) {
            QTest::newRow(qPrintable(QString("%1 above").arg(b))) << QString(b) << true;
            QTest::newRow(qPrintable(QString("%1 below").arg(b))) << QString(b) << false;
        }
    }

    // The value editor takes digits (and in hexadecimal the letters A..F);
    // "#", a blank, other letters, Backspace and Delete are refused with a
    // beep and leave the field as it was.
    void valueEditorTakesOnlyWhatItsFieldAllows() {
        QFETCH(bool, decimal);
        TFormDebugger* d = OpenDebugger();
        QVERIFY(d);
        if (d->Decimal() != decimal) d->SbHexDecClick();
        OwnerParts(FormOwner(*form)).cpu->SetBC(0x0123);  // 00291 in decimal
        d->EnterStopped();
        d->RegsDblClick(1);  // BC
        QLineEdit* e = d->ValueEditor();
        QVERIFY(e->isVisible());
        QVERIFY(XdoMainWindow::FocusIn(d, e));
        const QString before = e->text();
        const int start = e->selectionStart();
        for (const QString& refused : {QString("#"), QString(" "), QString("g"), QString("-")}) {
            const int beeps = dbgwin::BeepCount();
            QVERIFY(Type(refused));
            QTRY_COMPARE_WITH_TIMEOUT(dbgwin::BeepCount(), beeps + 1, XWindowFocus::kCeilingMs);
            QCOMPARE(e->text(), before);
            QCOMPARE(e->selectionStart(), start);
        }
        RefusesErasing(e);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(before, decimal ? QString("00291") : QString("#0123"));
        QVERIFY(Type("1"));
        QTRY_COMPARE_WITH_TIMEOUT(e->text(), decimal ? QString("10291") : QString("#1123"), XWindowFocus::kCeilingMs);
        QVERIFY(Type(decimal ? "3" : "c"));
        QTRY_COMPARE_WITH_TIMEOUT(e->text(), decimal ? QString("13291") : QString("#1C23"), XWindowFocus::kCeilingMs);
        QVERIFY(Key("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!e->isVisible(), XWindowFocus::kCeilingMs);
        QCOMPARE(OwnerParts(FormOwner(*form)).cpu->GetBC(), uint16_t(decimal ? 13291 : 0x1C23));
    }
    void valueEditorTakesOnlyWhatItsFieldAllows_data() {
        QTest::addColumn<bool>("decimal");
        QTest::newRow("hexadecimal") << false;
        QTest::newRow("decimal") << true;
    }

    // The dump editor likewise: a digit is changed by typing over it.
    void dumpEditorRefusesErasing() {
        QFETCH(bool, decimal);
        TFormDebugger* d = OpenDebugger();
        QVERIFY(d);
        if (d->Decimal() != decimal) d->SbHexDecClick();
        d->EnterStopped();
        d->OpenDumpEditor(0x5000, 2, d->Line(0));
        QLineEdit* e = d->DumpEditor();
        QVERIFY(e->isVisible());
        QVERIFY(XdoMainWindow::FocusIn(d, e));
        RefusesErasing(e);
        if (QTest::currentTestFailed()) return;
        QVERIFY(Key("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!e->isVisible(), XWindowFocus::kCeilingMs);
    }
    void dumpEditorRefusesErasing_data() { valueEditorTakesOnlyWhatItsFieldAllows_data(); }

private:
    // Backspace and Delete beep and leave the field and its selection as
    // they were, also with the caret after the selected digit; the digit is
    // selected again after.
    void RefusesErasing(QLineEdit* e) {
        const QString before = e->text();
        const int selected = e->selectionStart();
        QVERIFY(selected >= 0);
        for (bool moved : {false, true}) {
            if (moved) {
                QVERIFY(Key("Right"));
                QTRY_VERIFY_WITH_TIMEOUT(!e->hasSelectedText(), XWindowFocus::kCeilingMs);
                QCOMPARE(e->cursorPosition(), selected + 1);
            }
            const int start = e->selectionStart(), caret = e->cursorPosition();
            for (const char* key : {"BackSpace", "Delete"}) {
                const int beeps = dbgwin::BeepCount();
                QVERIFY(Key(key));
                QTRY_COMPARE_WITH_TIMEOUT(dbgwin::BeepCount(), beeps + 1, XWindowFocus::kCeilingMs);
                QCOMPARE(e->text(), before);
                QCOMPARE(e->selectionStart(), start);
                QCOMPARE(e->cursorPosition(), caret);
            }
        }
        e->setSelection(selected, 1);
    }
};

QTEST_MAIN(DebuggerWindowUseTest)
#include "DebuggerWindowUseTest.moc"
