// The tape browser's height survives restarts under a window manager: the
// stored height is the window's whole frame, and a start shows the frame at
// that height again, also after the user has dragged its bottom edge.
#include <QtTest>

#include <QRegularExpression>

#include <memory>

#include "shell/FormMain.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/TestProgramDir.h"
#include "tests/qt/XdoMainWindow.h"
#include "tools/tape/window/TapeBrowser.h"

class TapeBrowserSizeTest : public QObject {
    Q_OBJECT

    TestWindowManager manager;

    static int StoredHeight(TestProgramDir& prog) {
        const QString text = QString::fromUtf8(prog.Read("Orvik.xml"));
        const QRegularExpressionMatch m = QRegularExpression("<TapeBrowser[^>]*\\sheight=\"(-?\\d+)\"").match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // Waits until the window is framed and its frame, holding the client
    // area, has stayed the same for a while; its height. A frame the manager
    // is still making can be seen a pixel high (its window starts 1 by 1), and
    // under load it stays so for longer than the stillness asked here.
    int SettledFrameHeight(QWidget* window) {
        if (!QTest::qWaitForWindowExposed(window, XWindowFocus::kCeilingMs) || !manager.Framed(window)) return -1;
        QRect last;
        int still = 0;
        (void)QTest::qWaitFor([&] {
            const QRect frame = window->frameGeometry();
            still = frame == last && frame.contains(window->geometry()) ? still + 1 : 0;
            last = frame;
            return still >= 15;
        }, XWindowFocus::kCeilingMs);
        return window->frameGeometry().height();
    }
    // Drags the frame's bottom edge down by dy pixels with the mouse.
    static bool DragBottomEdge(QWidget* window, int dy) {
        const QRect f = window->frameGeometry();
        const QPoint edge(f.left() + f.width() / 2, f.bottom() - 1);
        return XdoMainWindow::Drag(edge, edge + QPoint(0, dy), 2);
    }

private slots:
    void initTestCase() {
        if (const char* missing = XdoMainWindow::Missing()) QSKIP(missing);
        if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed (scripts/install-deps.sh installs it)");
        QVERIFY2(manager.Start(), "openbox did not start");
    }
    void cleanup() { TFormMain::SetProgramDirOverride(""); }
    void cleanupTestCase() { manager.Stop(); }

    void heightSurvivesRestarts_data() {
        QTest::addColumn<bool>("managerHeldUp");
        QTest::newRow("window manager answering") << false;
        // Its events wait for it, as on a loaded host: the drag starts where the user pressed.
        QTest::newRow("window manager held up for a second as the drag starts") << true;
    }
    void heightSurvivesRestarts() {
        QFETCH(bool, managerHeldUp);
        TestProgramDir prog;
        QVERIFY(prog.Make([](QString& t) {
            t.replace(QRegularExpression("<TapeBrowser x=\"0\" y=\"0\" height=\"\\d+\""),
                      "<TapeBrowser x=\"200\" y=\"100\" height=\"340\"");
            t.replace("mute=\"false\"", "mute=\"true\"");
        }));
        QCOMPARE(StoredHeight(prog), 340);
        TFormMain::SetProgramDirOverride(prog.Path().toStdString());
        int expected = 340;
        for (int start = 1; start <= 4; ++start) {
            FakePrompts prompts;
            auto form = std::make_unique<TFormMain>(prompts);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get(), XWindowFocus::kCeilingMs));
            form->MiTapeBrowserClick();
            TFormTapeBrowser* browser = form->TapeBrowser();
            const int shown = SettledFrameHeight(browser);
            QVERIFY2(shown == expected, qPrintable(QString("start %1: frame %2 high, stored %3 (client %4)")
                                                       .arg(start).arg(shown).arg(expected)
                                                       .arg(browser->height())));
            if (start == 2) {
                // The user makes it taller; that height is the one kept.
                QVERIFY(XdoMainWindow::Activate(browser));
                if (managerHeldUp) {
                    QVERIFY(manager.Freeze(true));
                    QTimer::singleShot(1000, this, [this] { manager.Freeze(false); });
                }
                QVERIFY(DragBottomEdge(browser, 60));
                QVERIFY(QTest::qWaitFor([&] { return browser->frameGeometry().height() > shown + 20; }, XWindowFocus::kCeilingMs));
                expected = SettledFrameHeight(browser);
            }
            QVERIFY(form->close());
            form.reset();  // the configuration is written back
            QCOMPARE(StoredHeight(prog), expected);
        }
    }
};

QTEST_MAIN(TapeBrowserSizeTest)
#include "TapeBrowserSizeTest.moc"
