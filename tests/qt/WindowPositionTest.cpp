// The window's position survives restarts in a real X server, with no window
// manager and with one: ten starts and closes leave the stored position, and
// the frame on the screen, where they were.
#include <QtTest>

#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolTip>

#include <memory>

#include "common/Lang.h"
#include "machine/screen/ScreenDAD85.h"
#include "shell/FormMain.h"
#include "shell/ScreenView.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/TestProgramDir.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/qt/XdoMainWindow.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

class WindowPositionTest : public QObject {
    Q_OBJECT

    TestWindowManager manager;

    static QPoint StoredPosition(TestProgramDir& prog) {
        const QString text = QString::fromUtf8(prog.Read("Orvik.xml"));
        const QRegularExpression screen("<Screen x=\"(-?\\d+)\" y=\"(-?\\d+)\"");
        const QRegularExpressionMatch m = screen.match(text);
        return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-9999, -9999);
    }

    // Under openbox: a main window started at place with size (muted, without
    // the full-screen note), shown, framed and placed.
    bool StartPlaced(TestProgramDir& prog, FakePrompts& prompts, const QString& place, const QString& size,
                     std::unique_ptr<TFormMain>& form) {
        if (!manager.Start()) return false;
        bool shipped = false;
        const bool made = prog.Make([&](QString& t) {
            shipped = t.contains("<Screen x=\"0\" y=\"0\" size=\"triple\"");
            t.replace("<Screen x=\"0\" y=\"0\" size=\"triple\"", "<Screen " + place + " size=\"" + size + "\"");
            t.replace("mute=\"false\"", "mute=\"true\"");
            t.replace("show-info-on-enter-full-screen=\"true\"", "show-info-on-enter-full-screen=\"false\"");
        });
        if (!made || !shipped) return false;
        TFormMain::SetProgramDirOverride(prog.Path().toStdString());
        form = std::make_unique<TFormMain>(prompts);
        form->show();
        return QTest::qWaitForWindowExposed(form.get(), XWindowFocus::kCeilingMs) && manager.Framed(form.get()) &&
               QTest::qWaitFor([&] { return !form->FramePlacing(); }, XWindowFocus::kCeilingMs);
    }

private slots:
    void initTestCase() {
        if (!TestWindowManager::OnX11()) QSKIP("window positions are tested in an X server (xvfb-run); this is another platform");
    }
    void cleanup() { TFormMain::SetProgramDirOverride(""); }
    void cleanupTestCase() { manager.Stop(); }

    void tenRestartsKeepThePosition_data() {
        QTest::addColumn<bool>("withManager");
        QTest::addColumn<QString>("size");
        QTest::newRow("no window manager") << false << "triple";
        QTest::newRow("window manager, 300 %") << true << "triple";
        QTest::newRow("window manager, 100 %") << true << "normal";
    }

    void tenRestartsKeepThePosition() {
        QFETCH(bool, withManager);
        QFETCH(QString, size);
        if (withManager) {
            if (TestWindowManager::Program().isEmpty())
                QSKIP("openbox is not installed (scripts/install-deps.sh installs it): no window-manager case");
            QVERIFY2(manager.Start(), "openbox did not start");
        } else {
            manager.Stop();
        }
        // A place where the whole frame of the Consul's wide 300 % window (1155 wide with
        // the manager's border) fits 1280 pixels: a frame that would stick out is put back.
        const QPoint where(120, 70);
        TestProgramDir prog;
        QVERIFY(prog.Make([&](QString& t) {
            t.replace("<Screen x=\"0\" y=\"0\"", QString("<Screen x=\"%1\" y=\"%2\"").arg(where.x()).arg(where.y()));
            t.replace("size=\"triple\"", "size=\"" + size + "\"");
            t.replace("mute=\"false\"", "mute=\"true\"");
        }));
        QCOMPARE(StoredPosition(prog), where);
        TFormMain::SetProgramDirOverride(prog.Path().toStdString());
        for (int start = 1; start <= 10; ++start) {
            auto form = std::make_unique<TFormMain>();
            QCOMPARE(ApplicationTag, 0);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get(), XWindowFocus::kCeilingMs));
            QVERIFY(manager.Framed(form.get()));
            // The frame is there; with a manager the client area lies inside it.
            auto placed = [&] {
                return form->frameGeometry().topLeft() == where && (!withManager || form->geometry().topLeft() != where);
            };
            (void)QTest::qWaitFor([&] { return !form->FramePlacing() && placed(); }, XWindowFocus::kCeilingMs);
            QVERIFY2(!form->FramePlacing() && placed(), qPrintable(QString("start %1: frame at %2,%3, client at %4,%5")
                                              .arg(start)
                                              .arg(form->frameGeometry().x())
                                              .arg(form->frameGeometry().y())
                                              .arg(form->geometry().x())
                                              .arg(form->geometry().y())));
            QVERIFY(form->close());
            form.reset();  // the configuration is written back
            QCOMPARE(StoredPosition(prog), where);
        }
    }

    // The stored size (the shipped 300 % on a first start) is kept when the whole frame
    // fits the available screen, else the largest that fits is taken; the window can be
    // neither resized nor maximised. Run on a 1280x1024 and on a 1024x768 screen.
    // A slow manager maps and frames the window only after the program has
    // long been through its start (a loaded machine).
    void startSizeFitsTheScreen_data() {
        QTest::addColumn<bool>("withManager");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("slowManager");
        QTest::newRow("no window manager, shipped place") << false << "x=\"0\" y=\"0\"" << false;
        QTest::newRow("window manager, shipped place") << true << "x=\"0\" y=\"0\"" << false;
        QTest::newRow("window manager, far right and down") << true << "x=\"700\" y=\"500\"" << false;
        QTest::newRow("slow window manager, far right and down") << true << "x=\"700\" y=\"500\"" << true;
    }
    void startSizeFitsTheScreen() {
        QFETCH(bool, withManager);
        QFETCH(QString, place);
        QFETCH(bool, slowManager);
        if (withManager) {
            if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed");
            QVERIFY2(manager.Start(), "openbox did not start");
        } else {
            manager.Stop();
        }
        TestProgramDir prog;
        QVERIFY(prog.Make([&](QString& t) {
            QVERIFY(t.contains("<Screen x=\"0\" y=\"0\" size=\"triple\""));
            t.replace("<Screen x=\"0\" y=\"0\"", "<Screen " + place);
            t.replace("mute=\"false\"", "mute=\"true\"");
        }));
        TFormMain::SetProgramDirOverride(prog.Path().toStdString());
        auto form = std::make_unique<TFormMain>();
        QCOMPARE(ApplicationTag, 0);
        if (slowManager) QVERIFY(manager.Freeze(true));
        form->show();
        if (slowManager) {
            // The manager answers seconds later, the program's start long done.
            QVERIFY(!form->FirstShowPending());
            QTest::qWait(6000);
            QVERIFY(manager.Freeze(false));
        }
        QVERIFY(QTest::qWaitForWindowExposed(form.get(), XWindowFocus::kCeilingMs));
        QVERIFY(manager.Framed(form.get()));
        const QRect desk = form->screen()->availableGeometry();
        // Placed: the frame stays where it is.
        (void)QTest::qWaitFor([&] { return !form->FramePlacing() && desk.contains(form->frameGeometry()); },
                              XWindowFocus::kCeilingMs);
        QVERIFY(!form->FramePlacing());
        const QRect frame = form->frameGeometry();
        QVERIFY2(desk.contains(frame), qPrintable(QString("frame %1,%2 %3x%4 on %5x%6")
                                                      .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                      .arg(frame.height()).arg(desk.width()).arg(desk.height())));
        int size = -1;
        for (int i = 0; i < 3; ++i)
            if (form->ActionNamed(QString("MiSize%1").arg((i + 1) * 100).toLatin1().constData())->isChecked()) size = i;
        QVERIFY(size >= 0);
        // The picture is 288 x 256 pixels per step of scale: a size below 300 % is taken
        // only when the next one's frame would not fit.
        QCOMPARE(form->Screen()->height(), 256 * (size + 1));
        if (size < 2)
            QVERIFY2(frame.width() + 288 > desk.width() || frame.height() + 256 > desk.height(),
                     qPrintable(QString("%1 % chosen, but %2 % fits").arg((size + 1) * 100).arg((size + 2) * 100)));
        if (desk.height() >= 1000) QCOMPARE(size, 2);  // 300 % fits a 1280x1024 screen
        if (desk.height() <= 768) QCOMPARE(size, 1);   // 200 % on 1024x768
        // A fixed size: neither resized nor maximised.
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(form->close());
        form.reset();
        // The size that was used is stored.
        const QString text = QString::fromUtf8(prog.Read("Orvik.xml"));
        static const char* const names[] = {"normal", "double", "triple"};
        QVERIFY(text.contains(QString("size=\"%1\"").arg(names[size])));
    }

    // The window sizes chosen as the user does, from the menu with the pointer or
    // by their keys in full screen: a size whose window cannot fit the screen is
    // offered disabled with a hint and taking it changes nothing; one that fits
    // moves the window so that its whole frame stays on the screen.
    void sizeChoicesKeepTheWindowWhole_data() {
        QTest::addColumn<QString>("size");    // stored at start
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("choose");  // the item
        QTest::addColumn<bool>("inFullScreen");
        QTest::newRow("300 % on a screen too small") << "double" << "x=\"0\" y=\"0\"" << "MiSize300" << false;
        QTest::newRow("200 % far right and down") << "normal" << "x=\"700\" y=\"500\"" << "MiSize200" << false;
        QTest::newRow("200 % from full screen, far right and down")
            << "normal" << "x=\"700\" y=\"500\"" << "MiSize200" << true;
    }
    void sizeChoicesKeepTheWindowWhole() {
        QFETCH(QString, size);
        QFETCH(QString, place);
        QFETCH(QString, choose);
        QFETCH(bool, inFullScreen);
        if (const char* missing = XdoMainWindow::Missing()) QSKIP(missing);
        if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed");
        TestProgramDir prog;
        FakePrompts prompts;
        std::unique_ptr<TFormMain> form;
        QVERIFY2(StartPlaced(prog, prompts, place, size, form), "no main window placed under openbox");
        const QRect desk = form->screen()->availableGeometry();
        // The picture at 300 % with the toolbar and the status panel alone, without
        // menus or frame, is 768 + 51 pixels high.
        const bool tooSmall = choose == "MiSize300";
        if (tooSmall && desk.height() >= 768 + 51) QSKIP("300 % may fit this screen (run on 1024x768)");
        const int before = form->WindowSize();
        const int wanted = choose == "MiSize100" ? 0 : choose == "MiSize200" ? 1 : 2;
        QAction* item = form->ActionNamed(qPrintable(choose));
        QVERIFY(XdoMainWindow::Activate(form.get()));
        if (inFullScreen) {
            QVERIFY(XdoMainWindow::Key("alt+Return"));
            QTRY_COMPARE_WITH_TIMEOUT(OwnerParts(FormOwner(*form)).screen->GetSizeMode(), 3, XWindowFocus::kCeilingMs);
            QTRY_COMPARE_WITH_TIMEOUT(form->geometry(), form->screen()->geometry(), XWindowFocus::kCeilingMs);
            QVERIFY(XdoMainWindow::WaitActive(form.get()));
            QVERIFY(XdoMainWindow::Key(QString("alt+%1").arg(wanted + 1)));
        } else {
            // View, Window size, the item: with the pointer.
            auto pointAt = [](QWidget* w, const QRect& r, bool click) {
                const QPoint at = w->mapToGlobal(r.center());
                QStringList args{"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())};
                if (click) args << "click" << "1";
                return XdoMainWindow::Xdo(args);
            };
            auto* view = form->findChild<QMenu*>("MiView");
            auto* sizes = form->findChild<QMenu*>("MiSize");
            QVERIFY(view && sizes);
            QVERIFY(pointAt(form->menuBar(), form->menuBar()->actionGeometry(view->menuAction()), true));
            QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), XWindowFocus::kCeilingMs);
            QVERIFY(pointAt(view, view->actionGeometry(sizes->menuAction()), true));
            QTRY_VERIFY_WITH_TIMEOUT(sizes->isVisible(), XWindowFocus::kCeilingMs);
            QVERIFY(pointAt(sizes, sizes->actionGeometry(item), false));
            if (tooSmall) {
                QVERIFY(!item->isEnabled());
                // Resting on it shows why.
                const QString hint = QString::fromStdString(LangText("FormMain", "text.SizeDoesNotFit.Hint"));
                QVERIFY(!hint.isEmpty());
                QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() && QToolTip::text() == hint, XWindowFocus::kCeilingMs);
            }
            QVERIFY(pointAt(sizes, sizes->actionGeometry(item), true));
            if (tooSmall) {
                QVERIFY(XdoMainWindow::Key("Escape") && XdoMainWindow::Key("Escape"));
                QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), XWindowFocus::kCeilingMs);
            }
        }
        const int expected = tooSmall ? before : wanted;
        QTRY_COMPARE_WITH_TIMEOUT(OwnerParts(FormOwner(*form)).screen->GetSizeMode(), expected, XWindowFocus::kCeilingMs);
        QCOMPARE(form->WindowSize(), expected);
        QVERIFY(form->ActionNamed(expected == 0 ? "MiSize100" : expected == 1 ? "MiSize200" : "MiSize300")->isChecked());
        // Placed, the whole frame on the screen.
        auto whole = [&] {
            return !form->FramePlacing() && form->frameGeometry() != form->geometry() &&
                   form->Screen()->height() == 256 * (expected + 1) && desk.contains(form->frameGeometry());
        };
        (void)QTest::qWaitFor(whole, XWindowFocus::kCeilingMs);
        const QRect frame = form->frameGeometry();
        QVERIFY2(whole(), qPrintable(QString("frame %1,%2 %3x%4 on %5x%6")
                                         .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                         .arg(frame.height()).arg(desk.width()).arg(desk.height())));
        form.reset();
    }

    // A window the user has moved keeps its place when another size is
    // chosen, and comes back to it after full screen.
    void aChosenSizeKeepsWhereTheUserMovedTheWindow_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("200 %") << "alt+2" << false;
        QTest::newRow("full screen and back") << "alt+Return" << true;
    }
    void aChosenSizeKeepsWhereTheUserMovedTheWindow() {
        QFETCH(QString, keys);
        QFETCH(bool, fullScreen);
        if (const char* missing = XdoMainWindow::Missing()) QSKIP(missing);
        if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed");
        TestProgramDir prog;
        FakePrompts prompts;
        std::unique_ptr<TFormMain> form;
        QVERIFY2(StartPlaced(prog, prompts, "x=\"40\" y=\"40\"", "normal", form), "no main window placed under openbox");
        const QPoint from = form->frameGeometry().topLeft();
        QCOMPARE(from, QPoint(40, 40));

        // Dragged by its title bar with the pointer.
        const QPoint grab(form->frameGeometry().center().x(), (from.y() + form->geometry().top()) / 2);
        const QPoint delta(200, 40);
        QVERIFY(XdoMainWindow::Drag(grab, grab + delta));
        QTRY_VERIFY_WITH_TIMEOUT((form->frameGeometry().topLeft() - from).manhattanLength() > 100,
                                 XWindowFocus::kCeilingMs);
        QTest::qWait(200);  // the manager's last move
        const QPoint moved = form->frameGeometry().topLeft();

        QVERIFY(XdoMainWindow::Activate(form.get()));
        QVERIFY(XdoMainWindow::Key(keys));
        int expected = 1;
        if (fullScreen) {
            QTRY_COMPARE_WITH_TIMEOUT(OwnerParts(FormOwner(*form)).screen->GetSizeMode(), 3, XWindowFocus::kCeilingMs);
            QTRY_COMPARE_WITH_TIMEOUT(form->geometry(), form->screen()->geometry(), XWindowFocus::kCeilingMs);
            QVERIFY(XdoMainWindow::WaitActive(form.get()));
            QVERIFY(XdoMainWindow::Key(keys));
            expected = 0;
        }
        QTRY_COMPARE_WITH_TIMEOUT(OwnerParts(FormOwner(*form)).screen->GetSizeMode(), expected, XWindowFocus::kCeilingMs);
        auto placed = [&] {
            return !form->FramePlacing() && form->frameGeometry() != form->geometry() &&
                   form->Screen()->height() == 256 * (expected + 1) && form->frameGeometry().topLeft() == moved;
        };
        (void)QTest::qWaitFor(placed, XWindowFocus::kCeilingMs);
        const QRect frame = form->frameGeometry();
        QVERIFY2(placed(), qPrintable(QString("frame at %1,%2, moved to %3,%4 from %5,%6")
                                          .arg(frame.x()).arg(frame.y()).arg(moved.x()).arg(moved.y())
                                          .arg(from.x()).arg(from.y())));
        form.reset();
    }
};

QTEST_MAIN(WindowPositionTest)
#include "WindowPositionTest.moc"
