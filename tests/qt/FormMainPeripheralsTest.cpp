// The main window's peripherals: the printer output command and paper, the
// joystick dialog it keeps, and the host mouse over the screen.
#include <QtTest>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

#include "machine/input/Mouse.h"
#include "machine/pio/IifGPIO.h"
#include "machine/printer/Bt100.h"
#include "shell/FormMain.h"
#include "shell/ScreenView.h"
#include "shell/peripherals/FormJoy.h"
#include "shell/peripherals/FormPrint.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

// Tests the main window's peripherals. Each test slot first calls Start, which has the fixture
// rewrite the configuration XML so the window opens with the poly8 mouse and the bt100 printer,
// and then pauses the window. cleanup stops the window after every slot, so no slot inherits
// another's machine. The printer test goes from the menu item to the paper dialog, writes to the
// GPIO ports and checks the paper. The mouse test sends synthetic events to the screen view and
// reads the emulated mouse. The joystick test checks the dialog the window keeps.
class FormMainPeripheralsTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    void Start() {
        MainWindowFixture::Start(false, [](QString& xml) {
            // The patterns match any lowercase or digit type value, so the slot gets these devices
            // whatever the default configuration names.
            xml.replace(QRegularExpression("<Mouse type=\"[a-z0-9]*\""), "<Mouse type=\"poly8\"");
            xml.replace(QRegularExpression("<Printer type=\"[a-z0-9]*\""), "<Printer type=\"bt100\"");
        });
        // form is checked first, so a start that left no window does not crash here.
        if (form) form->SetPause(1, 1);
    }

private slots:
    void cleanup() { Stop(); }

    void printerOutputShowsThePaperWithTheDots() {
        Start();
        MachineOwner& owner = FormOwner(*form);
        QVERIFY(OwnerParts(owner).bt100.get());
        QAction* item = form->findChild<QAction*>("MiPrinterOutput");
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
        // In the tools menu, right before the clipboard text.
        QMenu* tools = form->findChild<QMenu*>("MiTools");
        QVERIFY(tools);
        const QList<QAction*> actions = tools->actions();
        const int at = int(actions.indexOf(item));
        // indexOf gives -1 for an absent item, and at + 2 < size keeps both neighbour lookups
        // below in range.
        QVERIFY(at >= 0 && at + 2 < actions.size());
        QVERIFY(actions[at + 1]->isSeparator());
        QCOMPARE(actions[at + 2]->objectName(), QString("MiInsertText"));

        TFormPrint* paper = form->FormPrint();
        QVERIFY(paper);
        QVERIFY(!paper->isVisible());
        item->trigger();
        QVERIFY(paper->isVisible());

        IifGPIO& gpio = *OwnerParts(owner).gpio;
        gpio.WritePort(0x4F, 0x88, 0);
        gpio.WritePort(0x4C, 0xFE, 0);
        // The print timer is called by hand so the dots from the port writes reach the paper
        // without waiting on a real timer.
        paper->TimerPrintTimer();
        QVERIFY(paper->Paper().Dot(171, 50));
        paper->BtnClearClick();
        QVERIFY(!paper->Paper().Dot(171, 50));
        // Clearing empties the printer's dot queue as well as the paper.
        QVERIFY(OwnerParts(owner).bt100->GetDotQueue()->Empty());
    }

    void mouseOverTheScreenReachesTheEmulatedMouse() {
        Start();
        auto* mouse = dynamic_cast<MousePoly08*>(OwnerParts(FormOwner(*form)).mouse.get());
        QVERIFY(mouse);
        ScreenView* screen = form->findChild<ScreenView*>("ScreenView");
        QVERIFY(screen);
        QTest::mouseMove(screen, QPoint(20, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), screen->mapToGlobal(QPointF(20, 20)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The move is sent synchronously, so the cursor and mouse state can be checked at once.
        QApplication::sendEvent(screen, &move);
        QCOMPARE(screen->cursor().shape(), Qt::BlankCursor);  // hidden over the picture
        QVERIFY(!mouse->Pending());
        // The press lands 10 pixels right of the last move, and it is the press that leaves the
        // emulated mouse with something pending.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 20), QPointF(30, 20), screen->mapToGlobal(QPointF(30, 20)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen, &press);
        QVERIFY(mouse->Pending());
        QCOMPARE(mouse->Status() & 0x04, 0);  // left pressed
        QEvent leave(QEvent::Leave);
        // Leaving the view restores a visible cursor.
        QApplication::sendEvent(screen, &leave);
        QVERIFY(screen->cursor().shape() != Qt::BlankCursor);
    }

    void joystickDialogIsKept() {
        Start();
        TFormJoy* joy = form->FormJoy();
        QVERIFY(joy);
        QCOMPARE(joy->objectName(), QString("FormJoy"));
        QCOMPARE(joy->DescribeConnection(0), QString("..."));
    }
};

// QTEST_MAIN makes the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(FormMainPeripheralsTest)
#include "FormMainPeripheralsTest.moc"
