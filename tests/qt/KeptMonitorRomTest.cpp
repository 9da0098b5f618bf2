// A monitor ROM whose file has gone, met as a user meets it, under a real X
// server with a window manager and real pointer and key events (xdotool):
// the first-start panel names the file and why it is not used, and its
// Settings button opens the Model page, where the kept path shows itself
// beside its warning sign, its middle left out when it is long, and whole
// in its hint.
#include <QtTest>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "common/Lang.h"
#include "shell/FirstStartPanel.h"
#include "shell/settings/FormSettings.h"
#include "shell/settings/pages/PageWidgets.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/XdoMainWindow.h"

class KeptMonitorRomTest : public QObject {
    Q_OBJECT

    XdoMainWindow x;

private slots:
    void initTestCase() {
        if (const char* missing = XdoMainWindow::Missing()) QSKIP(missing);
        if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed");
        QVERIFY2(x.wm.Start(), "openbox did not start");
    }
    void cleanupTestCase() { x.wm.Stop(); }
    void cleanup() { x.Close(); }

    void theGoneFileIsNamedOnThePanelAndShownOnTheModelPage() {
        // Kept from a disk that is not there now, in folders with long names.
        const QString folder = "/media/usb-disk-not-mounted/emulators/PMD 85 collection of the club/monitor ROMs";
        const QString rom = folder + "/pmd 85-2a monitor (version 2).rom";
        x.Make(
            [&](QString& t) {
                t.replace("mute=\"false\"", "mute=\"true\"");
                t.replace("current=\"Model-C2717\"", "current=\"Model-2A\"");
                const int at = t.indexOf("<Model-2A ");
                t.replace(t.indexOf("<RomFile/>", at), 10, "<RomFile>" + rom + "</RomFile>");
            },
            true);
        x.prompts.real = &DefaultPrompts();  // the real settings dialog
        x.Open();
        if (QTest::currentTestFailed()) return;
        QVERIFY(QTest::qWaitForWindowExposed(x.form.get(), XWindowFocus::kCeilingMs));
        QVERIFY(x.wm.Framed(x.form.get()));

        // The panel: the model, then the file and why.
        auto* panel = x.form->findChild<FirstStartPanel*>("FirstStartPanel");
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        auto* file = panel->findChild<QLabel*>("LabelFirstStartFile");
        QVERIFY(file);
        QVERIFY(file->isVisible());
        QCOMPARE(file->text(), "The file " + rom + " is not used. There is no file of that name.");

        // Its Settings button: the Model page, the path in its box.
        QString shown, hint, why;
        int boxWidth = 0, rowWidth = 0;
        MainWindowFixture::WhenShown(x.form->FormSettings(), [&] {
            TFormSettings* d = x.form->FormSettings();
            (void)QTest::qWaitForWindowExposed(d, XWindowFocus::kCeilingMs);
            auto* edit = d->findChild<setpage::PathLineEdit*>("EditMon");
            boxWidth = edit->width();
            rowWidth = d->findChild<QGroupBox*>("GbMonFile")->contentsRect().width();
            shown = edit->ShownText();
            hint = edit->toolTip();
            why = d->findChild<QLabel*>("LblMonName")->text();
            (void)XdoMainWindow::Activate(d);
            XdoMainWindow::Key("Escape");
        });
        QVERIFY(XdoMainWindow::Activate(x.form.get()));
        QVERIFY(XdoMainWindow::Click(panel->findChild<QPushButton*>("BtnFirstStartSettings")));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && !x.form->FormSettings()->isVisible(), 15000);

        // The box keeps the row (beside its two buttons), not just its sign.
        QVERIFY2(boxWidth * 2 > rowWidth, qPrintable(QString("%1 of %2").arg(boxWidth).arg(rowWidth)));
        // The start of the path and its file name, an ellipsis between them.
        QVERIFY2(shown.startsWith("/media/") && shown.endsWith("(version 2).rom") && shown.contains(QChar(0x2026)) &&
                     shown.size() < rom.size(),
                 qPrintable(shown));
        QVERIFY2(hint.contains(rom) && hint.contains("There is no file of that name."), qPrintable(hint));
        QVERIFY2(why.contains("There is no file of that name."), qPrintable(why));
    }
};

QTEST_MAIN(KeptMonitorRomTest)
#include "KeptMonitorRomTest.moc"
