// A still picture costs the window nothing: while the machine runs a program
// that no longer draws, no frame reaches the screen view and nothing in the
// window is painted (the controls tick finds nothing changed and stops its
// timer until the machine shows something new; only the CPU-usage label may
// show a new figure); once the program draws again, frames come.
#include <QtTest>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QPaintEvent>
#include <QWidget>

#include <memory>
#include <mutex>

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/owner/MachineOwner.h"
#include "machine/pio/SystemPIO.h"
#include "shell/FormMain.h"
#include "shell/ScreenView.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/StandInMonitor.h"
#include "tests/qt/TestProgramDir.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

// Counts the paint events of every widget but those of the CPU-usage label's
// place (the label and, behind it, its ancestors).
class PaintCounter : public QObject {
public:
    QWidget* label = nullptr;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || watched == label) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (label && widget && widget->isAncestorOf(label)) {
            const QRect place(label->mapTo(widget, QPoint(0, 0)), label->size());
            if (place.contains(static_cast<QPaintEvent*>(event)->rect())) return false;
        }
        ++paints;
        return false;
    }
};

// Counts the timer events of the window thread's objects: each is a wake-up.
class TimerCounter : public QObject {
public:
    int timers = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) ++timers;
        return false;
    }
};

class StillPictureTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TFormMain::SetProgramDirOverride(""); }

    void aStillPicturePostsNoFrameAndPaintsNothing_data() {
        QTest::addColumn<bool>("pmd32");
        QTest::addRow("no disk unit") << false;
        QTest::addRow("PMD-32 connected") << true;  // its dark activity icon needs no tick
    }

    void aStillPicturePostsNoFrameAndPaintsNothing() {
        QFETCH(bool, pmd32);
        TestProgramDir prog;
        const QString rom = prog.Path("monitor.rom");
        QVERIFY(prog.Make([&](QString& t) {
            if (pmd32) t.replace("<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\"");
            t.replace("current=\"Model-C2717\"", "current=\"Model-2A\"");
            t.replace("color-profile=\"multicolor\"", "color-profile=\"standard\"");
            t.replace("mute=\"false\"", "mute=\"true\"");
            UseMonitorRom(t, "Model-2A", rom);
        }));
        uint16_t halt = 0;
        QVERIFY(prog.Write("monitor.rom", StandInMonitor(false, halt)));
        TFormMain::SetProgramDirOverride(prog.Path().toStdString());
        FakePrompts prompts;
        auto form = std::make_unique<TFormMain>(prompts);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        MachineOwner& owner = FormOwner(*form);
        ScreenView* view = form->Screen();
        const auto pc = [&owner] {
            uint16_t at = 0;
            owner.RunAsCommand([&] { at = OwnerParts(owner).cpu->PC; });  // slices write it
            return at;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pc() == halt, 10000);
        // The drawn picture has reached the view: a frame taken after the halt.
        const int before = view->FramesTaken();
        QTRY_VERIFY_WITH_TIMEOUT(view->FramesTaken() > before || view->PaintedFrames() > 0, 5000);
        const int32_t slicesAtHalt = owner.GetSliceCount();
        QTRY_VERIFY_WITH_TIMEOUT(owner.GetSliceCount() - slicesAtHalt >= 2 * SliceRunner::kVideoInterruptSlices, 10000);

        // Still: a second of emulated time, many screen ticks, no frame.
        const int taken = view->FramesTaken();
        const int painted = view->PaintedFrames();
        const int32_t slices = owner.GetSliceCount();
        PaintCounter counter;
        counter.label = form->findChild<QWidget*>("LabelCpuUsage");
        QVERIFY(counter.label);
        qApp->installEventFilter(&counter);
        QTRY_VERIFY_WITH_TIMEOUT(owner.GetSliceCount() - slices >= 500, 20000);
        qApp->removeEventFilter(&counter);
        QCOMPARE(view->FramesTaken(), taken);
        QCOMPARE(view->PaintedFrames(), painted);
        QCOMPARE(counter.paints, 0);

        // Nothing to poll or show: the controls tick stopped its timer; a LED
        // the machine lights wakes it, and it shows the LED.
        auto* controls = form->findChild<QTimer*>("TimerRefreshControls");
        QVERIFY(controls);
        QTRY_VERIFY_WITH_TIMEOUT(!controls->isActive(), 5000);
        QVERIFY(form->ControlsTickOn());
        // And no other timer of the window thread runs meanwhile (a placed
        // window that is still hidden, say): a second without wake-ups.
        TimerCounter timerEvents;
        const int32_t quiet = owner.GetSliceCount();
        qApp->installEventFilter(&timerEvents);
        QTRY_VERIFY_WITH_TIMEOUT(owner.GetSliceCount() - quiet >= 500, 20000);
        qApp->removeEventFilter(&timerEvents);
        QVERIFY2(timerEvents.timers < 10, qPrintable(QString("%1 timer events").arg(timerEvents.timers)));
        auto* led = form->findChild<QLabel*>("ImageLedRed");  // follows port C bit 3 alone
        QVERIFY(led);
        const int shown = form->ImageIndex(led);  // 2 lit, 0 dark
        QVERIFY(shown == 0 || shown == 2);
        owner.Post([&owner] { OwnerParts(owner).systemPio->leds.fetch_xor(2); });
        QTRY_COMPARE_WITH_TIMEOUT(form->ImageIndex(led), 2 - shown, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!controls->isActive(), 5000);

        // A byte of video RAM changed by a command at a slice boundary: frames again.
        owner.Post([&owner] { OwnerParts(owner).memory->GetVideoRam()[100 * 64 + 20] ^= 0x3F; });
        QTRY_VERIFY_WITH_TIMEOUT(view->FramesTaken() > taken, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->PaintedFrames() > painted, 10000);
        form.reset();
    }
};

QTEST_MAIN(StillPictureTest)
#include "StillPictureTest.moc"
