// The ROM-folder dialog over temporary folders of made-up files and a test
// table of their SHA-1 values: the models' monitor ROMs and the ROM packages
// it writes, Cancel, a hostile folder, and the Model page's name of the
// chosen monitor ROM.
#include <QtTest>

#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "common/Config.h"
#include "common/ConfigDocument.h"
#include "common/IniFile.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "machine/core/ChangeCodes.h"
#include "machine/owner/MachineBuilder.h"
#include "machine/owner/MachineSettings.h"
#include "shell/romfolder/FormRomFolder.h"
#include "shell/romfolder/RomFolderAssistant.h"
#include "shell/settings/FormSettings.h"
#include "tests/common/AsNobody.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/KnownRomEntry.h"
#include "tests/qt/TestProgramDir.h"

namespace {

// Made-up contents: byte i is i * 7 + seed.
QByteArray Pattern(int size, int seed) {
    // Bytes of a made-up dump: each byte is (i * 7 + seed) & 0xFF, so Pattern(4, 1) is 1, 8, 15,
    // 22. Two dumps of one size with different seeds below 256 differ already in their first byte,
    // which keeps the table's entries apart.
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

// Forwards its arguments unchanged to KnownRomEntry. The kind and model are passed as plain
// strings, with "-" as the model of the device row.
KnownRom Entry(const char* name, const QByteArray& bytes, const char* kind, const char* model) {
    return KnownRomEntry(name, bytes, kind, model);
}

// One set of contents for the whole test object. The names in the table (mon1.rom, basic1.rmm,
// ...) differ from the names the tests write (m1.rom, basic1.bin, ...), so any row the dialog
// recognises was matched by its contents, not by its name.
struct Dumps {
    // mon1 and mon2 are both 4096 bytes and differ only in their seed; mon3 is 8192 bytes, the
    // size the Model-3 text asks for.
    QByteArray mon1 = Pattern(4096, 1), mon2 = Pattern(4096, 2), mon3 = Pattern(8192, 3);
    QByteArray mon2aShort = Pattern(2048, 4);  // a "monitor" of 2 KB: too small for any model
    QByteArray monMato8k = Pattern(8192, 5);   // the Mato takes 16 KB only
    // basic2 and basic1 share the size 9216 but not the seed, so only the contents tell these two
    // modules apart.
    QByteArray basic2 = Pattern(9216, 6), basic3 = Pattern(10240, 7), basic1 = Pattern(9216, 8);
    QByteArray device = Pattern(2048, 9);
    // Nine entries: five monitors, three modules and one device ROM. oneModulePerModel adds a
    // tenth entry to its own copy, so this table stays the same for every slot.
    std::vector<KnownRom> table = {
        Entry("mon1.rom", mon1, "monitor", "Model-1"),      Entry("mon2.rom", mon2, "monitor", "Model-2"),
        Entry("mon3.rom", mon3, "monitor", "Model-3"),      Entry("mon2a.rom", mon2aShort, "monitor", "Model-2A"),
        Entry("mato.rom", monMato8k, "monitor", "Model-Mato"), Entry("basic2.rmm", basic2, "module", "Model-2"),
        Entry("basic3.rmm", basic3, "module", "Model-3"),   Entry("basic1.rmm", basic1, "module", "Model-1"),
        Entry("disk.rom", device, "device", "-"),
    };
};

// Creates the parent folders first; if that fails, open fails and the result is false. Truncate
// drops any longer earlier contents, and the result is true only when every byte was written.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Text of Model/<model>/RomFile. The tests compare it with an empty string where no monitor ROM is
// set.
std::string RomFileOf(pugi::xml_node root, const char* model) {
    return ReadElementText(FindChildElement(FindChildElement(FindChildElement(root, "Model"), model), "RomFile"));
}

// Returns the element itself, so callers can read both its "inserted" and "name" attributes.
pugi::xml_node RomModuleOf(pugi::xml_node root, const char* model) {
    return FindChildElement(FindChildElement(FindChildElement(root, "Model"), model), "RomModule");
}

// name -> its RomFile texts
std::map<std::string, std::vector<std::string>> Packages(pugi::xml_node root) {
    // A std::map keyed by package name, so two results compare equal whatever order the packages
    // have in the document. Two packages with one name would merge into one entry.
    std::map<std::string, std::vector<std::string>> all;
    for (pugi::xml_node p : FindChildElement(root, "RomPackages").children("RomPackage")) {
        // operator[] creates the entry even for a package with no RomFile, so such a package still
        // counts in size().
        std::vector<std::string>& files = all[p.attribute("name").value()];
        // pugixml's text().get() gives an empty string for an element with no text, so an empty
        // RomFile adds "".
        for (pugi::xml_node f : p.children("RomFile")) files.push_back(f.text().get());
    }
    return all;
}

}  // namespace

// What the machine owner finds between the settings before the assistant's OK and the value it wrote.
std::vector<int> Codes(const TFormRomFolder& form) { return ChangeCodesBetween(form.Before(), form.Settings()); }

// Each slot builds its own program folder through Open and writes into it. cleanup, which Qt runs
// after every slot, tears the folder and the document down again.
class RomFolderAssistantTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgramDir> prog;
    // The configuration the dialogs write into. Open also points the global ConfigRoot at its
    // root, so ConfigSection and ReadMachineSettings see this same tree.
    std::unique_ptr<ConfigDocument> doc;
    // The dumps and the table used by every slot.
    Dumps d;

    // A program folder whose configuration is open, with edits to its text.
    void Open(const std::function<void(QString&)>& edit = {}) {
        // A fresh program folder each time. The edit callback gets the configuration text before
        // Make writes it, which is how the slots set the current model or add packages.
        prog = std::make_unique<TestProgramDir>();
        QVERIFY(prog->Make(edit, false, true));  // the models start without monitor ROMs
        // The expected stored paths ("roms/m1.rom") are relative to this folder, while files
        // outside it are kept with their full path.
        SetAppDir(prog->Path().toStdString());
        // The file is loaded once only to read its root "version" attribute, which
        // ConfigDocument::Open takes as its second argument.
        pugi::xml_document probe;
        QVERIFY(probe.load_file(prog->Path("Orvik.xml").toStdString().c_str()));
        doc = std::make_unique<ConfigDocument>();
        QCOMPARE(doc->Open(prog->Path("Orvik.xml").toStdString(),
                           probe.document_element().attribute("version").value()),
                 ConfigDocument::OpenOk);
        // The global root must be valid before any dialog is built; cleanup sets it back to a null
        // node.
        ConfigRoot = doc->Root();
    }
    // Replaces the shipped current-model attribute. If the text lacks that exact string, nothing
    // changes and the shipped current model stays.
    static void SetCurrent(QString& text, const char* model) {
        text.replace(QStringLiteral("<Model current=\"Model-C2717\">"), QStringLiteral("<Model current=\"%1\">").arg(model));
    }
    // The list row of the file named name.
    static int RowOf(const TFormRomFolder& f, const std::string& name) {
        // Goes through the plan rows, which match the list rows by index, as Row(i) is used with
        // the same index.
        for (size_t i = 0; i < f.Plan().rows.size(); ++i) {
            const std::string& p = f.Plan().rows[i].path;
            // The size check keeps compare's position in range, where std::string::compare would
            // throw. Matching "/" + name rather than name keeps "basic1.rmm" from matching
            // ".../a-basic1.rmm", whose last 11 characters are "-basic1.rmm".
            if (p.size() >= name.size() + 1 && p.compare(p.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
                return int(i);
        }
        return -1;
    }
    // A missing row gives a text naming the file instead of calling Row with -1, so a failing
    // QCOMPARE shows which file had no row.
    static QString Cell(const TFormRomFolder& f, const std::string& name, int column) {
        const int i = RowOf(f, name);
        return i < 0 ? QStringLiteral("(no row %1)").arg(QString::fromStdString(name)) : f.Row(size_t(i))->text(column);
    }

private slots:
    // Every slot starts with no language file loaded; the slots that compare English texts open it
    // themselves.
    void init() { CloseLanguageFile(); }
    // switchCases calls this itself between cases, and Qt calls it once more after the slot. The
    // null checks and resets make that second call harmless.
    void cleanup() {
        // The document is deactivated before it is destroyed, and ConfigRoot is cleared so it
        // never refers into a freed tree.
        if (doc) doc->Deactivate();
        doc.reset();
        prog.reset();
        ConfigRoot = pugi::xml_node();
        ClearAppDir();
        CloseLanguageFile();
    }

    // One folder with every sort of file: monitors of right and wrong size, modules with and
    // without the .rmm extension, a device ROM and an unknown dump. Then OK, saving, a second run
    // over the same folder, and a run over a folder outside the program folder.
    void setsMonitorsAndCreatesPackages() {
        Open([](QString& t) { SetCurrent(t, "Model-2"); });
        // The trailing slash lets roms + "m1.rom" form a path.
        const QString roms = prog->Path("roms/");
        QVERIFY(WriteFile(roms + "m1.rom", d.mon1));
        QVERIFY(WriteFile(roms + "m2.rom", d.mon2));
        QVERIFY(WriteFile(roms + "m3.rom", d.mon3));
        QVERIFY(WriteFile(roms + "m2a.rom", d.mon2aShort));
        QVERIFY(WriteFile(roms + "mato.rom", d.monMato8k));
        QVERIFY(WriteFile(roms + "basic2.rmm", d.basic2));
        QVERIFY(WriteFile(roms + "basic3.rmm", d.basic3));
        // The expected action starts with "not used:", so a module is taken only with the .rmm
        // extension.
        QVERIFY(WriteFile(roms + "basic1.bin", d.basic1));  // a module without the .rmm extension
        QVERIFY(WriteFile(roms + "disk.rom", d.device));
        // 2048 bytes with seed 77: its contents match no table entry.
        QVERIFY(WriteFile(roms + "mystery.rom", Pattern(2048, 77)));
        // Monitors in a folder outside the program folder are stored with their full path.
        QTemporaryDir outside;
        // 1024 bytes matches no table size, so this file is never recognised; it is only an extra
        // file in the outside folder scanned at the end.
        QVERIFY(WriteFile(outside.path() + "/alfa-none.rom", Pattern(1024, 3)));

        // The compared texts are the English ones from this file.
        OpenLanguageFilePath(ORVIK_SOURCE_DIR "/resources/Lang/English.ini");
        // The constructor already scans the folder and plans the rows, so cells are read without
        // showing the dialog.
        TFormRomFolder form(nullptr, roms.toStdString(), d.table, *doc);
        QCOMPARE(form.windowTitle(), QStringLiteral("ROM folder"));
        using C = TFormRomFolder::Column;
        // Recognised by its contents, though the table calls this dump mon1.rom.
        QCOMPARE(Cell(form, "m1.rom", C::kColRecognised), QStringLiteral("PMD 85-1 monitor"));
        QCOMPARE(Cell(form, "m1.rom", C::kColAction), QStringLiteral("becomes the monitor ROM of PMD 85-1"));
        QCOMPARE(Cell(form, "m3.rom", C::kColAction), QStringLiteral("becomes the monitor ROM of PMD 85-3"));
        // The Model-3 ROM is 8 KB and the Mato's 16 KB; a 2 KB file fills no model's ROM.
        QCOMPARE(Cell(form, "m2a.rom", C::kColAction), QStringLiteral("not set: wrong size for PMD 85-2A (4 to 16 KB needed)"));
        QCOMPARE(Cell(form, "mato.rom", C::kColAction), QStringLiteral("not set: wrong size for Mato (16 KB needed)"));
        QCOMPARE(Cell(form, "basic2.rmm", C::kColAction), QStringLiteral("ROM package \"basic2\" created"));
        QCOMPARE(Cell(form, "basic2.rmm", C::kColPlug), QStringLiteral("plug into PMD 85-2's ROM module"));
        // Only the prefix is checked, so the reason after it may change freely.
        QCOMPARE(Cell(form, "basic1.bin", C::kColAction).left(9), QStringLiteral("not used:"));
        QCOMPARE(Cell(form, "disk.rom", C::kColRecognised), QStringLiteral("disk.rom (device ROM)"));
        QCOMPARE(Cell(form, "mystery.rom", C::kColRecognised), QStringLiteral("unknown dump"));
        // Plugging the BASIC module in is what a user who hands over a folder expects.
        const int b2 = RowOf(form, "basic2.rmm"), b3 = RowOf(form, "basic3.rmm");
        // Both rows must exist before their index goes into Row.
        QVERIFY(b2 >= 0 && b3 >= 0);
        // Both modules are offered checked, including basic3 for Model-3, which is not the current
        // model.
        QCOMPARE(form.Row(size_t(b2))->checkState(C::kColPlug), Qt::Checked);
        QCOMPARE(form.Row(size_t(b3))->checkState(C::kColPlug), Qt::Checked);
        // Unchecking only stops the plugging: the basic3 package is still created, while Model-3's
        // module stays out.
        form.Row(size_t(b3))->setCheckState(C::kColPlug, Qt::Unchecked);
        form.show();
        // A real click on the shown dialog goes through the button's connection, unlike the
        // accept() calls further on.
        QTest::mouseClick(form.findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(form.Changed());

        pugi::xml_node root = doc->Root();
        // Files inside the program folder are stored relative to it.
        QCOMPARE(RomFileOf(root, "Model-1"), std::string("roms/m1.rom"));
        QCOMPARE(RomFileOf(root, "Model-2"), std::string("roms/m2.rom"));
        QCOMPARE(RomFileOf(root, "Model-3"), std::string("roms/m3.rom"));
        // The models whose dumps had the wrong size keep an empty RomFile.
        QCOMPARE(RomFileOf(root, "Model-2A"), std::string());
        QCOMPARE(RomFileOf(root, "Model-Mato"), std::string());
        const auto packages = Packages(root);
        // Exactly two packages: basic1.bin made none.
        QCOMPARE(packages.size(), size_t(2));
        QCOMPARE(packages.at("basic2"), std::vector<std::string>{"roms/basic2.rmm"});
        QCOMPARE(packages.at("basic3"), std::vector<std::string>{"roms/basic3.rmm"});
        QCOMPARE(ReadAttrString(RomModuleOf(root, "Model-2"), "inserted"), std::string("true"));
        QCOMPARE(ReadAttrString(RomModuleOf(root, "Model-2"), "name"), std::string("basic2"));
        // A missing attribute reads as false.
        QVERIFY(!ReadAttrBool(RomModuleOf(root, "Model-3"), "inserted", false));
        // Model-2 is the current model: its monitor and its newly inserted module.
        QCOMPARE(Codes(form), (std::vector<int>{ChangeCode::Model, ChangeCode::RomModuleInserted,
                                                        ChangeCode::RomModule}));
        // The saved document reads back the same.
        QVERIFY(doc->Save());
        ConfigDocument again;
        QCOMPARE(again.Open(prog->Path("Orvik.xml").toStdString(), root.attribute("version").value()), 0);
        QCOMPARE(RomFileOf(again.Root(), "Model-1"), std::string("roms/m1.rom"));
        QCOMPARE(Packages(again.Root()), packages);
        // Deactivated before it leaves scope, like doc in cleanup.
        again.Deactivate();

        // The same folder once more: nothing new, no second package.
        const std::string before = doc->SavedText();
        TFormRomFolder second(nullptr, roms.toStdString(), d.table, *doc);
        // Every file is already set or packaged, so the plan has nothing to do.
        QVERIFY(!second.Plan().HasWork());
        QCOMPARE(Cell(second, "m1.rom", C::kColAction), QStringLiteral("already the monitor ROM of PMD 85-1"));
        QCOMPARE(Cell(second, "basic2.rmm", C::kColAction), QStringLiteral("ROM package \"basic2\" already there"));
        // accept() without showing the dialog, still applying the plan.
        second.accept();
        QVERIFY(!second.Changed());
        QVERIFY(Codes(second).empty());
        QCOMPARE(doc->SavedText(), before);

        // A folder outside the program folder: the full path is stored.
        QVERIFY(WriteFile(outside.path() + "/m1-copy.rom", d.mon1));
        // The outside folder holds m1-copy.rom, with mon1's contents, and the unknown
        // alfa-none.rom. Model-1's monitor is then replaced by the copy, stored with its full
        // path.
        TFormRomFolder out(nullptr, outside.path().toStdString(), d.table, *doc);
        out.accept();
        QCOMPARE(RomFileOf(doc->Root(), "Model-1"), (outside.path() + "/m1-copy.rom").toStdString());
        // Model-1 is not the current model, so its new monitor reports nothing.
        QVERIFY(Codes(out).empty());  // Model-1 is not the current model
    }

    // The shipped configuration starts on Consul 2717: a folder without its monitor makes
    // the first model it gives a monitor the current one, so that the machine boots.
    void currentModelWithoutRomGivesWay() {
        // With no edit, the shipped current model Model-C2717 stays.
        Open();  // Model/current is Model-C2717, no model has a monitor ROM
        const QString roms = prog->Path("roms/");
        // m3.rom is written before m2.rom, yet the switch goes to Model-2: the order of models
        // decides, not the order of files.
        QVERIFY(WriteFile(roms + "m3.rom", d.mon3));
        QVERIFY(WriteFile(roms + "m2.rom", d.mon2));
        QVERIFY(WriteFile(roms + "basic2.rmm", d.basic2));
        OpenLanguageFilePath(ORVIK_SOURCE_DIR "/resources/Lang/English.ini");
        TFormRomFolder form(nullptr, roms.toStdString(), d.table, *doc);
        // Switch target index 1; the check of "current" below shows that it names Model-2.
        QCOMPARE(form.Plan().switchModel, 1);
        auto* summary = form.findChild<QLabel*>("LblSummary");
        QCOMPARE(summary->text(), QStringLiteral("Consul 2717 has no monitor ROM: OK makes PMD 85-2 the current model."));
        form.show();
        // The summary is checked visible only after show(), as a widget whose window is hidden
        // reports isVisible() false.
        QVERIFY(summary->isVisible());
        form.accept();
        // OK wrote the new current model as well as both monitors.
        QCOMPARE(ReadAttrString(FindChildElement(doc->Root(), "Model"), "current"), std::string("Model-2"));
        QCOMPARE(RomFileOf(doc->Root(), "Model-2"), std::string("roms/m2.rom"));
        QCOMPARE(RomFileOf(doc->Root(), "Model-3"), std::string("roms/m3.rom"));
        // The new current model, with its module plugged in.
        QCOMPARE(ReadAttrString(RomModuleOf(doc->Root(), "Model-2"), "name"), std::string("basic2"));
        // The Model code is there because the current model changed.
        QCOMPARE(Codes(form), (std::vector<int>{ChangeCode::Model, ChangeCode::RomModuleInserted,
                                                        ChangeCode::RomModule}));

        // The current model has its monitor now: no switch, nothing to do.
        TFormRomFolder again(nullptr, roms.toStdString(), d.table, *doc);
        // -1 means no switch.
        QCOMPARE(again.Plan().switchModel, -1);
        QVERIFY(!again.Plan().HasWork());
    }

    // Which model takes the place of one without a monitor ROM, by case.
    void switchCases() {
        // One run of the assistant: the current model before, the files in the folder, a model
        // given a monitor file beforehand, and the switchModel index expected.
        struct Case {
            const char* name;
            const char* current;
            std::vector<std::pair<const char*, QByteArray>> folder;
            // The model whose empty RomFile is replaced by had.rom before the document is opened.
            const char* romBefore;  // a model that had a monitor before (its file written), or null
            int expected;           // switchModel
        };
        // In order: no switch when the current model gets its monitor; the first model by order,
        // not by file; Mato's 8 KB dump does not fit, so the Model-3 of m3.rom; no monitor in the
        // folder, so the model that had one; a model of the folder before one that had one; no
        // monitor anywhere; and no switch when the current model had one.
        const Case cases[] = {
            {"the folder sets the current model's monitor", "Model-3", {{"m3.rom", d.mon3}, {"m1.rom", d.mon1}}, nullptr, -1},
            {"the first model in order, not the first file", "Model-C2717", {{"a-m3.rom", d.mon3}, {"b-m2.rom", d.mon2}}, nullptr, 1},
            {"the current model's monitor does not fit", "Model-Mato", {{"mato.rom", d.monMato8k}, {"m3.rom", d.mon3}}, nullptr, 3},
            {"no monitor here: a model that had one", "Model-C2717", {{"basic2.rmm", d.basic2}}, "Model-Alfa", 5},
            {"a model of this folder before one that had one", "Model-C2717", {{"m3.rom", d.mon3}}, "Model-1", 3},
            {"no model has a monitor", "Model-C2717", {{"basic2.rmm", d.basic2}}, nullptr, -1},
            {"the current model had one already", "Model-Alfa", {{"m1.rom", d.mon1}}, "Model-Alfa", -1},
        };
        // Each case gets a fresh program folder and ends with cleanup, so no case sees another's
        // files or document.
        for (const Case& c : cases) {
            // c is captured by reference; the callback runs inside Open while c is still alive.
            Open([&](QString& t) {
                SetCurrent(t, c.current);
                if (c.romBefore) {
                    // Finds the model's element, then the first empty RomFile after it. The text
                    // must hold "<RomFile/>" after that element for the replacement to land in it.
                    const int at = t.indexOf(QStringLiteral("<%1").arg(c.romBefore));
                    const int rom = t.indexOf(QStringLiteral("<RomFile/>"), at);
                    // 10 is the length of "<RomFile/>".
                    t.replace(rom, 10, QStringLiteral("<RomFile>had.rom</RomFile>"));
                }
            });
            // had.rom, relative to the program folder, exists but matches no table entry (4096
            // bytes, seed 99): the model has a monitor file without any dump of the folder.
            if (c.romBefore) QVERIFY(WriteFile(prog->Path("had.rom"), Pattern(4096, 99)));
            const QString roms = prog->Path("roms/");
            QVERIFY(QDir().mkpath(roms));
            for (const auto& [name, bytes] : c.folder) QVERIFY(WriteFile(roms + name, bytes));
            TFormRomFolder form(nullptr, roms.toStdString(), d.table, *doc);
            // The message names the case and the index actually planned.
            QVERIFY2(form.Plan().switchModel == c.expected,
                     qPrintable(QStringLiteral("%1: %2").arg(c.name).arg(form.Plan().switchModel)));
            form.accept();
            const QString now = QString::fromStdString(ReadAttrString(FindChildElement(doc->Root(), "Model"), "current"));
            // With no switch the current model must be unchanged; otherwise it must be the model
            // named by the expected index.
            const QString want = QString::fromLatin1(c.expected < 0 ? c.current : MachineBuilder::ModelName(c.expected));
            QVERIFY2(now == want, c.name);
            // The model switched to must also have a monitor ROM afterwards.
            if (c.expected >= 0) QVERIFY2(ModelHasMonitorRom(doc->Root(), c.expected), c.name);
            // Clears doc, prog and ConfigRoot before the next case opens its own folder.
            cleanup();
        }
    }

    // The user's own package of the same name and the module he plugged in stay as they are.
    void usersPackagesAndModulesStay() {
        // The user's package "BASIC2" differs from the dump's name only in case, and Model-2
        // already has the user's "games" module inserted.
        Open([](QString& t) {
            SetCurrent(t, "Model-2");
            t.replace(QStringLiteral("<RomPackages/>"),
                      QStringLiteral("<RomPackages><RomPackage name=\"BASIC2\"><RomFile>mine.rmm</RomFile></RomPackage>"
                                     "<RomPackage name=\"games\"><RomFile>games.rmm</RomFile></RomPackage></RomPackages>"));
            // Replaces Model-2's whole RomModule element, up to and including its "/>", so the
            // shipped element must be self-closing.
            const int at = t.indexOf(QStringLiteral("<Model-2>"));
            const int rm = t.indexOf(QStringLiteral("<RomModule"), at);
            const int end = t.indexOf(QStringLiteral("/>"), rm);
            t.replace(rm, end + 2 - rm, QStringLiteral("<RomModule inserted=\"true\" name=\"games\"/>"));
        });
        // Checks that the edit took effect before the dialog runs.
        QCOMPARE(ReadAttrString(RomModuleOf(doc->Root(), "Model-2"), "name"), std::string("games"));
        const QString roms = prog->Path("roms/");
        QVERIFY(WriteFile(roms + "basic2.rmm", d.basic2));
        TFormRomFolder form(nullptr, roms.toStdString(), d.table, *doc);
        const int row = RowOf(form, "basic2.rmm");
        QVERIFY(row >= 0);
        // With the user's own module already plugged into the current model, basic2 is offered
        // unchecked.
        QCOMPARE(form.Row(size_t(row))->checkState(TFormRomFolder::kColPlug), Qt::Unchecked);
        form.accept();
        const auto packages = Packages(doc->Root());
        QCOMPARE(packages.at("BASIC2"), std::vector<std::string>{"mine.rmm"});
        // The new package gets " (2)" rather than taking the user's "BASIC2": the names are
        // treated as the same regardless of case.
        QCOMPARE(packages.at("basic2 (2)"), std::vector<std::string>{"roms/basic2.rmm"});
        QCOMPARE(ReadAttrString(RomModuleOf(doc->Root(), "Model-2"), "name"), std::string("games"));
        // A package on its own reports no change code.
        QVERIFY(Codes(form).empty());  // a new package alone changes no machine
    }

    // A ROM module and the RAOM module are never plugged in together: the current model's
    // module is offered unchecked while the RAOM module is in, and checking it takes that out.
    void romModuleAndRaomModule() {
        // The RAOM module is set inserted in the text before the document is opened.
        Open([](QString& t) {
            SetCurrent(t, "Model-2");
            t.replace(QStringLiteral("<RaomModule inserted=\"false\""), QStringLiteral("<RaomModule inserted=\"true\""));
        });
        // Reads Storages/RaomModule's "inserted", false when missing.
        auto raomIn = [&] {
            return ReadAttrBool(FindChildElement(FindChildElement(doc->Root(), "Storages"), "RaomModule"), "inserted", false);
        };
        QVERIFY(raomIn());
        const QString roms = prog->Path("roms/");
        QVERIFY(WriteFile(roms + "basic2.rmm", d.basic2));
        QVERIFY(WriteFile(roms + "basic3.rmm", d.basic3));
        {
            TFormRomFolder form(nullptr, roms.toStdString(), d.table, *doc);
            // basic2 belongs to the current model, whose RAOM module is in, so it is unchecked;
            // basic3 is for Model-3 and stays checked.
            QCOMPARE(form.Row(size_t(RowOf(form, "basic2.rmm")))->checkState(TFormRomFolder::kColPlug), Qt::Unchecked);
            QCOMPARE(form.Row(size_t(RowOf(form, "basic3.rmm")))->checkState(TFormRomFolder::kColPlug), Qt::Checked);
            form.accept();
            // Plugging a module into Model-3 leaves the RAOM module in.
            QVERIFY(raomIn());  // Model-3 is not the current model
            QVERIFY(ReadAttrBool(RomModuleOf(doc->Root(), "Model-3"), "inserted", false));
            QVERIFY(!ReadAttrBool(RomModuleOf(doc->Root(), "Model-2"), "inserted", false));
            QVERIFY(Codes(form).empty());
        }
        // The packages exist now; checking basic2 by hand must take the RAOM module out.
        TFormRomFolder form(nullptr, roms.toStdString(), d.table, *doc);
        QTreeWidgetItem* basic2 = form.Row(size_t(RowOf(form, "basic2.rmm")));
        QCOMPARE(basic2->checkState(TFormRomFolder::kColPlug), Qt::Unchecked);
        basic2->setCheckState(TFormRomFolder::kColPlug, Qt::Checked);
        form.accept();
        QVERIFY(!raomIn());
        QCOMPARE(ReadAttrString(RomModuleOf(doc->Root(), "Model-2"), "name"), std::string("basic2"));
        // The RAOM removal is reported after the module's two codes.
        QCOMPARE(Codes(form), (std::vector<int>{ChangeCode::RomModuleInserted, ChangeCode::RomModule, ChangeCode::Raom}));
    }

    // Two BASIC modules of one model: one module takes one package, so one box is checked.
    void oneModulePerModel() {
        Open();
        // A second Model-1 module of 5120 bytes, added only to this slot's copy of the table.
        const QByteArray other = Pattern(5120, 50);
        std::vector<KnownRom> table = d.table;
        table.push_back(Entry("basic1b.rmm", other, "module", "Model-1"));
        const QString roms = prog->Path("roms/");
        QVERIFY(WriteFile(roms + "a-basic1.rmm", d.basic1));
        QVERIFY(WriteFile(roms + "b-basic1.rmm", other));
        TFormRomFolder form(nullptr, roms.toStdString(), table, *doc);
        QTreeWidgetItem* a = form.Row(size_t(RowOf(form, "a-basic1.rmm")));
        QTreeWidgetItem* b = form.Row(size_t(RowOf(form, "b-basic1.rmm")));
        // a-basic1.rmm is offered checked and the second module of the same model is not.
        QCOMPARE(a->checkState(TFormRomFolder::kColPlug), Qt::Checked);
        QCOMPARE(b->checkState(TFormRomFolder::kColPlug), Qt::Unchecked);
        // Checking b unchecks a at once: a model takes one module, so its boxes act as one choice.
        b->setCheckState(TFormRomFolder::kColPlug, Qt::Checked);
        QCOMPARE(a->checkState(TFormRomFolder::kColPlug), Qt::Unchecked);
        form.accept();
        // The module is named after the table entry, basic1b, not after the file b-basic1.rmm.
        QCOMPARE(ReadAttrString(RomModuleOf(doc->Root(), "Model-1"), "name"), std::string("basic1b"));
        // Both modules still get a package; only the plugging is one per model.
        QCOMPARE(Packages(doc->Root()).size(), size_t(2));
    }

    // Cancel with work pending leaves the document exactly as it was.
    void cancelChangesNothing() {
        Open([](QString& t) { SetCurrent(t, "Model-1"); });
        const QString roms = prog->Path("roms/");
        QVERIFY(WriteFile(roms + "m1.rom", d.mon1));
        QVERIFY(WriteFile(roms + "basic1.rmm", d.basic1));
        const std::string before = doc->SavedText();
        TFormRomFolder form(nullptr, roms.toStdString(), d.table, *doc);
        // There is work to do, so an unchanged document proves Cancel discarded it.
        QVERIFY(form.Plan().HasWork());
        form.show();
        QTest::mouseClick(form.findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!form.Changed());
        QCOMPARE(doc->SavedText(), before);
    }

    // A link out of the folder, a FIFO, a huge sparse file, an unreadable file and two
    // equal files: the scan ends, reads nothing outside the folder, and sets one file.
    void hostileFolder() {
        Open([](QString& t) { SetCurrent(t, "Model-1"); });
        const QString roms = prog->Path("roms/");
        QTemporaryDir outside;
        QVERIFY(WriteFile(outside.path() + "/m3.rom", d.mon3));
        QVERIFY(WriteFile(outside.path() + "/basic3.rmm", d.basic3));
        QVERIFY(QDir().mkpath(roms));
        // An absolute link to a monitor outside the program folder.
        QCOMPARE(::symlink((outside.path() + "/m3.rom").toLocal8Bit().constData(), (roms + "link-m3.rom").toLocal8Bit().constData()), 0);
        // A relative link climbing two levels out of the roms folder into the outside folder's
        // name.
        QCOMPARE(::symlink("../../" + QFileInfo(outside.path()).fileName().toLocal8Bit() + "/basic3.rmm",
                           (roms + "rel-basic3.rmm").toLocal8Bit().constData()), 0);
        const QByteArray fifo = (roms + "pipe.rom").toLocal8Bit();
        // Opening a FIFO for reading blocks until a writer opens it, which is why the scan is
        // watched.
        QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
        {
            const int fd = ::open((roms + "huge.rom").toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            // off_t(64) << 30 is 68,719,476,736 bytes; shifting an int instead would overflow. The
            // file is sparse, so it takes no disk space.
            QCOMPARE(::ftruncate(fd, off_t(64) << 30), 0);  // sparse, 64 GiB
            ::close(fd);
        }
        QVERIFY(WriteFile(roms + "locked.rom", d.mon2));
        // Mode 0: unreadable for anyone but root; checked at the end.
        QCOMPARE(::chmod((roms + "locked.rom").toLocal8Bit().constData(), 0), 0);
        // a.rom and b.rom have mon1's contents: a.rom is expected as Monitor and b.rom as
        // MonitorSpare.
        QVERIFY(WriteFile(roms + "a.rom", d.mon1));
        QVERIFY(WriteFile(roms + "b.rom", d.mon1));
        // Two equal modules: basic1-copy.rmm is expected as Module and basic1.rmm as ModuleSpare.
        QVERIFY(WriteFile(roms + "basic1.rmm", d.basic1));
        QVERIFY(WriteFile(roms + "basic1-copy.rmm", d.basic1));

        // The watchdog: a scan stuck on the FIFO gets a writer that ends it, and fails.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::atomic<bool> timedOut{false};
        // Waits up to 20 s. The predicate copes with spurious wakeups and with done already being
        // set before the wait starts.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            if (cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) return;
            // Set before the writer opens the FIFO, so the main thread sees the timeout once its
            // scan returns.
            timedOut = true;
            // Opening the write end wakes a reader blocked on the FIFO, and closing it gives that
            // reader end of file. Without a reader, the non-blocking open fails and nothing
            // happens.
            const int w = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) ::close(w);
        });
        // On the heap so it can be destroyed before the later forms scan the same folder.
        auto form = std::make_unique<TFormRomFolder>(nullptr, roms.toStdString(), d.table, *doc);
        {
            // Sets done under the lock, then wakes the watchdog, so it ends at once instead of
            // waiting the full 20 s.
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_all();
        watchdog.join();
        QVERIFY2(!timedOut, "the scan waited on the FIFO");

        using Kind = RomFolderRow::Kind;
        // Expected kind of each row; locked.rom is checked separately below, since its result
        // depends on running as root.
        const struct {
            const char* name;
            Kind kind;
        } rows[] = {{"link-m3.rom", Kind::Skipped},    {"rel-basic3.rmm", Kind::Skipped},
                    {"pipe.rom", Kind::Skipped},       {"huge.rom", Kind::Skipped},
                    {"a.rom", Kind::Monitor},          {"b.rom", Kind::MonitorSpare},
                    {"basic1.rmm", Kind::ModuleSpare}, {"basic1-copy.rmm", Kind::Module}};
        for (const auto& r : rows) {
            const int i = RowOf(*form, r.name);
            QVERIFY2(i >= 0, r.name);
            QVERIFY2(form->Plan().rows[size_t(i)].kind == r.kind, r.name);
        }
        // Only a.rom and basic1-copy.rmm may be written.
        form->accept();
        pugi::xml_node root = doc->Root();
        QCOMPARE(RomFileOf(root, "Model-1"), std::string("roms/a.rom"));
        // The link's target had mon3's contents, yet Model-3 stays empty.
        QCOMPARE(RomFileOf(root, "Model-3"), std::string());  // the link led outside
        const auto packages = Packages(root);
        QCOMPARE(packages.size(), size_t(1));
        // The only package holds basic1-copy.rmm.
        QCOMPARE(packages.begin()->second, std::vector<std::string>{"roms/basic1-copy.rmm"});
        form.reset();

        // The locked file: root reads it anyway, so the check runs as nobody in a child.
        const int locked = [&] {
            TFormRomFolder f(nullptr, roms.toStdString(), d.table, *doc);
            return RowOf(f, "locked.rom");
        }();
        QVERIFY(locked >= 0);
        // Root reads a mode-0 file anyway, so the check runs through AsNobody, which the test's
        // own comment says runs as nobody in a child. The folders get mode 0755 so nobody can
        // reach the file at all.
        if (::geteuid() == 0) {
            QCOMPARE(::chmod(prog->Path().toLocal8Bit().constData(), 0755), 0);
            QCOMPARE(::chmod(roms.toLocal8Bit().constData(), 0755), 0);
            const std::string verdict = AsNobody([&] {
                // Calls the scan and the planner directly, without a dialog. The answer is "U" for
                // a row skipped as unreadable, "R" for any other row, and "-" when no row has that
                // path.
                const RomFolderPlan plan = PlanRomFolder(ScanRomFolder(roms.toStdString(), d.table), root);
                std::string said = "-";
                for (const RomFolderRow& r : plan.rows)
                    if (r.path == (roms + "locked.rom").toStdString())
                        said = r.kind == Kind::Skipped && r.skip == RomSkipReason::Unreadable ? "U" : "R";
                return said;
            });
            QCOMPARE(verdict, std::string("U"));
        } else {
            // As a normal user the file is simply unreadable: its row is skipped and Model-2 gets
            // no monitor.
            TFormRomFolder f(nullptr, roms.toStdString(), d.table, *doc);
            QVERIFY(f.Plan().rows[size_t(locked)].kind == Kind::Skipped);
            QCOMPARE(RomFileOf(doc->Root(), "Model-2"), std::string());
        }
    }

    // Names the configuration cannot keep are not stored.
    void storablePaths() {
        // prog->Path() ends with a separator, as app + "roms/m.rom" being stored as "roms/m.rom"
        // shows.
        Open();
        // Paths under the program folder are stored relative to it and others kept whole; an empty
        // result means the name is not stored. A line break, a byte that is not valid UTF-8 or a
        // relative input gives "".
        const std::string app = prog->Path().toStdString();
        const struct {
            std::string path;
            std::string stored;
        } cases[] = {
            {app + "roms/m.rom", "roms/m.rom"},
            {"/elsewhere/m.rom", "/elsewhere/m.rom"},
            {app + "-", app + "-"},          // "-" would be a gap in a package
            {app + "...", app + "..."},      // "..." reads as no file
            {app + "a\\b.rom", app + "a\\b.rom"},  // a relative backslash reads as '/'
            {app + "line\nbreak.rom", ""},
            {app + "bad\xff.rom", ""},
            {"relative.rom", ""},
        };
        // A pure function: no document or dialog is needed.
        for (const auto& c : cases) QCOMPARE(StorableRomPath(c.path), c.stored);
    }

    // A folder that does not exist: the plan records it as unread and the summary says so.
    void unreadableFolderSaysSo() {
        Open();
        // "none" is never created under the program folder.
        TFormRomFolder form(nullptr, prog->Path("none").toStdString(), d.table, *doc);
        QVERIFY(!form.Plan().folderRead);
        QCOMPARE(form.findChild<QLabel*>("LblSummary")->text(), QStringLiteral("The folder cannot be read."));
    }

    // The Model page names the chosen monitor ROM from the table.
    void modelPageNamesTheMonitor() {
        // The Model page is loaded before any dialog runs, so it must name the monitors directly
        // from the table.
        Open([](QString& t) { SetCurrent(t, "Model-2"); });
        QVERIFY(WriteFile(prog->Path("roms/m2.rom"), d.mon2));
        QVERIFY(WriteFile(prog->Path("roms/other.rom"), Pattern(4096, 99)));
        QVERIFY(WriteFile(prog->Path("roms/m2a.rom"), d.mon2aShort));
        // Written straight into the tree through ConfigSection, which uses the ConfigRoot set in
        // Open.
        WriteElementText(ChildForWrite(FindChildElement(ConfigSection("Model"), "Model-2"), "RomFile"), "roms/m2.rom");
        // other.rom matches no table entry, so Model-1's name is "unknown dump".
        WriteElementText(ChildForWrite(FindChildElement(ConfigSection("Model"), "Model-1"), "RomFile"), "roms/other.rom");
        OpenLanguageFilePath(ORVIK_SOURCE_DIR "/resources/Lang/English.ini");
        TFormSettings settings;
        // The paths the open button's file prompt will return are set through prompts.paths.
        FakePrompts prompts;  // boxes only recorded
        settings.SetPrompts(prompts);
        // The names come from this table.
        settings.SetKnownRoms(d.table);
        settings.TabModelShow();
        auto* name = settings.findChild<QLabel*>("LblMonName");
        QVERIFY(name);
        auto radio = [&](const char* n) { return settings.findChild<QAbstractButton*>(n); };
        // The current model, Model-2, is shown first.
        QCOMPARE(name->text(), QStringLiteral("PMD 85-2 monitor"));
        radio("RadioM1")->click();
        QCOMPARE(name->text(), QStringLiteral("unknown dump"));
        radio("RadioM3")->click();  // no file
        // Model-3 has no file, so no name is shown.
        QCOMPARE(name->text(), QString());
        // A file chosen with the open button is named at once.
        prompts.paths = {prog->Path("roms/m2a.rom").toStdString()};
        settings.findChild<QAbstractButton*>("SbMonOpen")->click();
        // The chosen file is shown relative to the program folder.
        QCOMPARE(settings.findChild<QLineEdit*>("EditMon")->text(), QStringLiteral("roms/m2a.rom"));
        // The 2 KB dump is named even though its size fits no model: naming does not check the
        // size.
        QCOMPARE(name->text(), QStringLiteral("PMD 85-2A monitor"));
        // A FIFO chosen as the monitor is not read.
        QCOMPARE(::mkfifo(prog->Path("roms/pipe.rom").toLocal8Bit().constData(), 0644), 0);
        prompts.paths = {prog->Path("roms/pipe.rom").toStdString()};
        settings.findChild<QAbstractButton*>("SbMonOpen")->click();
        // A FIFO that was read would block here, as no watchdog runs in this slot.
        QCOMPARE(name->text(), QStringLiteral("unknown dump"));
    }

    // The settings dialog, loaded before the assistant ran, shows and keeps what it wrote.
    void settingsDialogFollows() {
        // The three pages load the configuration before the assistant writes into it.
        Open([](QString& t) {
            SetCurrent(t, "Model-2");
            t.replace(QStringLiteral("<RomPackages/>"),
                      QStringLiteral("<RomPackages><RomPackage name=\"old\"><RomFile>old.rmm</RomFile></RomPackage></RomPackages>"));
        });
        TFormSettings settings;
        FakePrompts prompts;
        settings.SetPrompts(prompts);
        settings.TabRomPackagesShow();
        settings.TabModelShow();
        settings.TabStoragesShow();
        const QString roms = prog->Path("roms/");
        QVERIFY(WriteFile(roms + "m2.rom", d.mon2));
        QVERIFY(WriteFile(roms + "basic2.rmm", d.basic2));
        TFormRomFolder form(nullptr, roms.toStdString(), d.table, *doc);
        form.accept();
        QVERIFY(form.Changed());
        // Reloads the pages from the document the assistant changed.
        ReloadSettingsPages(settings);
        QCOMPARE(settings.findChild<QLineEdit*>("EditMon")->text(), QStringLiteral("roms/m2.rom"));
        // Read from the document itself: one module file, basic2, inserted.
        const MachineSettings modules = ReadMachineSettings(doc->Root());
        QVERIFY(modules.RomModuleInserted());
        QCOMPARE(modules.RomModuleFiles().size(), size_t(1));
        QCOMPARE(modules.RomModuleFiles()[0].path, std::string("roms/basic2.rmm"));
        QCOMPARE(modules.RomModuleFiles()[0].status, 0);
        // OK on the settings must write back the assistant's values, not the values loaded before
        // it ran.
        settings.BtnOkClick();
        QCOMPARE(RomFileOf(doc->Root(), "Model-2"), std::string("roms/m2.rom"));
        QCOMPARE(ReadAttrString(RomModuleOf(doc->Root(), "Model-2"), "name"), std::string("basic2"));
        QVERIFY(ReadAttrBool(RomModuleOf(doc->Root(), "Model-2"), "inserted", false));
    }

    // Every named control of the dialog and its run-time texts have English keys.
    void everyTextHasAnEnglishKey() {
        Open();
        IniFile ini;
        // Keys are read straight from the file, independent of the language loading the dialog
        // uses.
        QVERIFY(ini.Load(ORVIK_SOURCE_DIR "/resources/Lang/English.ini"));
        const IniFile::Section* section = ini.FindSection("FormRomFolder");
        QVERIFY(section);
        std::set<std::string> keys;
        for (const IniFile::Entry& e : section->entries) keys.insert(e.key);
        // Built before any language file is loaded, as init closed it.
        TFormRomFolder form(nullptr, prog->Path().toStdString(), d.table, *doc);
        QStringList missing;
        // The caption's key has its own form.
        if (!keys.count("form.FormRomFolder.Caption")) missing << "caption";
        for (QWidget* w : form.findChildren<QWidget*>()) {
            const QString n = w->objectName();
            // Skipped: unnamed widgets, Qt's internal "qt_" children and widgets whose text is set
            // at run time.
            if (n.isEmpty() || n.startsWith("qt_") || w->property("dynamicText").toBool()) continue;
            QString kind;
            // Only buttons and labels have caption keys; other named widgets are not checked.
            if (qobject_cast<QPushButton*>(w)) kind = "button";
            else if (qobject_cast<QLabel*>(w)) kind = "label";
            if (!kind.isEmpty() && !keys.count((kind + "." + n + ".Caption").toStdString())) missing << n;
        }
        auto* list = form.findChild<QTreeWidget*>("LvRomFolder");
        // Column keys are numbered from 1, so columnCount() is the last.
        for (int c = 1; c <= list->columnCount(); ++c)
            if (!keys.count("listView.LvRomFolder.Column" + std::to_string(c))) missing << QString("column %1").arg(c);
        // The run-time texts the dialog asks for.
        QFile src(ORVIK_SOURCE_DIR "/shell/romfolder/FormRomFolder.cpp");
        QVERIFY(src.open(QIODevice::ReadOnly));
        const QString code = QString::fromUtf8(src.readAll());
        static const QRegularExpression asked(QStringLiteral("Text\\(\"(text\\.[A-Za-z.]+)\""));
        int seen = 0;
        // seen counts the matches, and more than ten are required, so a regex that stopped
        // matching cannot pass with an empty list.
        for (auto it = asked.globalMatch(code); it.hasNext(); ++seen) {
            const std::string key = it.next().captured(1).toStdString();
            if (!keys.count(key)) missing << QString::fromStdString(key);
        }
        QVERIFY(seen > 10);
        // Further keys the dialog needs are listed here by hand.
        for (const char* key : {"text.ChooseFolder.Title", "text.RomName.Unknown", "text.RomName.OfModel",
                                "text.RomKind.Monitor"})
            if (!keys.count(key)) missing << key;
        // The settings dialog needs the ROM naming texts too.
        const IniFile::Section* settings = ini.FindSection("FormSettings");
        for (const char* key : {"radio.RadioMM.Caption", "text.RomName.Unknown", "text.RomName.OfModel", "text.RomName.Unsorted",
                                "text.RomKind.Monitor", "text.RomKind.Module", "text.RomKind.Device", "text.RomKind.Rom"}) {
            bool found = false;
            for (const IniFile::Entry& e : settings->entries) found = found || e.key == key;
            if (!found) missing << QString("FormSettings ") + key;
        }
        // Every missing key is reported at once.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        // The walk puts the file's texts on the dialog.
        OpenLanguageFilePath(ORVIK_SOURCE_DIR "/resources/Lang/English.ini");
        TFormRomFolder translated(nullptr, prog->Path().toStdString(), d.table, *doc);
        // Built after the language file is loaded: the third column's header has the English text.
        QCOMPARE(translated.findChild<QTreeWidget*>("LvRomFolder")->headerItem()->text(2), QStringLiteral("What OK does"));
    }
};

// Creates the application object the dialogs need and runs each private slot with init and cleanup
// around it.
QTEST_MAIN(RomFolderAssistantTest)
#include "RomFolderAssistantTest.moc"
