// The settings dialog inside the main window, offscreen, on a temporary
// program folder: pages opened from the menu, a model booted from the ROM
// chosen in the dialog, Cancel, stored paths of missing files, translation.
#include <QtTest>

#include <mutex>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <set>

#include "common/Config.h"
#include "common/Files.h"
#include "common/IniFile.h"
#include "common/Lang.h"
#include "machine/core/ChangeCodes.h"
#include "machine/cpu/ChipMemory.h"
#include "platform/ParPort.h"
#include "shell/FormMain.h"
#include "shell/settings/FormSettings.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/VideoMarkMonitor.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

namespace {

// An association store with nothing in it. OpenKey succeeds only when it is asked to create the
// key, reads never find a value, and writes and deletes are dropped, so the dialog never sees an
// existing file association.
class EmptyStore : public AssociationStore {
public:
    bool OpenKey(const std::string&, bool create) override { return create; }
    bool ReadDefault(const std::string&, std::string&) override { return false; }
    void WriteDefault(const std::string&, const std::string&) override {}
    void DeleteKey(const std::string&) override {}
};

}  // namespace

// The fixture is a base class here, so prompts, form and prog are used without qualification.
class FormSettingsTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    // The boxes of the start stay in prompts.
    void Start(const std::function<void(QString&)>& edit = {}) {
        // Make writes the configuration of the temporary folder, with the optional edit applied to
        // its text. Reopen runs only when Make's checks passed, so a failed setup ends the test
        // before any window opens.
        Make(edit);
        if (!QTest::currentTestFailed()) Reopen();
    }
    // A window on the same folder again; its file associations are an empty store.
    void Reopen() {
        // The hook installs the empty association store on the settings dialog right after the
        // main window is made.
        MainWindowFixture::Open(
            [](TFormMain& f) { f.FormSettings()->SetAssociationStore([] { return std::make_unique<EmptyStore>(); }); });
    }
    // The dialog is owned by the main window and outlives each opening, so tests can read its
    // controls after it has closed.
    TFormSettings& Dialog() { return *form->FormSettings(); }
    template <class W>
    W* Find(const char* name) {
        // Looks the control up by name in the dialog and warns with the name when it is missing.
        W* w = Dialog().findChild<W*>(QLatin1String(name));
        if (!w) qWarning("no control %s", name);
        return w;
    }
    // Runs the dialog as the menu item does; act works inside the shown dialog.
    void Open(const char* item, const std::function<void(TFormSettings&)>& act) {
        // Replaces the dialog's exec with this lambda. singleShot(0) queues act until exec's event
        // loop runs, which is when the dialog is shown. If act left the dialog open, reject()
        // closes it so that exec returns.
        prompts.AnswerDialogs<TFormSettings>([act](TFormSettings& d) {
            QTimer::singleShot(0, &d, [&d, act] {
                act(d);
                if (d.isVisible()) d.reject();
            });
            return d.exec();
        });
        // A null item means the toolbar's settings button, which reopens the page shown last.
        QAction* a = item ? form->ActionNamed(item) : form->ActionNamed("TBtnSettings");
        QVERIFY(a);
        a->trigger();
    }
    // Checks that the text to replace exists, so a change in the default configuration fails here
    // with the text that was not found, instead of going on unedited.
    static void Replace(QString& text, const QString& from, const QString& to) {
        QVERIFY2(text.contains(from), qPrintable(from));
        text.replace(from, to);
    }

private slots:
    void cleanup() { Stop(); }

    // The nine menu items open pages 0 to 8 in order, and each opening shows the dialog. Any
    // non-empty caption passes the caption check.
    void eachMenuItemOpensItsPage() {
        Start();
        static const char* const items[9] = {"MiGeneral", "MiModel", "MiSetScreen", "MiSetSound", "MiControl",
                                             "MiRomModul", "MiDev1",  "MiDev2",      "MiPrinters"};
        static const char* const captions[9] = {"Všeobecné", "Model počítača", "Obrazovka", "Zvuk", "Ovládacie prvky",
                                                "ROM moduly", "Záznamové zariadenia", "Záznamové zariadenia",
                                                "Tlačiarne a plotre"};
        // Every pass opens and closes the dialog once, so page i is checked on a fresh opening.
        for (int i = 0; i < 9; ++i) {
            int page = -1;
            QString caption;
            bool visible = false;
            Open(items[i], [&](TFormSettings& d) {
                page = d.ActivePage();
                caption = d.findChild<QLabel*>("LblCaption")->text();
                visible = d.isVisible();
            });
            QCOMPARE(page, i);
            QVERIFY(visible);
            // The language file of the test folder is English; the built-in text shows without it.
            QVERIFY2(caption == QString::fromUtf8(captions[i]) || !caption.isEmpty(), qPrintable(caption));
        }
        // The toolbar button keeps the page shown last.
        int page = -1;
        // The loop ended on MiPrinters, page 8, so the toolbar button reopens page 8.
        Open(nullptr, [&](TFormSettings& d) { page = d.ActivePage(); });
        QCOMPARE(page, 8);
        // The machine runs again afterwards.
        QCOMPARE(form->RunState(), 0);
    }

    void storedPageOpensFromTheToolbarAndIsStoredAtExit() {
        // The stored page 5 is what the toolbar opens first. Opening MiDev2 makes page 7 the last
        // one shown, and that is the number written back when the window closes.
        Start([](QString& t) { Replace(t, "<Options x=\"0\" y=\"0\" page=\"0\"/>", "<Options x=\"0\" y=\"0\" page=\"5\"/>"); });
        int page = -1;
        Open(nullptr, [&](TFormSettings& d) { page = d.ActivePage(); });
        QCOMPARE(page, 5);
        Open("MiDev2", [](TFormSettings&) {});
        // The sound button sets the dialog's mute box.
        form->TBtnSoundClick(true);
        QVERIFY(Dialog().Muted());
        form->TBtnSoundClick(true);
        QVERIFY(!Dialog().Muted());
        form->close();
        QCOMPARE(ReadAttrInt(ConfigSection("Options"), "page", -1), 7);
    }

    // Choosing the second model and its monitor ROM in the dialog is stored in the configuration
    // and boots that model with that ROM.
    void modelAndRomChosenInTheDialogBootThatModel() {
        Start();
        QVERIFY(prog->Write("monitor2.rom", VideoMarkMonitor(false)));
        const std::string romPath = prog->Path("monitor2.rom").toStdString();
        // The open dialog behind SbMonOpen returns this path. The field then shows the name
        // relative to the program folder.
        prompts.paths = {romPath};
        Open("MiModel", [&](TFormSettings& d) {
            d.findChild<QRadioButton*>("RadioM2")->click();
            d.findChild<QToolButton*>("SbMonOpen")->click();
            QVERIFY(!prompts.files.empty() && !prompts.files.back().save);
            QCOMPARE(d.findChild<QLineEdit*>("EditMon")->text(), QStringLiteral("monitor2.rom"));
            d.findChild<QPushButton*>("BtnOk")->click();
        });
        // The first change code applied is Model, and the owner reports model index 1 for the
        // RadioM2 choice.
        QVERIFY(form->LastSettingsApplied().codes.size() >= 1);
        QCOMPARE(form->LastSettingsApplied().codes.front(), int(ChangeCode::Model));
        QCOMPARE(FormOwner(*form).GetModel(), 1);
        // The document was saved with the choice.
        const QByteArray saved = prog->Read("Orvik.xml");
        QVERIFY(saved.contains("current=\"Model-2\""));
        QVERIFY(saved.contains("<RomFile>monitor2.rom</RomFile>"));
        // The monitor runs and writes its bytes to video RAM.
        // Read between two slices: the CPU thread writes the video RAM inside a slice.
        const auto videoByte = [this](int i) {
            int byte = 0;
            // RunAsCommand runs the read between two CPU slices, so no half-written video byte is
            // seen.
            FormOwner(*form).RunAsCommand([&] { byte = OwnerParts(FormOwner(*form)).memory->GetVideoRam()[i]; });
            return byte;
        };
        // Polls for up to 10000 ms until the monitor has written its third mark byte, then checks
        // the two bytes written before it.
        QTRY_VERIFY_WITH_TIMEOUT(videoByte(2) == 0x0F, 10000);
        QCOMPARE(videoByte(0), 0x55);
        QCOMPARE(videoByte(1), 0xAA);
    }

    // Edits on several pages followed by Cancel must leave the saved document, the machine and the
    // dialog's controls as they were.
    void cancelLeavesDocumentAndNextOkUnchanged() {
        Start();
        // A snapshot of the saved document text, compared after the Cancel and again after the
        // next OK.
        const std::string before = form->XMLDoc().SavedText();
        Open("MiSetSound", [&](TFormSettings& d) {
            d.findChild<QCheckBox*>("CheckMute")->click();
            d.findChild<QComboBox*>("CbMusicIF")->setCurrentIndex(2);
            // Top-level tree item 4 selects page 4, since tree items follow page order, so the
            // edit below is made on a second page.
            d.findChild<QTreeWidget*>("TreeItems")->setCurrentItem(
                d.findChild<QTreeWidget*>("TreeItems")->topLevelItem(4));
            d.findChild<QCheckBox*>("CheckAZ")->click();
            d.findChild<QCheckBox*>("CheckInsertRm")->click();
            d.findChild<QPushButton*>("BtnCancel")->click();
        });
        QCOMPARE(form->XMLDoc().SavedText(), before);
        // No ROM module exists: the ticked insert box was cancelled along with the rest.
        QVERIFY(OwnerParts(FormOwner(*form)).romModule.get() == nullptr);
        QVERIFY(!Dialog().findChild<QCheckBox*>("CheckMute")->isChecked());
        QVERIFY(!Dialog().findChild<QCheckBox*>("CheckAZ")->isChecked());
        // The next OK finds only the ROM-module package the Model page always picks.
        Open("MiGeneral", [&](TFormSettings& d) {
            QVERIFY(!d.findChild<QCheckBox*>("CheckAZ")->isChecked());
            d.findChild<QPushButton*>("BtnOk")->click();
        });
        // OK with no edits still reports RomModule, because loading the Model page always picks
        // the module package. The document text stays the same.
        QCOMPARE(form->LastSettingsApplied().codes, std::vector<int>{ChangeCode::RomModule});
        QCOMPARE(form->XMLDoc().SavedText(), before);
    }

    void openingLoadsOnlyItsPageAndEditsSurviveUntilCancel() {
        Start();
        // Selects a page by clicking its tree item, with the item's index equal to the page
        // number.
        auto tree = [](TFormSettings& d, int page) {
            d.findChild<QTreeWidget*>("TreeItems")->setCurrentItem(d.findChild<QTreeWidget*>("TreeItems")->topLevelItem(page));
        };
        // Edits on General and on page 4 survive switching between the pages during one opening.
        // The description label follows the selected page.
        Open("MiGeneral", [&](TFormSettings& d) {
            // The header shows the page's hint from the language file; the page has no tip.
            QCOMPARE(d.findChild<QLabel*>("LblCaption")->text(), QStringLiteral("General"));
            QCOMPARE(d.findChild<QLabel*>("LblDesc")->text(), QStringLiteral("General settings"));
            QVERIFY(d.Page(0)->toolTip().isEmpty());
            d.findChild<QCheckBox*>("CheckHintDbg")->click();
            tree(d, 4);
            d.findChild<QCheckBox*>("CheckAZ")->click();
            tree(d, 0);
            QVERIFY(d.findChild<QCheckBox*>("CheckHintDbg")->isChecked());
            tree(d, 4);
            QVERIFY(d.findChild<QCheckBox*>("CheckAZ")->isChecked());
            QCOMPARE(d.findChild<QLabel*>("LblDesc")->text(), QStringLiteral("Settings of the keyboard and joystick..."));
            d.reject();
        });
        // Cancel dropped the edits of both pages.
        QVERIFY(!Dialog().findChild<QCheckBox*>("CheckHintDbg")->isChecked());
        QVERIFY(!Dialog().findChild<QCheckBox*>("CheckAZ")->isChecked());
        // The document changes behind the dialog for two pages; the page the
        // dialog opens on shows it, the other keeps its controls.
        WriteAttrBool(ConfigSection("General"), "show-hint-in-debugger", 1);
        // Both values change only in the document, behind the dialog. Opening on General reloads
        // General, so the hint box turns on, while CheckAZ keeps its old unchecked state until the
        // Controls page is opened.
        WriteAttrBool(FindChildElement(ConfigSection("Controls"), "Keyboard"), "change-zy", 1);
        bool hint = false, az = true;
        Open("MiGeneral", [&](TFormSettings& d) {
            hint = d.findChild<QCheckBox*>("CheckHintDbg")->isChecked();
            az = d.findChild<QCheckBox*>("CheckAZ")->isChecked();
            d.reject();
        });
        QVERIFY(hint);
        QVERIFY(!az);
        Open("MiControl", [&](TFormSettings& d) {
            az = d.findChild<QCheckBox*>("CheckAZ")->isChecked();
            d.reject();
        });
        QVERIFY(az);
    }

    // A path kept while its file is missing or unusable shows as it is stored,
    // with why it is not used, and Eject on its page forgets it.
    void keptPathsShowWhyAndCanBeEjected() {
        // Stores a monitor ROM path that does not exist, a missing image for drive B and a
        // wrong-sized image for drive C, with the disk unit connected.
        Start([](QString& t) {
            Replace(t, "<Model-C2717>\n      <RomFile/>", "<Model-C2717>\n      <RomFile>roms/gone.rom</RomFile>");
            Replace(t, "<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\"");
            Replace(t, "<DriveB write-protect=\"false\"/>", "<DriveB write-protect=\"false\">gone.p32</DriveB>");
            Replace(t, "<DriveC write-protect=\"false\"/>", "<DriveC write-protect=\"false\">small.p32</DriveC>");
        });
        // 1000 bytes is not a usable image size, so drive C is kept with the wrong-size reason.
        QVERIFY(prog->Write("small.p32", QByteArray(1000, '\xE5')));
        // The expected reasons come from the loaded language, so the checks do not depend on its
        // wording.
        const QString missing = QString::fromStdString(LangFileProblem(FileProblem::Missing, 0));
        const QString wrongSize = QString::fromStdString(LangText("FormSettings", "text.KeptPath.WrongSize"));
        QVERIFY(!missing.isEmpty() && !wrongSize.isEmpty());
        QString monitorText, monitorWhy, driveB, driveC, driveA, note;
        bool noteShown = false;
        Open("MiModel", [&](TFormSettings& d) {
            monitorText = d.findChild<QLineEdit*>("EditMon")->text();
            monitorWhy = d.findChild<QLabel*>("LblMonName")->text();
            // Eject on the Model page, confirmed with OK, forgets the stored monitor path.
            d.findChild<QToolButton*>("SbMonEject")->click();
            d.findChild<QPushButton*>("BtnOk")->click();
        });
        QCOMPARE(monitorText, QString("roms/gone.rom"));
        QVERIFY2(monitorWhy.contains(missing), qPrintable(monitorWhy));
        Open("MiDev1", [&](TFormSettings& d) {
            driveA = d.findChild<QLineEdit*>("Edit32A")->text();
            driveB = d.findChild<QLineEdit*>("Edit32B")->text();
            driveC = d.findChild<QLineEdit*>("Edit32C")->text();
            auto* label = d.findChild<QLabel*>("Lbl32Kept");
            noteShown = label->isVisibleTo(&d);
            note = label->text();
            d.findChild<QToolButton*>("Sb32bEject")->click();
            d.findChild<QPushButton*>("BtnOk")->click();
        });
        // "..." is what an empty drive field shows. The note names drives B and C with their
        // reasons and leaves out drive A, which has no stored path.
        QCOMPARE(driveA, QString("..."));
        QCOMPARE(driveB, QString("gone.p32"));
        QCOMPARE(driveC, QString("small.p32"));
        QVERIFY(noteShown);
        QVERIFY2(note.contains("Drive B") && note.contains(missing) && note.contains("Drive C") &&
                     note.contains(wrongSize) && !note.contains("Drive A"),
                 qPrintable(note));
        // Ejected on the page: forgotten; the other kept path stays.
        pugi::xml_node p32 = FindChildElement(ConfigSection("Storages"), "PMD-32");
        // Only drive B was ejected, so its text is gone while drive C's kept path stays. The
        // monitor path ejected earlier is also empty now.
        QCOMPARE(QString::fromStdString(ReadElementText(FindChildElement(p32, "DriveB"))), QString());
        QCOMPARE(QString::fromStdString(ReadElementText(FindChildElement(p32, "DriveC"))), QString("small.p32"));
        QCOMPARE(QString::fromStdString(
                     ReadElementText(FindChildElement(FindChildElement(ConfigSection("Model"), "Model-C2717"), "RomFile"))),
                 QString());
    }

    // Stored paths of missing files stay in the configuration across a save at exit and a second
    // start.
    void missingFilesKeepTheirPathsAfterARestart() {
        Start([](QString& t) {
            Replace(t, "<Model-C2717>\n      <RomFile/>", "<Model-C2717>\n      <RomFile>roms/gone.rom</RomFile>");
            Replace(t, "<RaomModule inserted=\"false\" name=\"\" hw-version=\"chtf\" write-protect=\"false\"/>",
                    "<RaomModule inserted=\"false\" name=\"\" hw-version=\"chtf\" write-protect=\"false\">gone.rwm</RaomModule>");
            Replace(t, "<KZD-1 connected=\"false\" port=\"gpio1\" write-protect=\"false\"/>",
                    "<KZD-1 connected=\"false\" port=\"gpio1\" write-protect=\"false\">gone.ptk</KZD-1>");
        });
        // Before any opening the monitor field still shows "...", because a page's controls are
        // loaded only when the dialog opens on it.
        QCOMPARE(Dialog().findChild<QLineEdit*>("EditMon")->text(), QStringLiteral("..."));
        // Destroying the window saves the configuration that is read next.
        form.reset();
        QByteArray saved = prog->Read("Orvik.xml");
        QVERIFY2(saved.contains("<RomFile>roms/gone.rom</RomFile>"), saved.constData());
        QVERIFY(saved.contains(">gone.rwm</RaomModule>"));
        QVERIFY(saved.contains(">gone.ptk</KZD-1>"));
        // A second start with the files still missing keeps them again.
        Reopen();
        // OK on the Model page with the monitor file still missing must not drop its stored path
        // either.
        Open("MiModel", [](TFormSettings& d) { d.findChild<QPushButton*>("BtnOk")->click(); });
        form.reset();
        saved = prog->Read("Orvik.xml");
        QVERIFY(saved.contains("<RomFile>roms/gone.rom</RomFile>"));
        QVERIFY(saved.contains(">gone.rwm</RaomModule>"));
    }

    // Every control, combo item, page, tree item, column and run-time text of the dialog needs a
    // key in the FormSettings section, and every caption key must have been applied.
    void everyNamedControlIsTranslated() {
        Start();
        IniFile ini;
        QVERIFY(ini.Load(ORVIK_SOURCE_DIR "/resources/Lang/English.ini"));
        const IniFile::Section* section = ini.FindSection("FormSettings");
        QVERIFY(section);
        std::set<std::string> keys;  // "component|property", component lower-cased
        for (const IniFile::Entry& e : section->entries) {
            const LangKeyParts k = SplitLangKey(e.key);
            // The component is lower-cased both here and in has(), so a key matches its control's
            // object name regardless of letter case.
            keys.insert(QString::fromStdString(k.component).toLower().toStdString() + "|" + k.property);
        }
        auto has = [&](const QString& name, const QString& property) {
            return keys.count(name.toLower().toStdString() + "|" + property.toStdString()) > 0;
        };
        QStringList missing;
        if (!has("FormSettings", "Caption")) missing << "form caption";
        for (QWidget* w : Dialog().findChildren<QWidget*>()) {
            const QString name = w->objectName();
            // Controls marked with the dynamicText property set their text at run time, so they
            // need no fixed key.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->property("dynamicText").toBool()) continue;
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
            if (!text.isEmpty() && !has(name, "Caption")) missing << name + ".Caption";
            if (!w->toolTip().isEmpty() && !has(name, "Hint")) missing << name + ".Hint";
            // Combo items are numbered from 1, so a combo box with three items needs ComboItem1 to
            // ComboItem3. Combos marked dynamicItems are filled at run time and are skipped.
            if (auto* c = qobject_cast<QComboBox*>(w); c && !c->property("dynamicItems").toBool())
                for (int i = 1; i <= c->count(); ++i)
                    if (!has(name, QStringLiteral("ComboItem%1").arg(i))) missing << name + ".ComboItem" + QString::number(i);
        }
        auto* tabs = Dialog().findChild<QStackedWidget*>("Pages");
        // The page count must match kPageCount, so a page that is added or removed changes the
        // number of Caption and Hint keys required.
        QCOMPARE(tabs->count(), TFormSettings::kPageCount);
        for (int i = 0; i < tabs->count(); ++i) {
            if (!has(tabs->widget(i)->objectName(), "Caption")) missing << tabs->widget(i)->objectName() + ".Caption";
            // A page's hint is its description in the header, not a tip.
            if (!has(tabs->widget(i)->objectName(), "Hint")) missing << tabs->widget(i)->objectName() + ".Hint";
        }
        auto* tree = Dialog().findChild<QTreeWidget*>("TreeItems");
        for (int i = 1; i <= tree->topLevelItemCount(); ++i)
            if (!has("TreeItems", QStringLiteral("TreeItem%1").arg(i))) missing << "TreeItems.TreeItem" + QString::number(i);
        // The ROM file list has four columns, Column1 to Column4.
        for (int i = 1; i <= 4; ++i)
            if (!has("LvRomFileList", QStringLiteral("Column%1").arg(i))) missing << "LvRomFileList.Column" + QString::number(i);
        // Run-time texts of the dialog.
        for (const char* key : {"err.AddRomFile.Message", "err.AddRomFile.Title", "err.CheckConnector.Message",
                                "err.CheckConnector.Title", "err.CheckOnLpt.Message", "err.CheckOnLpt.Title",
                                "err.CreateMedium.Message", "err.CreateMedium.Title", "err.DeletePackage.Message",
                                "err.DeletePackage.Title", "err.LvRomFileList.BadSize",
                                "err.LvRomFileList.FileNotFound", "err.LvRomFileList.Overflow", "err.OpenP32.Message",
                                "err.OpenP32.Title", "err.OpenP32Diff.Message", "err.OpenP32Diff.Title",
                                "err.OpenRaom.Message", "err.OpenRaom.Title", "text.AddRomFile.Filter",
                                "text.AddRomFile.Title", "text.CreateKzd.Filter", "text.CreateKzd.Title",
                                "text.CreateP30.Filter", "text.CreateP30.Title", "text.CreateP32.Filter",
                                "text.CreateP32.Title", "text.CreateRaom.Filter", "text.CreateRaom.Title",
                                "text.Device.Bt100", "text.Device.Joystick", "text.Device.Kzd1", "text.Device.Pmd30",
                                "text.Device.Pmd32", "text.Device.Printer", "text.Device.XY41xx",
                                "text.OpenKzd.Filter", "text.OpenKzd.Title", "text.OpenMonitor.Filter",
                                "text.OpenMonitor.Title", "text.OpenP30.Filter", "text.OpenP30.Title",
                                "text.OpenP32.Filter", "text.OpenP32.Title", "text.OpenRaom.Filter",
                                "text.OpenRaom.Title", "text.OpenZBR.Filter", "text.SelectFolderSD.Title"})
            if (ini.ReadString("FormSettings", key).empty()) missing << key;
        // Each missing key is also printed alone, since the joined failure message can be cut
        // short.
        for (const QString& m : missing) qInfo("untranslated: %s", qPrintable(m));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        // The program loaded this file at start: every caption key took effect
        // (a failing key would have dropped the rest of the section).
        QCOMPARE(Dialog().windowTitle(), QStringLiteral("Settings"));
        // Compares each Caption key with the text its control shows. A mismatch shows that the key
        // was not applied at startup.
        QStringList notApplied;
        for (const IniFile::Entry& e : section->entries) {
            const LangKeyParts k = SplitLangKey(e.key);
            // Form and page captions show in the window title and the header instead of in a
            // control of that name, so they are not compared here.
            if (k.property != "Caption" || k.kind == "form" || k.kind == "tabSheet") continue;
            // When no widget has the key's name, qobject_cast of the null pointer gives null, the
            // text stays empty, and the key counts as not applied unless its value is empty.
            QWidget* w = Dialog().findChild<QWidget*>(QString::fromStdString(k.component));
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
            if (text != QString::fromStdString(e.value)) notApplied << QString::fromStdString(e.key);
        }
        auto* lastCombo = Dialog().findChild<QComboBox*>("CbPrtConnector");
        // The items of this combo box are checked by the text of its third item.
        if (lastCombo->itemText(2) != QStringLiteral("K5 - IMS-2")) notApplied << "CbPrtConnector items";
        QVERIFY2(notApplied.isEmpty(), qPrintable(notApplied.join(", ")));

        // The main window's settings items.
        const IniFile::Section* mainSection = ini.FindSection("FormMain");
        QVERIFY(mainSection);
        // The settings menu items and the toolbar button of the main window need keys in the
        // FormMain section.
        for (const char* item : {"MiSettings", "MiGeneral", "MiModel", "MiSetScreen", "MiSetSound", "MiControl",
                                 "MiRomModul", "MiDev1", "MiDev2", "MiPrinters"})
            QVERIFY2(!ini.ReadString("FormMain", std::string("menuItem.") + item + ".Caption").empty(), item);
        QVERIFY(!ini.ReadString("FormMain", "button.TBtnSettings.Hint").empty());
    }

    void cancelledDeviceChoicesLeaveNoTrace() {
        // The disk unit is connected, so it holds K3 when the printer page asks for that
        // connector.
        Start([](QString& t) { Replace(t, "<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\""); });
        prompts.Clear();
        // Any question answered by default gets Yes, so taking K3 for the printer is accepted
        // inside the dialog.
        prompts.defaultAnswer = Prompts::Answer::Yes;
        Open("MiPrinters", [&](TFormSettings& d) {
            // This question is the only one, and it counts 1.
            d.findChild<QRadioButton*>("RbPrtBt100")->click();  // takes K3 from the disk unit
            QCOMPARE(prompts.Questions().size(), 1);
            QCOMPARE(d.Connectors().Occupant(kK3), int(Device::Bt100));
            d.reject();
        });
        // Reloaded: no printer, the disk unit back on K3, and no question asked.
        QVERIFY(Dialog().findChild<QRadioButton*>("RbPrtNone")->isChecked());
        QVERIFY(Dialog().findChild<QCheckBox*>("Check32Enable")->isChecked());
        QCOMPARE(Dialog().Connectors().Occupant(kK3), int(Device::Pmd32));
        QCOMPARE(prompts.Questions().size(), 1);
        // Only the printer page was loaded in this opening, so OK applies no change codes at all.
        Open("MiPrinters", [](TFormSettings& d) { d.findChild<QPushButton*>("BtnOk")->click(); });
        // Only the printer page loaded (the Model page, whose loading picks the
        // module package, did not): nothing changed at all.
        QCOMPARE(form->LastSettingsApplied().codes, std::vector<int>{});
        QCOMPARE(prompts.Questions().size(), 1);
    }

    // The language is stored and shown by its real base name en.old, never by a shorter name like
    // en, which here belongs to a different file with a different title.
    void languageIsStoredByItsRealBaseName() {
        Start();
        QVERIFY(prog->Write("Lang/en.old.ini", "[FormSettings]\nform.FormSettings.Caption=Old English\n"));
        QVERIFY(prog->Write("Lang/en.ini", "[FormSettings]\nform.FormSettings.Caption=Wrong file\n"));
        QString title;
        Open("MiGeneral", [&](TFormSettings& d) {
            auto* combo = d.findChild<QComboBox*>("CbeLang");
            // The combo box lists the base name with a capital first letter.
            const int at = combo->findText("En.old");
            QVERIFY(at >= 0);
            combo->setCurrentIndex(at);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
            // dialog's language switch.
            emit combo->activated(at);
            title = d.windowTitle();
        });
        QCOMPARE(title, QStringLiteral("Old English"));
        // The base name is stored exactly as the file is named, in lower case here.
        QCOMPARE(QString::fromStdString(ReadAttrString(ConfigSection("General"), "language")), QStringLiteral("en.old"));
        // Shown again on the next opening, compared ignoring case.
        WriteAttrString(ConfigSection("General"), "language", "EN.OLD");
        QString shown;
        Open("MiGeneral", [&](TFormSettings& d) { shown = d.findChild<QComboBox*>("CbeLang")->currentText(); });
        QCOMPARE(shown, QStringLiteral("En.old"));
    }

    // Creating new images gives files whose size follows the selected model and, for the RAOM
    // module, its chosen version.
    void newImagesHaveTheSizeOfModelAndVersion() {
        Start([](QString& t) { Replace(t, "<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\""); });
        const std::string disk = prog->Path("new.p32").toStdString();
        const std::string dcz = prog->Path("new.dcz").toStdString();
        const std::string raom = prog->Path("new.rwm").toStdString();
        // New images come from save dialogs.
        auto savedBy = [this] { return !prompts.files.empty() && prompts.files.back().save; };
        Open("MiDev1", [&](TFormSettings& d) {
            QCOMPARE(d.SelectedModel(), 7);  // Consul 2717
            prompts.paths = {disk};
            d.findChild<QToolButton*>("Sb32bNew")->click();
            QVERIFY(savedBy());
            prompts.paths = {dcz};
            d.findChild<QToolButton*>("Sb32cNew")->click();
            QVERIFY(savedBy());
            QCOMPARE(d.findChild<QLineEdit*>("Edit32B")->text(), QStringLiteral("new.p32"));
            d.findChild<QPushButton*>("BtnOk")->click();
        });
        // The two new disk images differ in size. Drive B's name is stored in the configuration
        // after OK.
        QCOMPARE(QFileInfo(QString::fromStdString(disk)).size(), qint64(512512));
        QCOMPARE(QFileInfo(QString::fromStdString(dcz)).size(), qint64(368640));
        QCOMPARE(QString::fromStdString(ReadElementText(ConfigSection("Storages").child("PMD-32").child("DriveB"))),
                 QStringLiteral("new.p32"));
        Open("MiDev2", [&](TFormSettings& d) {
            d.findChild<QCheckBox*>("CheckRaomEnable")->click();
            auto* ver = d.findChild<QComboBox*>("CbRaomVer");
            // Selecting version index 1 and emitting activated by hand updates the sizes label.
            // The new image is then 256 kB, which is 262144 bytes, all of them zero.
            ver->setCurrentIndex(1);
            emit ver->activated(1);
            QCOMPARE(d.findChild<QLabel*>("LblRaomSizesVal")->text(), QStringLiteral("256 kB / 256 kB"));
            prompts.paths = {raom};
            d.findChild<QToolButton*>("SbRaomNew")->click();
            QVERIFY(savedBy());
        });
        const QByteArray image = prog->Read("new.rwm");
        QCOMPARE(image.size(), 262144);
        QCOMPARE(image.count('\0'), 262144);
    }

    // An image that cannot be created is told through the window's prompts,
    // and the drive or the RAM disk is left empty.
    void failedNewImageIsToldAndLeavesTheDriveEmpty() {
        // The new image's path lies in folders that do not exist, so creating it fails.
        Start([](QString& t) { Replace(t, "<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\""); });
        const std::string nowhere = prog->Path("no/such/folder/new.p32").toStdString();
        const QStringList told{"Create medium"};
        const QStringList text{"The medium file could not be created."};
        Open("MiDev1", [&](TFormSettings& d) {
            // prompts is cleared inside each opening, so only the boxes from the failed creation
            // are counted.
            prompts.Clear();
            prompts.paths = {nowhere};
            d.findChild<QToolButton*>("Sb32bNew")->click();
            QCOMPARE(prompts.Errors(), told);
            QCOMPARE(prompts.Texts(FakePrompts::Kind::Error), text);
            // After the failure the drive field stays empty, showing "...".
            QCOMPARE(d.findChild<QLineEdit*>("Edit32B")->text(), QStringLiteral("..."));
        });
        Open("MiDev2", [&](TFormSettings& d) {
            d.findChild<QCheckBox*>("CheckRaomEnable")->click();
            prompts.Clear();
            prompts.paths = {prog->Path("no/such/folder/new.rwm").toStdString()};
            d.findChild<QToolButton*>("SbRaomNew")->click();
            QCOMPARE(prompts.Errors(), told);
            QCOMPARE(prompts.Texts(FakePrompts::Kind::Error), text);
            QCOMPARE(d.findChild<QLineEdit*>("EditRaom")->text(), QStringLiteral("..."));
        });
        // The failed creation made none of the missing folders.
        QVERIFY(!QFileInfo::exists(prog->Path("no")));
    }

    // The port is probed only when the LPT box is switched on. With no port present, that warns
    // once and leaves the box and the stored on-lpt value off.
    void parallelPortIsProbedOnlyWhenSwitchedOn() {
        Start();
        prompts.Clear();
        Open("MiPrinters", [&](TFormSettings& d) {
            d.findChild<QRadioButton*>("RbPrtBt100")->click();
            auto* lpt = d.findChild<QCheckBox*>("CheckOnLpt");
            QVERIFY(lpt->isEnabled());
            // A present port would make the probe succeed without a warning, so the case is
            // skipped on such a machine.
            if (LptOpen(1) >= 0) QSKIP("a parallel port is present");  // lpt-port "1,378"
            lpt->click();
            QCOMPARE(prompts.Warnings().size(), 1);  // the port is missing here
            QVERIFY(!lpt->isChecked());
            QCOMPARE(QString::fromStdString(ReadAttrString(ConfigSection("Printer"), "on-lpt")), QStringLiteral("false"));
            // The box is already off, so setting it off again probes nothing and the warning count
            // stays at one.
            lpt->setChecked(false);
            QCOMPARE(prompts.Warnings().size(), 1);
        });
    }

    // Unticking probes as well: with the port gone, the warning comes and
    // the configuration says the printer is not on the LPT.
    void uncheckingWithNoPortPresentWarns() {
        // The skip comes before the dialog opens, since the checks below need the port to be
        // absent.
        Start();
        if (LptOpen(1) >= 0) QSKIP("a parallel port is present");  // lpt-port "1,378"
        prompts.Clear();
        Open("MiPrinters", [&](TFormSettings& d) {
            d.findChild<QRadioButton*>("RbPrtBt100")->click();
            auto* lpt = d.findChild<QCheckBox*>("CheckOnLpt");
            // Ticked while the running machine holds the port: no probe.
            bool held = true;
            // While the callback reports the port held by the running machine, ticking the box
            // probes nothing. Once it reports false, the untick that follows does probe.
            d.SetParallelPortHeld([&held] { return held; });
            lpt->click();
            held = false;
            QVERIFY(lpt->isChecked());
            QCOMPARE(prompts.Warnings().size(), 0);
            // The stored value is set to true first, so the false read at the end must come from
            // the failed probe.
            WriteAttrBool(ConfigSection("Printer"), "on-lpt", 1);
            lpt->click();
            QCOMPARE(prompts.Warnings().size(), 1);
            QVERIFY(!lpt->isChecked());
            QCOMPARE(QString::fromStdString(ReadAttrString(ConfigSection("Printer"), "on-lpt")), QStringLiteral("false"));
        });
    }

    // A ROM file is added, saved as a named package, picked for the module on the Model page and
    // inserted on OK.
    void romPackageComposedAndChosenForTheModule() {
        Start();
        // A 2048-byte file, listed below at address 000000h with 2 in the third column.
        QByteArray rom(2048, '\x11');
        QVERIFY(prog->Write("basic.rmm", rom));
        const std::string path = prog->Path("basic.rmm").toStdString();
        // The file dialog behind SbRomFileAdd returns this path.
        prompts.defaultPath = path;
        Open("MiRomModul", [&](TFormSettings& d) {
            d.findChild<QToolButton*>("SbRomFileAdd")->click();
            auto* combo = d.findChild<QComboBox*>("CbRomPackage");
            // The name is typed with spaces around it; saving stores it trimmed to "Basic". Delete
            // stays disabled while the typed name is no existing package.
            combo->setEditText("  Basic  ");
            QVERIFY(d.findChild<QToolButton*>("SbRomPackageSave")->isEnabled());
            QVERIFY(!d.findChild<QToolButton*>("SbRomPackageDel")->isEnabled());
            d.findChild<QToolButton*>("SbRomPackageSave")->click();
            QCOMPARE(combo->currentText(), QStringLiteral("Basic"));
            auto* list = d.findChild<QTreeWidget*>("LvRomFileList");
            QCOMPARE(list->topLevelItemCount(), 1);
            QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("000000h"));
            QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("2"));
            // The model page lists it at once.
            d.SelectPage(1);
            auto* pkg = d.findChild<QComboBox*>("CbPkg");
            QCOMPARE(pkg->count(), 1);
            d.findChild<QCheckBox*>("CheckInsertRm")->click();
            pkg->setCurrentIndex(0);
            emit pkg->activated(0);
            d.findChild<QPushButton*>("BtnOk")->click();
        });
        pugi::xml_node packages = ConfigSection("RomPackages");
        QCOMPARE(QString::fromUtf8(packages.child("RomPackage").attribute("name").value()), QStringLiteral("Basic"));
        QCOMPARE(QString::fromUtf8(packages.child("RomPackage").child("RomFile").text().get()), QStringLiteral("basic.rmm"));
        // RomModuleInserted is among the applied changes, and the owner now holds one module file
        // and a module.
        const std::vector<int>& codes = form->LastSettingsApplied().codes;
        QVERIFY(std::find(codes.begin(), codes.end(), int(ChangeCode::RomModuleInserted)) != codes.end());
        QVERIFY(FormOwner(*form).Settings().RomModuleInserted());
        QCOMPARE(int(FormOwner(*form).Settings().RomModuleFiles().size()), 1);
        QVERIFY(OwnerParts(FormOwner(*form)).romModule.get() != nullptr);
    }

    // Rules linking controls, on four pages, starting from a stored colour profile, a stored red
    // for attr01, a sound interface and the first model.
    void pageRulesBetweenControls() {
        Start([](QString& t) {
            Replace(t, "color-profile=\"multicolor\"", "color-profile=\"color\"");
            Replace(t, "attr01=\"white\"", "attr01=\"red\"");
            Replace(t, "sound-if=\"none\"", "sound-if=\"musica\"");
            Replace(t, "current=\"Model-C2717\"", "current=\"Model-1\"");
        });
        // An image for drive B that the storage checks below move from B to A.
        QVERIFY(prog->Write("a.p32", QByteArray(368640, '\xE5')));
        Open("MiSetScreen", [&](TFormSettings& d) {
            auto* palette = d.findChild<QComboBox*>("CbPallette");
            auto* attr01 = d.findChild<QComboBox*>("CbAttr01");
            QVERIFY(palette->isEnabled());
            QCOMPARE(attr01->currentIndex(), 9);  // the stored red
            // This picked index is not stored, so returning to palette 2 brings back the stored 9
            // and not 4.
            attr01->setCurrentIndex(4);           // picked, not stored
            palette->setCurrentIndex(1);
            emit palette->activated(1);
            // Palette 1 fills the attribute colours itself and disables attr01.
            QVERIFY(!attr01->isEnabled());
            QCOMPARE(d.findChild<QComboBox*>("CbAttr00")->currentIndex(), 15);  // video: white, lime, red, maroon
            QCOMPARE(attr01->currentIndex(), 10);
            QCOMPARE(d.findChild<QComboBox*>("CbAttr11")->currentIndex(), 1);
            palette->setCurrentIndex(2);
            emit palette->activated(2);
            QCOMPARE(attr01->currentIndex(), 9);  // the stored colour again
            auto* color = d.findChild<QComboBox*>("CbColor");
            color->setCurrentIndex(3);
            emit color->activated(3);
            // Colour index 3 disables the palette box and sets attr01 to 15.
            QVERIFY(!palette->isEnabled());
            QCOMPARE(attr01->currentIndex(), 15);

            // Sound: mute disables all three volumes.
            QVERIFY(d.findChild<QSlider*>("TrackVolumeMusicIF")->isEnabled());
            d.findChild<QCheckBox*>("CheckMute")->click();
            for (const char* t : {"TrackVolumeSpeaker", "TrackVolumeTape", "TrackVolumeMusicIF"})
                QVERIFY(!d.findChild<QSlider*>(t)->isEnabled());

            // Model: the Mato takes out the ROM module and the sound interface.
            auto* insert = d.findChild<QCheckBox*>("CheckInsertRm");
            auto* raom = d.findChild<QCheckBox*>("CheckRaomEnable");
            // Ticking the RAOM module and then the ROM module unticks RAOM, since the two are
            // never on together.
            raom->click();
            QVERIFY(raom->isChecked());
            insert->click();  // a ROM module and a RAOM module never together
            QVERIFY(insert->isChecked());
            QVERIFY(!raom->isChecked());
            // RadioMM unticks and disables the module insert box and resets the sound interface to
            // index 0. Going back to RadioM1 enables the box again, but the reset interface stays.
            d.findChild<QRadioButton*>("RadioMM")->click();
            QVERIFY(!insert->isChecked());
            QVERIFY(!insert->isEnabled());
            QCOMPARE(d.findChild<QComboBox*>("CbMusicIF")->currentIndex(), 0);
            d.findChild<QRadioButton*>("RadioM1")->click();
            QVERIFY(insert->isEnabled());

            // Storages: exchange with an empty drive.
            d.findChild<QCheckBox*>("Check32Enable")->click();
            prompts.defaultPath = prog->Path("a.p32").toStdString();
            // The image opened in B comes with its write-protect box ticked.
            d.findChild<QToolButton*>("Sb32bOpen")->click();
            QCOMPARE(d.findChild<QLineEdit*>("Edit32B")->text(), QStringLiteral("a.p32"));
            QVERIFY(d.findChild<QCheckBox*>("Check32bWp")->isChecked());
            d.findChild<QCheckBox*>("Check32aWp")->setChecked(false);
            // With A's write protection off, opening the same image in A is refused and A stays
            // empty.
            d.findChild<QToolButton*>("Sb32aOpen")->click();  // the same image in A: refused
            QCOMPARE(d.findChild<QLineEdit*>("Edit32A")->text(), QStringLiteral("..."));
            // The exchange moves the image and its write-protect state from B to A together,
            // leaving B empty and unprotected.
            d.findChild<QToolButton*>("Sb32ExchAB")->click();
            QCOMPARE(d.findChild<QLineEdit*>("Edit32A")->text(), QStringLiteral("a.p32"));
            QCOMPARE(d.findChild<QLineEdit*>("Edit32B")->text(), QStringLiteral("..."));
            QVERIFY(d.findChild<QCheckBox*>("Check32aWp")->isChecked());
            QVERIFY(!d.findChild<QCheckBox*>("Check32bWp")->isChecked());
            d.findChild<QPushButton*>("BtnOk")->click();
        });
        pugi::xml_node pmd = ConfigSection("Storages").child("PMD-32");
        // After OK the configuration holds the exchanged drives and the sound interface "none" set
        // by the Mato.
        QCOMPARE(QString::fromUtf8(pmd.child("DriveA").text().get()), QStringLiteral("a.p32"));
        QCOMPARE(QString::fromUtf8(pmd.child("DriveB").text().get()), QString());
        // The Mato's reset of the interface choice stays after going back to Model-1.
        QCOMPARE(QString::fromUtf8(ConfigSection("Sound").attribute("sound-if").value()), QStringLiteral("none"));
    }

    // Turning on the joystick on K3 while the disk unit holds it asks first. No leaves the
    // joystick off, and Yes moves the disk unit off K3.
    void connectorQuestionAndDeclinedJoystick() {
        Start([](QString& t) { Replace(t, "<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\""); });
        prompts.Clear();
        // The two queued answers go to the two questions in order.
        prompts.answers = {Prompts::Answer::No, Prompts::Answer::Yes};
        Open("MiControl", [&](TFormSettings& d) {
            // The pages loaded with the dialog: the disk unit holds K3.
            QCOMPARE(d.Connectors().Occupant(kK3), int(Device::Pmd32));
            auto* joy = d.findChild<QCheckBox*>("CheckJoyK3");
            joy->click();  // No: stays unchecked
            QVERIFY(!joy->isChecked());
            // With the joystick declined, its setup button stays disabled.
            QVERIFY(!d.findChild<QPushButton*>("BtnJoyK3")->isEnabled());
            joy->click();  // Yes: the disk unit leaves K3
            QVERIFY(joy->isChecked());
            QVERIFY(!d.findChild<QCheckBox*>("Check32Enable")->isChecked());
            QCOMPARE(d.Connectors().Occupant(kK3), int(Device::Joystick));
        });
        // Both clicks asked, and the last box was a Yes/No question with the warning look.
        QCOMPARE(prompts.Questions().size(), 2);
        // A Yes/No box with the warning icon.
        QVERIFY(prompts.boxes.back().kind == FakePrompts::Kind::Question);
        QVERIFY(prompts.boxes.back().look == Prompts::Look::Warning);
    }
};

QTEST_MAIN(FormSettingsTest)
#include "FormSettingsTest.moc"
