// What a start and an exit leave in the configuration, and that loading the
// settings pages writes nothing. The expected documents are the shipped
// configuration (and its edits the window tests start from) with the changes
// the start makes: they were taken once from the start that still ran the
// settings dialog's load and OK, and checked by hand against the rules of the
// document (the dialog's loading rules, its OK writing what differs, the
// device choice of the Sound page).
#include <QtTest>

#include <sstream>

#include "common/Config.h"
#include <portaudio.h>

#include <algorithm>

#include "machine/sound/SoundDevices.h"
#include "shell/FormMain.h"
#include "shell/settings/FormSettings.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/NullSoundOutput.h"

namespace {

struct Change {
    const char* path;  // element path under the root, "/" between names
    const char* attribute;
    const char* value;  // nullptr: the element's text is cleared
};

struct Row {
    const char* name;
    std::vector<std::pair<QString, QString>> edits;  // of the configuration's text
    std::vector<Change> changes;                     // the start's, besides the sound device
    int questions = 0;                               // asked at the start (answered No)
};

const QString kGames =
    "<RomPackages><RomPackage name=\"games\"><File>idle.rom</File></RomPackage></RomPackages>";

std::vector<Row> Rows() {
    return {
        {"shipped", {}, {}},
        {"Model-2A, muted", {{"current=\"Model-C2717\"", "current=\"Model-2A\""}, {"mute=\"false\"", "mute=\"true\""}}, {}},
        {"Model-3, standard colours",
         {{"current=\"Model-C2717\"", "current=\"Model-3\""}, {"color-profile=\"multicolor\"", "color-profile=\"standard\""}},
         {}},
        {"colour profile", {{"color-profile=\"multicolor\"", "color-profile=\"color\""}}, {}},
        {"device 0", {{"device-index=\"-1\"", "device-index=\"0\""}}, {}},
        {"no device found before", {{"device-index=\"-1\"", "device-index=\"-2\""}}, {}},
        {"device not there", {{"device-index=\"-1\"", "device-index=\"999\""}}, {}},
        {"PMD-32", {{"<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\""}}, {}},
        {"joystick on K3", {{"<Gpio0 connected=\"false\"", "<Gpio0 connected=\"true\""}}, {}},
        {"mouse and plotter", {{"<Mouse type=\"none\"", "<Mouse type=\"poly8\""}, {"<Printer type=\"none\"", "<Printer type=\"bt100\""}}, {}},
        {"ROM module",
         {{"<RomPackages/>", kGames},
          {"<Model-C2717>\n      <RomFile/>\n      <RomModule inserted=\"false\" name=\"\"/>",
           "<Model-C2717>\n      <RomFile/>\n      <RomModule inserted=\"true\" name=\"games\"/>"}},
         {}},
        // The dialog's rules: what the start writes back.
        {"ROM module and RAOM module",
         {{"<RomPackages/>", kGames},
          {"<Model-C2717>\n      <RomFile/>\n      <RomModule inserted=\"false\" name=\"\"/>",
           "<Model-C2717>\n      <RomFile/>\n      <RomModule inserted=\"true\" name=\"games\"/>"},
          {"<RaomModule inserted=\"false\"", "<RaomModule inserted=\"true\""}},
         {{"Model/Model-C2717/RomModule", "inserted", "false"}}},
        {"module package in another case",
         {{"<RomPackages/>", kGames},
          {"<Model-C2717>\n      <RomFile/>\n      <RomModule inserted=\"false\" name=\"\"/>",
           "<Model-C2717>\n      <RomFile/>\n      <RomModule inserted=\"true\" name=\"GAMES\"/>"}},
         {{"Model/Model-C2717/RomModule", "name", "games"}}},
        {"module package missing",
         {{"<Model-C2717>\n      <RomFile/>\n      <RomModule inserted=\"false\" name=\"\"/>",
           "<Model-C2717>\n      <RomFile/>\n      <RomModule inserted=\"true\" name=\"nowhere\"/>"}},
         {{"Model/Model-C2717/RomModule", "inserted", "false"}, {"Model/Model-C2717/RomModule", "name", ""}}},
        {"unknown model", {{"current=\"Model-C2717\"", "current=\"Model-9\""}}, {{"Model", "current", "Model-C2717"}}},
        {"compatibility of Model-3 while Model-2 runs",
         {{"current=\"Model-C2717\"", "current=\"Model-2\""},
          {"<Model-3 compatibility-mode=\"false\"", "<Model-3 compatibility-mode=\"true\""}},
         {{"Model/Model-3", "compatibility-mode", "false"}}},
        {"unknown screen words",
         {{"half-pass=\"b50\"", "half-pass=\"b33\""}, {"color-profile=\"multicolor\"", "color-profile=\"sepia\""}},
         {{"Screen", "half-pass", "b50"}, {"Screen", "color-profile", "multicolor"}}},
        {"volumes", {{"volume-speaker=\"90\"", "volume-speaker=\"150\""}, {" volume-tape=\"50\"", ""}},
         {{"Sound", "volume-speaker", "90"}, {"Sound", "volume-tape", "50"}}},
        // Asked whether the joystick leaves K3: No, so the disk unit stays off.
        {"joystick and PMD-32 on K3",
         {{"<Gpio0 connected=\"false\"", "<Gpio0 connected=\"true\""}, {"<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\""}},
         {{"Storages/PMD-32", "connected", "false"}},
         1},
    };
}

// The Sound page's choice on ALSA: a stored device that is listed, else the
// default output device, else the first; -1 with none listed notes that
// none was found (-2), and -2 leaves the library alone.
int ChosenDevice(int stored) {
    if (stored == kSoundDeviceNone) return stored;
    std::vector<int> outputs;
    for (const SoundDeviceEntry& d : SoundDevicesOfHostApi(paALSA))
        if (d.maxOutputChannels > 0) outputs.push_back(d.index);
    auto listed = [&outputs](int d) { return std::find(outputs.begin(), outputs.end(), d) != outputs.end(); };
    if (outputs.empty()) return stored == -1 ? kSoundDeviceNone : stored;
    if (listed(stored)) return stored;
    const int byDefault = SoundDefaultOutputDevice(paALSA);
    return listed(byDefault) ? byDefault : outputs.front();
}

pugi::xml_node At(pugi::xml_node root, const QString& path) {
    pugi::xml_node n = root;
    for (const QString& part : path.split('/')) n = FindChildElement(n, part.toStdString().c_str());
    return n;
}

std::string Text(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

std::string Text(pugi::xml_node node) {
    std::ostringstream out;
    node.print(out);
    return out.str();
}

// What the exit writes, taken from the expected document.
void CopyExitValues(pugi::xml_node from, pugi::xml_node to) {
    const std::vector<std::pair<const char*, const char*>> exit = {{"Screen", "x"},  {"Screen", "y"},  {"Screen", "size"},
                                                                   {"Options", "x"}, {"Options", "y"}, {"Options", "page"},
                                                                   {"General", "pause-on-focus-lost"}};
    for (const auto& [section, attribute] : exit)
        FindChildElement(to, section).attribute(attribute).set_value(FindChildElement(from, section).attribute(attribute).value());
}

}  // namespace

class StartSettingsTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    // The boxes of the start stay in prompts.
    void Start(const Row& row) {
        Make([&row](QString& t) {
            for (const auto& [from, to] : row.edits) {
                QVERIFY2(t.contains(from), qPrintable(from));
                t.replace(from, to);
            }
        });
        if (!QTest::currentTestFailed()) Open();
    }

private slots:
    void initTestCase() {
        UseNullSoundOutput();
    }
    void cleanup() { Stop(); }

    void startAndExitWriteWhatTheRulesSay() {
        for (const Row& row : Rows()) {
            Start(row);
            if (QTest::currentTestFailed()) return;
            pugi::xml_document expected;
            QVERIFY(expected.load_string(prog->Read("Orvik.xml").constData()));
            pugi::xml_node root = expected.child("Orvik");
            for (const Change& c : row.changes) {
                pugi::xml_node e = At(root, c.path);
                QVERIFY2(e, c.path);
                if (!e.attribute(c.attribute)) e.append_attribute(c.attribute);
                e.attribute(c.attribute).set_value(c.value);
            }
            pugi::xml_node sound = root.child("Sound");
            const int stored = sound.attribute("device-index").as_int();
            const int device = ReadAttrInt(ConfigSection("Sound"), "device-index", -100);
            QCOMPARE(device, ChosenDevice(stored));
            sound.attribute("device-index").set_value(device);
            QVERIFY2(prompts.Questions().size() == row.questions, row.name);
            QVERIFY2(int(prompts.boxes.size()) == row.questions, row.name);

            form->close();
            form.reset();
            pugi::xml_document saved;
            QVERIFY(saved.load_string(prog->Read("Orvik.xml").constData()));
            CopyExitValues(saved.child("Orvik"), root);
            if (Text(saved) != Text(expected))
                qWarning("%s\nsaved:\n%s\nexpected:\n%s", row.name, Text(saved).c_str(), Text(expected).c_str());
            QVERIFY2(Text(saved) == Text(expected), row.name);
            cleanup();
        }
    }

    void loadingThePagesWritesNothing() {
        for (const Row& row : Rows()) {
            Start(row);
            if (QTest::currentTestFailed()) return;
            prompts.Clear();  // the start's question
            // Values the pages show otherwise than stored: a volume out of
            // range, no device chosen, the printer on a port that is not there.
            pugi::xml_node sound = ConfigSection("Sound");
            sound.attribute("volume-speaker").set_value(150);
            sound.attribute("device-index").set_value(-1);
            ConfigSection("Printer").attribute("on-lpt").set_value("true");
            const std::string before = Text(ConfigRoot);
            TFormSettings& settings = *form->FormSettings();
            settings.LoadAllPages();
            QVERIFY2(Text(ConfigRoot) == before, row.name);
            // Shown, as the dialog's own run shows it (the Sound page lists the devices then).
            for (int page = 0; page < TFormSettings::kPageCount; ++page) {
                settings.SelectPage(page);
                settings.show();
                QCoreApplication::processEvents();
                settings.hide();
            }
            QVERIFY2(Text(ConfigRoot) == before, row.name);
            QVERIFY2(prompts.boxes.empty(), row.name);
            cleanup();
        }
    }
};

QTEST_MAIN(StartSettingsTest)
#include "StartSettingsTest.moc"
