// Every window and dialog at its default size, in the English interface:
// no named label, check box, radio button or button shows a text wider (or,
// wrapped, taller) than the control, and no text the window shows is left
// in another language (a letter outside ASCII).
#include <QtTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QToolButton>

#include "common/Config.h"
#include "common/IniFile.h"
#include "common/Lang.h"
#include "shell/SnapDialogs.h"
#include "shell/help/FormAbout.h"
#include "shell/help/FormKeyMap.h"
#include "shell/peripherals/FormJoy.h"
#include "shell/peripherals/FormPrint.h"
#include "shell/recording/FormActionRecording.h"
#include "shell/romfolder/FormRomFolder.h"
#include "shell/settings/FormSettings.h"
#include "shell/settings/pages/PageRomPackages.h"
#include "tests/qt/KnownRomEntry.h"
#include "tests/qt/MainWindowFixture.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/debugger/window/FormDisass.h"
#include "tools/debugger/window/FormDbgFind.h"
#include "tools/debugger/window/FormPerifStat.h"
#include "tools/memrw/window/FormMemReadWrite.h"
#include "tools/poke/window/FormPoke.h"
#include "tools/tape/window/EditTapeHeader.h"
#include "tools/tape/window/TapeBrowser.h"

namespace {

// A letter (or combining mark) outside ASCII: text of another language.
bool ForeignLetter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7F && (c.isLetter() || c.isMark())) return true;
    return false;
}

QString Where(const QWidget* window, const QWidget* w) {
    // Names a widget as "window.child", or as "window.(unnamed QLabel)"-style with the class name
    // when the child has no object name, so each problem line points at a widget that can be
    // found.
    return window->objectName() + "." + (w->objectName().isEmpty() ? QString("(unnamed %1)").arg(w->metaObject()->className()) : w->objectName());
}

// Space a label's text needs against the room its contents rect gives.
QString LabelProblem(QLabel* l) {
    // Empty labels and picture labels have no text to fit, so both return an empty string, which
    // Problems reads as no problem.
    if (l->text().isEmpty() || !l->pixmap().isNull()) return {};
    const int m = l->margin();
    // The margin comes off all four sides of the contents rect. For example, a 100x20 contents
    // rect with margin 2 leaves 96x16.
    const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
    const QFontMetrics fm(l->font());
    int flags = static_cast<int>(l->alignment());
    if (l->wordWrap()) flags |= Qt::TextWordWrap;
    // With a buddy, QLabel draws '&' as a mnemonic underline, so "&Name" is measured without the
    // ampersand.
    if (l->buddy()) flags |= Qt::TextShowMnemonic;
    QString text = l->text();
    // Rich text is laid out in a QTextDocument with the label's font. The document's default
    // margin is set to zero, so the size compares with the bare room.
    if (Qt::mightBeRichText(text) && l->textFormat() != Qt::PlainText) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(l->font());
        doc.setHtml(text);
        // Only a wrapping label gets a fixed text width. Otherwise the document lays out
        // unwrapped, and idealWidth is the full line width.
        if (l->wordWrap()) doc.setTextWidth(room.width());
        const QSizeF need(doc.idealWidth(), doc.size().height());
        // Half a pixel of slack absorbs the fractional sizes a document reports. Height counts
        // only for wrapping labels.
        if (need.width() > room.width() + 0.5 || (l->wordWrap() && need.height() > room.height() + 0.5))
            return QString("needs %1x%2, has %3x%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
        return {};
    }
    // For plain text, boundingRect with the label's alignment and wrap flags gives the rectangle
    // the text would take inside room.
    const QRect need = fm.boundingRect(room, flags, text);
    // Height matters only when the text can run over several lines, either by wrapping or by an
    // explicit newline.
    const bool lines = l->wordWrap() || text.contains('\n');
    if (need.width() > room.width() || (lines && need.height() > room.height()))
        return QString("needs %1x%2, has %3x%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
    return {};
}

QString ButtonProblem(QAbstractButton* b) {
    if (b->text().isEmpty()) return {};
    const QFontMetrics fm(b->font());
    QString text = b->text();
    // The mnemonic flag makes "&OK" measure as "OK", the way the button paints it.
    const int textWidth = fm.size(Qt::TextShowMnemonic, text).width();
    QStyleOptionButton opt;
    // initFrom copies the button's state, font and palette. Text, icon and icon size are added, so
    // the style computes the contents rect as it would for painting.
    opt.initFrom(b);
    opt.text = text;
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    int room = 0;
    if (qobject_cast<QCheckBox*>(b)) {
        // For a check box, the style's contents sub-element is the area beside the indicator where
        // the text goes.
        room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b).width();
    } else if (qobject_cast<QRadioButton*>(b)) {
        room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).width();
    } else {
        // A push or tool button: its frame and the style's margins around the label.
        int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b) * 2;
        // Push buttons also subtract the style's button margin on top of the frame.
        if (qobject_cast<QPushButton*>(b)) frame += b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
        // An icon-only tool button with an icon shows no text, so its text needs no room.
        if (auto* t = qobject_cast<QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly && !b->icon().isNull())
            return {};
        // Example: width 80, frame 2*2=4 and margin 6 leave room 70. A 16 px icon then takes 16+4
        // more, leaving 50.
        room = b->width() - frame;
        if (!b->icon().isNull()) room -= b->iconSize().width() + 4;
    }
    // Only width is compared for buttons.
    if (textWidth > room) return QString("needs %1, has %2").arg(textWidth).arg(room);
    return {};
}

// The problems of the window as it shows now.
QStringList Problems(QWidget* window) {
    QStringList found;
    // findChildren is recursive, so widgets inside group boxes, tab pages and nested containers
    // are all visited.
    QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // isVisibleTo skips widgets that are hidden themselves or that sit under a hidden parent,
        // such as tab pages other than the current one. Only what the window shows now is checked.
        if (!w->isVisibleTo(window)) continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            // Fit is checked only for named widgets. The language check below runs on every
            // visible widget, named or not.
            if (!w->objectName().isEmpty())
                if (const QString p = LabelProblem(l); !p.isEmpty()) found << Where(window, w) + " \"" + text + "\": " + p;
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            if (!w->objectName().isEmpty())
                if (const QString p = ButtonProblem(b); !p.isEmpty()) found << Where(window, w) + " \"" + text + "\": " + p;
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            text = g->title();
        } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
            // All tab titles are joined into one string, since only whether any of them holds a
            // foreign letter matters.
            for (int i = 0; i < t->count(); ++i) text += t->tabText(i);
        }
        // Tooltips are checked for every visible widget, including kinds whose text stays empty
        // here.
        if (ForeignLetter(text) || ForeignLetter(w->toolTip()))
            found << Where(window, w) + " not in English: \"" + text + "\" / \"" + w->toolTip() + "\"";
    }
    // The window's own title is checked once, after its children.
    if (ForeignLetter(window->windowTitle())) found << window->objectName() + " title: " + window->windowTitle();
    return found;
}

}  // namespace

// Each slot gets a main window started in init and stopped in cleanup. problems gathers the slot's
// findings, and the slot fails with all of them joined, so one run reports every misfit together.
class WindowTextsFitTest : public QObject {
    Q_OBJECT

    MainWindowFixture w;
    QStringList problems;

    // Shows the window (not modally) at its default size and collects its problems.
    void Check(QWidget* window) {
        QVERIFY(window);
        // show instead of exec keeps the test running while the window is up.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A short wait after exposure lets layouts settle before anything is measured.
        QTest::qWait(20);
        problems += Problems(window);
    }
    // Runs the modal command, checks the window once it shows, then closes it.
    void CheckModal(QDialog* window, const std::function<void()>& command) {
        bool seen = false;
        // The callback runs while command's modal loop is still running. Rejecting the dialog
        // there ends that loop, so command can return. The window pointer is captured by value and
        // the flag by reference.
        MainWindowFixture::WhenShown(window, [&, window] {
            QTest::qWait(20);
            problems += Problems(window);
            seen = true;
            window->reject();
        });
        command();
        // If the dialog never showed, the callback never ran, and the check fails with the
        // window's name.
        QVERIFY2(seen, qPrintable(window->objectName()));
    }

private slots:
    void init() {
        // A run with a desktop's larger font (CTest runs the test at 11 points too).
        if (const int points = qEnvironmentVariableIntValue("ORVIK_TEST_FONT_POINTS"); points > 0) {
            QFont font = QApplication::font();
            font.setPointSize(points);
            QApplication::setFont(font);
        }
        problems.clear();
        w.Start();
        // Start can record a failure without leaving this function. currentTestFailed turns such a
        // failure into a stop here.
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    }
    void cleanup() { w.Stop(); }

    void mainWindow() {
        problems += Problems(w.form.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }
    // The first-start panel over the smallest screen picture.
    void firstStartPanel() {
        // The main window from init is stopped and started again with true; the panel is then
        // expected by name below.
        w.Stop();
        w.Start(true);
        QVERIFY(!QTest::currentTestFailed());
        // Choosing the smallest picture size gives the panel the least room it can have.
        w.form->ActionNamed("MiSize100")->trigger();
        QWidget* panel = w.form->findChild<QWidget*>("FirstStartPanel");
        QVERIFY(panel);
        // QTRY_VERIFY polls until the panel is shown, up to its default timeout.
        QTRY_VERIFY(panel->isVisible());
        QTest::qWait(20);
        problems += Problems(w.form.get());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    // The ROM folder assistant's list: a monitor, a BASIC module and an unknown file.
    void romFolderList() {
        QVERIFY(QDir().mkpath(w.prog->Path("roms")));
        // Each file is filled with one repeated byte, so the three contents differ. The table
        // describes only the first two files, leaving other.bin unknown.
        const QByteArray monitor(4096, '\x11'), module(8192, '\x22'), unknown(4096, '\x33');
        QVERIFY(w.prog->Write("roms/monitor.rom", monitor));
        QVERIFY(w.prog->Write("roms/basic2.rmm", module));
        QVERIFY(w.prog->Write("roms/other.bin", unknown));
        const std::vector<KnownRom> table = {KnownRomEntry("monitor.rom", monitor, "monitor", "Model-2A"),
                                             KnownRomEntry("basic2.rmm", module, "module", "Model-2")};
        // The dialog lives on the stack, is checked non-modally, and is destroyed when the slot
        // ends.
        TFormRomFolder dialog(w.form.get(), w.prog->Path("roms").toStdString(), table, w.form->XMLDoc());
        Check(&dialog);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    void settingsEveryPage() {
        TFormSettings* settings = w.form->FormSettings();
        QVERIFY(settings);
        // This callback answers the settings dialog that TBtnSettingsClick opens below. It shows
        // the dialog itself, walks every page, and returns Rejected as the dialog's result.
        w.prompts.AnswerDialogs<TFormSettings>([&](TFormSettings& dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog)) problems << "settings not shown";
            for (int page = 0; page < TFormSettings::kPageCount; ++page) {
                dialog.SelectPage(page);
                QTest::qWait(20);
                // Each finding is prefixed with its page index, so a widget that misfits on
                // several pages is reported once per page.
                for (const QString& p : Problems(&dialog)) problems << QString("page %1: ").arg(page) + p;
            }
            // Every page name shows whole in the tree.
            auto* tree = dialog.findChild<QTreeWidget*>("TreeItems");
            // The null check on tree sits in the loop condition, so a dialog without TreeItems
            // skips this part.
            for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
                const QModelIndex index = tree->model()->index(i, 0);
                const int need = tree->sizeHintForIndex(index).width();
                // The viewport width is the room shown before any scrolling, so a name that would
                // need sideways scrolling counts as cut off.
                const int has = tree->viewport()->width();
                if (need > has)
                    problems << QString("tree item \"%1\": needs %2, has %3").arg(tree->topLevelItem(i)->text(0)).arg(need).arg(has);
            }
            dialog.hide();
            return int(QDialog::Rejected);
        });
        w.form->TBtnSettingsClick();
        problems.removeDuplicates();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    // The ROM packages page's file list with the widest addresses, sizes and
    // "ROM x" values a package can show: every such cell and every heading
    // fits its column, and the list needs no sideways scrolling.
    void romPackageColumnsShowTheirContent() {
        QVERIFY(QDir().mkpath(w.prog->Path("roms")));
        // The package is written straight into the config section rather than through the dialog.
        pugi::xml_node package = ConfigSectionForWrite("RomPackages").append_child("RomPackage");
        package.append_attribute("name").set_value("Wide");
        auto add = [&](const QString& name, qint64 kb) {
            QFile f(w.prog->Path("roms/" + name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize extends the empty file without writing data. The huge file asks for
            // 2147483648 bytes, which the cap holds to 2147483647.
            QVERIFY(f.resize(kb * 1024 > 0x7FFFFFFF ? 0x7FFFFFFF : kb * 1024));  // sparse
            package.append_child("RomFile").text().set(("roms/" + name).toUtf8().constData());
        };
        // At 0..15 kB: "0 / -" up to "6 / 5"; at 31 kB "- / 21"; the last one
        // at 255 kB (03FC00h) and 2 GB (2097152 kB) long.
        for (int i = 0; i < 16; ++i) add(QString("k%1.rmm").arg(i), 1);
        add("fill15.rmm", 15);
        add("k31.rmm", 1);
        for (int i = 0; i < 6; ++i) add(QString("m%1.rmm").arg(i), 32);
        add("fill31.rmm", 31);
        add("huge.rmm", 2 * 1024 * 1024);
        // A QVERIFY inside add returns only from the lambda, so a failed file write is caught here
        // instead.
        if (QTest::currentTestFailed()) return;
        TFormSettings* settings = w.form->FormSettings();
        QVERIFY(settings);
        QStringList expected;
        w.prompts.AnswerDialogs<TFormSettings>([&](TFormSettings& dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog)) problems << "settings not shown";
            dialog.SelectPage(5);
            dialog.TabRomPackagesShow();  // the package added after the program start
            auto* combo = dialog.findChild<QComboBox*>("CbRomPackage");
            const int at = combo->findText("Wide");
            if (at < 0) problems << "no package Wide";
            combo->setCurrentIndex(at);
            // setCurrentIndex alone does not emit activated. Emitting it runs the handler that
            // loads the chosen package's file list.
            emit combo->activated(at);
            QTest::qWait(20);
            auto* list = dialog.findChild<QTreeWidget*>("LvRomFileList");
            const int rows = list->topLevelItemCount();
            // The rows are 16 k files, fill15, k31, 6 m files, fill31 and huge: 16+1+1+6+1+1 = 26.
            // Any other count breaks the row indexes used below, so the lambda stops.
            if (rows != 26) {
                problems << QString("%1 rows in package %2").arg(rows).arg(at);
                return int(QDialog::Rejected);
            }
            // The last row (huge.rmm) supplies the address and size values. Rows 15 to 17 supply
            // "ROM x" values, which are compared after the dialog closes.
            expected << list->topLevelItem(rows - 1)->text(1) << list->topLevelItem(rows - 1)->text(2);
            for (int row : {15, 16, 17}) expected << list->topLevelItem(row)->text(3);
            QStyleOptionViewItem opt;
            opt.initFrom(list);
            opt.font = list->font();
            // The option mirrors what the view would pass to its delegate: the list's font, its
            // icon size (or the style's small icon size when that is invalid), and a display
            // feature.
            const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
            opt.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(icon, icon);
            opt.features = QStyleOptionViewItem::HasDisplay;
            // Only columns 1 to 3 have their cells measured. Column 0 is checked only through its
            // heading below.
            for (int c = 1; c < 4; ++c)
                for (int row = 0; row < rows; ++row) {
                    const int need = list->itemDelegate()->sizeHint(opt, list->model()->index(row, c)).width();
                    if (need > list->columnWidth(c))
                        problems << QString("row %1 column %2 \"%3\": needs %4, has %5")
                                        .arg(row).arg(c).arg(list->topLevelItem(row)->text(c)).arg(need).arg(list->columnWidth(c));
                }
            for (int c = 0; c < 4; ++c)
                if (list->header()->sectionSizeHint(c) > list->columnWidth(c))
                    problems << QString("heading \"%1\": needs %2, has %3")
                                    .arg(list->headerItem()->text(c)).arg(list->header()->sectionSizeHint(c)).arg(list->columnWidth(c));
            // A nonzero maximum means the columns together are wider than the viewport.
            if (list->horizontalScrollBar()->maximum() != 0) problems << "the list scrolls sideways";
            const QString folder = QStringLiteral(ORVIK_BUILD_TESTS_DIR "/artefacts");
            QDir().mkpath(folder);
            // The file name carries the application font's point size, so runs at different sizes
            // leave separate pictures.
            dialog.grab().save(folder + QString("/rom-packages-page-%1.png").arg(QApplication::font().pointSize()));
            dialog.hide();
            return int(QDialog::Rejected);
        });
        w.form->TBtnSettingsClick();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
        // The rows hold the widest values.
        QCOMPARE(expected, QStringList({"03FC00h", "2097152", " 6 / 5", " - / 6", " - / 21"}));
    }

    void toolWindows() {
        // The menu handlers create and show the tool windows, and Check measures each one at its
        // default size.
        w.form->MiTapeBrowserClick();
        Check(w.form->TapeBrowser());
        w.form->MiDebuggerClick();
        TFormDebugger* debugger = w.form->FormDebugger();
        Check(debugger);
        // The find, peripheral and disassembly windows are reached through the debugger opened
        // just above.
        Check(debugger->FormDbgFind());
        Check(debugger->FormPerifStat());
        Check(debugger->FormDisass());
        Check(w.form->FormJoy());
        Check(w.form->FormPrint());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    void modalWindows() {
        CheckModal(w.form->FormPoke(), [&] { w.form->MiPokeClick(); });
        // Arguments 1 and 0 open the same memory dialog in two ways, and each way is checked.
        CheckModal(w.form->FormMemReadWrite(), [&] { w.form->MiLoadSaveMemClick(1); });
        CheckModal(w.form->FormMemReadWrite(), [&] { w.form->MiLoadSaveMemClick(0); });
        CheckModal(w.form->FormAbout(), [&] { w.form->MiAboutClick(); });
        // The tape header editor is opened by calling exec on it directly.
        CheckModal(w.form->TapeHeaderEditor(), [&] { w.form->TapeHeaderEditor()->exec(); });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    void keyboardPicture() {
        Check(w.form->FormKeyMap());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    void actionRecordingBothPanels() {
        TFormActionRecording* rec = w.form->FormActionRecording();
        QVERIFY(rec);
        // The start panel is checked while the dialog runs modally. The other panel is then shown
        // non-modally and hidden again afterwards.
        rec->ShowStartPanel(true);
        CheckModal(rec, [&] { rec->exec(); });
        rec->ShowStartPanel(false);
        Check(rec);
        rec->hide();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    // The English file itself: every value is English (ASCII letters; signs such
    // as the copyright sign are not letters).
    void englishFileHoldsOnlyEnglish() {
        // The path is under the source directory, so the file checked is the one in the source
        // tree.
        QFile f(ORVIK_SOURCE_DIR "/resources/Lang/English.ini");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList foreign;
        int line = 0;
        for (const QByteArray& bytes : f.readAll().split('\n')) {
            ++line;
            const QString text = QString::fromUtf8(bytes);
            // Invalid byte sequences decode to replacement characters, so re-encoding them no
            // longer gives the same bytes.
            if (text.toUtf8() != bytes) foreign << QString("line %1: not UTF-8").arg(line);
            if (ForeignLetter(text)) foreign << QString("line %1: %2").arg(line).arg(text.trimmed());
        }
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join("\n")));
        // The check itself sees Slovak text.
        QVERIFY(ForeignLetter(QString::fromUtf8("Alt+Insert - Pridať značku")));
        QVERIFY(!ForeignLetter(QString::fromUtf8("© Orvik developers")));
    }

    void snapshotDialogs() {
        // The captions come from the language file, so the check boxes show the English texts.
        TSnapSaveDialog save(w.form.get(), true);
        save.firstCaption = QString::fromStdString(LangText("FormMain", "check.SavePacked.Caption"));
        save.secondCaption = QString::fromStdString(LangText("FormMain", "check.AlsoMonit.Caption"));
        CheckModal(&save, [&] { save.Execute(); });
        TSnapOpenDialog open(w.form.get(), true);
        open.checkCaption = QString::fromStdString(LangText("FormMain", "check.DontRun.Caption"));
        CheckModal(&open, [&] { open.Execute(); });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }
};

// QTEST_MAIN creates the application object that widgets need. The moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(WindowTextsFitTest)
#include "WindowTextsFitTest.moc"
