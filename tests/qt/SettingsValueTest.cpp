// The settings pages load from a settings value and write into one: a page
// shows the stored value as the pages show it and writes the same value back
// for every model; OK writes what the controls changed with the one writer,
// and the value it hands on gives the change codes, row by row of edits made
// in the controls.
#include <QtTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Config.h"
#include "common/ConfigLocation.h"
#include "common/Lang.h"
#include "machine/core/ChangeCodes.h"
#include "shell/settings/FormSettings.h"
#include "shell/settings/logic/FileAssociations.h"
#include "shell/settings/logic/SettingsValue.h"
#include "shell/settings/pages/SettingsPage.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/NullSoundOutput.h"
#include "tests/settings/SettingsTestDoc.h"

namespace {

namespace CC = ChangeCode;

// The default document with a ROM package and no sound device chosen (the
// Sound page then lists none while hidden, as after a start that found none).
std::string TestXml() {
    std::string xml = kSettingsXml;
    auto replace = [&xml](const std::string& from, const std::string& to) {
        const size_t at = xml.find(from);
        if (at != std::string::npos) xml.replace(at, from.size(), to);
    };
    replace("<RomPackages/>", "<RomPackages><RomPackage name=\"Basic\"><RomFile>basic.rmm</RomFile></RomPackage>"
                              "<RomPackage name=\"Disk\"><RomFile>disk.rmm</RomFile></RomPackage></RomPackages>");
    replace("device-index=\"-1\"", "device-index=\"-2\"");
    return xml;
}

void SetAttr(pugi::xml_node root, const std::string& path, const char* attr, const char* value) {
    pugi::xml_node n = At(root, path);
    if (!n.attribute(attr)) n.append_attribute(attr);
    n.attribute(attr).set_value(value);
}

// Control edits as the user makes them.
void Check(TFormSettings& d, const char* name, bool on) {
    auto* b = d.findChild<QAbstractButton*>(name);
    QVERIFY2(b, name);
    b->setChecked(on);
}
void Click(TFormSettings& d, const char* name) {
    auto* b = d.findChild<QAbstractButton*>(name);
    QVERIFY2(b, name);
    b->click();
}
void Pick(TFormSettings& d, const char* name, int index) {
    auto* c = d.findChild<QComboBox*>(name);
    QVERIFY2(c, name);
    c->setCurrentIndex(index);
    emit c->activated(index);
}
void Slide(TFormSettings& d, const char* name, int value) {
    auto* s = d.findChild<QSlider*>(name);
    QVERIFY2(s, name);
    s->setValue(value);
}
// No model button checked (the user cannot get there; the page still reads it).
void UncheckModel(TFormSettings& d, const char* name) {
    auto* r = d.findChild<QRadioButton*>(name);
    QVERIFY2(r, name);
    r->setAutoExclusive(false);
    r->setChecked(false);
}
// The Sound page's device list as a host with these device numbers has it,
// the first one chosen; none listed when empty.
void ListDevices(TFormSettings& d, const std::vector<int>& numbers) {
    auto* c = d.findChild<QComboBox*>("CbAudioDevice");
    QVERIFY(c);
    c->clear();
    for (int n : numbers) c->addItem(QString("device %1").arg(n), n);
    c->setCurrentIndex(numbers.empty() ? -1 : 0);
}

struct Expect {
    std::string path, attr, value;
};

struct Case {
    const char* name;
    std::function<void(pugi::xml_node)> before;
    std::function<void(TFormSettings&)> edit;
    std::vector<int> codes;
    std::vector<Expect> after;
    // What the file and folder dialogs choose, in turn.
    std::deque<std::string> chosen = {};
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"NoChange", nullptr, nullptr, {}, {{"Model", "current", "Model-C2717"}}},
        {"ModelChosen", nullptr, [](auto& d) { Check(d, "RadioM1", true); }, {CC::Model}, {{"Model", "current", "Model-1"}}},
        {"NoModelCheckedIsConsul", [](auto r) { SetAttr(r, "Model", "current", "Model-1"); },
         [](auto& d) { UncheckModel(d, "RadioM1"); }, {CC::Model}, {{"Model", "current", "Model-C2717"}}},
        // A stored monitor whose file is missing stays stored until the user ejects it.
        {"MissingMonitorKeepsPath", [](auto r) { At(r, "Model/Model-C2717/RomFile").text().set("roms/gone.rom"); },
         nullptr, {}, {{"Model/Model-C2717/RomFile", "", "roms/gone.rom"}}},
        {"MonitorClearedByUser", [](auto r) { At(r, "Model/Model-C2717/RomFile").text().set("roms/gone.rom"); },
         [](auto& d) { Click(d, "SbMonEject"); }, {CC::Model}, {{"Model/Model-C2717/RomFile", "", ""}}},
        {"OtherModelsRomUntouched", [](auto r) { At(r, "Model/Model-1/RomFile").text().set("m1.rom"); },
         [](auto& d) {
             Check(d, "RadioM2", true);
             Click(d, "SbMonOpen");
         },
         {CC::Model}, {{"Model/Model-1/RomFile", "", "m1.rom"}, {"Model/Model-2/RomFile", "", "m2.rom"}}, {"m2.rom"}},
        {"CompatibilityWhateverModel", nullptr, [](auto& d) { Check(d, "CheckM3Comp", true); }, {CC::Compatibility},
         {{"Model/Model-3", "compatibility-mode", "true"}}},
        {"Ram256kOnModel3", [](auto r) { SetAttr(r, "Model", "current", "Model-3"); },
         [](auto& d) { Check(d, "Check256k", true); }, {CC::Ram256k, CC::Model}, {{"Model/Model-3", "ram256k", "true"}}},
        {"PackagePickedAgain", nullptr, [](auto& d) { Pick(d, "CbPkg", -1); }, {CC::RomModule},
         {{"Model/Model-C2717/RomModule", "inserted", "false"}}},
        {"PackageIgnoredOnMato", [](auto r) { SetAttr(r, "Model", "current", "Model-Mato"); },
         [](auto& d) { Pick(d, "CbPkg", -1); }, {}, {}},
        {"RomModuleInserted", nullptr,
         [](auto& d) {
             Check(d, "CheckInsertRm", true);
             Pick(d, "CbPkg", 0);
         },
         {CC::RomModuleInserted, CC::RomModule},
         {{"Model/Model-C2717/RomModule", "inserted", "true"}, {"Model/Model-C2717/RomModule", "name", "Basic"}}},
        {"RomModuleWithoutPackage", nullptr, [](auto& d) { Check(d, "CheckInsertRm", true); }, {CC::RomModule},
         {{"Model/Model-C2717/RomModule", "inserted", "false"}, {"Model/Model-C2717/RomModule", "name", ""}}},
        {"FullDisplay", nullptr, [](auto& d) { Pick(d, "CbDispMode", 0); }, {CC::HalfPass}, {{"Screen", "half-pass", "off"}}},
        {"HalfPass75", nullptr, [](auto& d) { Pick(d, "CbHalfpass", 0); }, {CC::HalfPass}, {{"Screen", "half-pass", "b75"}}},
        {"Lcd", nullptr, [](auto& d) { Pick(d, "CbDispMode", 2); }, {CC::HalfPass}, {{"Screen", "half-pass", "lcd"}}},
        {"ProfileAndPalette", nullptr,
         [](auto& d) {
             Pick(d, "CbColor", 1);
             Pick(d, "CbPallette", 1);
         },
         {CC::Colors, CC::Colors}, {{"Screen", "color-profile", "standard"}, {"Screen", "color-pallette", "video"}}},
        {"UserColours", [](auto r) { SetAttr(r, "Screen", "color-profile", "color"); },
         [](auto& d) {
             Pick(d, "CbAttr01", 9);
             Pick(d, "CbAttr11", 0);
         },
         {CC::Colors}, {{"Screen", "attr00", "white"}, {"Screen", "attr01", "red"}, {"Screen", "attr11", "black"}}},
        // White picked for a colour word the value does not know: nothing changed.
        {"UnknownColourReadsWhite",
         [](auto r) {
             SetAttr(r, "Screen", "color-profile", "color");
             SetAttr(r, "Screen", "attr10", "Aqua");
         },
         [](auto& d) { Pick(d, "CbAttr10", 15); }, {}, {{"Screen", "attr10", "Aqua"}}},
        {"UserColoursOnlyWithDefined", nullptr, [](auto& d) { Pick(d, "CbAttr00", 9); }, {},
         {{"Screen", "attr00", "white"}}},
        {"VideoInterrupt", nullptr, [](auto& d) { Check(d, "CheckIntVideoCPU", true); }, {CC::VideoInterrupt, CC::Model},
         {{"Screen", "video-cpu-interrupt", "true"}}},
        // With no device listed the stored number stays.
        {"NoDeviceListed", [](auto r) { SetAttr(r, "Sound", "device-index", "-1"); },
         [](auto& d) { ListDevices(d, {}); }, {}, {{"Sound", "device-index", "-1"}}},
        {"DeviceMissingReadsMinusOne", [](auto r) { At(r, "Sound").remove_attribute("device-index"); },
         [](auto& d) { ListDevices(d, {0}); }, {CC::SoundDevice}, {{"Sound", "device-index", "0"}}},
        {"Volume", nullptr, [](auto& d) { Slide(d, "TrackVolumeTape", 40); }, {CC::Volumes},
         {{"Sound", "volume-tape", "40"}, {"Sound", "volume-speaker", "90"}}},
        {"VolumeMissing", [](auto r) { At(r, "Sound").remove_attribute("volume-speaker"); }, nullptr, {CC::Volumes},
         {{"Sound", "volume-speaker", "90"}}},
        {"Mute", nullptr, [](auto& d) { Check(d, "CheckMute", true); }, {CC::Volumes}, {{"Sound", "mute", "true"}}},
        {"NoneToMusica", nullptr, [](auto& d) { Pick(d, "CbMusicIF", 1); }, {CC::SoundDevice, CC::Musica},
         {{"Sound", "sound-if", "musica"}}},
        {"Mif85ToMusica", [](auto r) { SetAttr(r, "Sound", "sound-if", "mif85"); },
         [](auto& d) { Pick(d, "CbMusicIF", 1); }, {CC::SoundDevice, CC::Musica, CC::Mif85}, {{"Sound", "sound-if", "musica"}}},
        {"Keyboard", nullptr, [](auto& d) { Check(d, "CheckNumpad", true); }, {CC::Keyboard},
         {{"Controls/Keyboard", "use-numpad", "true"}, {"Controls/Keyboard", "change-zy", "false"}}},
        {"MouseChosen", nullptr, [](auto& d) { Check(d, "RbMousePoly8", true); }, {CC::Mouse},
         {{"Controls/Mouse", "type", "poly8"}}},
        // A mouse word the value does not know reads as none, shown as none: nothing to write.
        {"MouseWordInCapitals", [](auto r) { SetAttr(r, "Controls/Mouse", "type", "M602"); }, nullptr, {},
         {{"Controls/Mouse", "type", "M602"}}},
        {"HideCursorMissingReadsTrue", [](auto r) { At(r, "Controls/Mouse").remove_attribute("hide-cursor"); },
         [](auto& d) { Check(d, "CheckMouseHideCursor", true); }, {}, {{"Controls/Mouse", "hide-cursor", "<none>"}}},
        {"HideCursorOff", nullptr, [](auto& d) { Check(d, "CheckMouseHideCursor", false); }, {CC::Mouse},
         {{"Controls/Mouse", "hide-cursor", "false"}}},
        {"JoystickK4", nullptr, [](auto& d) { Check(d, "CheckJoyK4", true); }, {CC::Joystick},
         {{"Controls/Joystick/Gpio1", "connected", "true"}, {"Controls/Joystick/Gpio0", "connected", "false"}}},
        {"JoystickDialogChanged", nullptr, [](auto& d) { d.SetJoystickChanged(true); }, {CC::Joystick}, {}},
        {"RaomInserted", nullptr,
         [](auto& d) {
             Check(d, "CheckRaomEnable", true);
             Pick(d, "CbRaomPkg", 1);
         },
         {CC::RaomInserted, CC::Raom},
         {{"Storages/RaomModule", "inserted", "true"}, {"Storages/RaomModule", "name", "Disk"},
          {"Storages/RaomModule", "hw-version", "chtf"}}},
        {"RaomVersion", nullptr, [](auto& d) { Pick(d, "CbRaomVer", 1); }, {CC::Raom},
         {{"Storages/RaomModule", "hw-version", "kuvi"}, {"Storages/RaomModule", "inserted", "false"}}},
        {"RaomWithoutPackage", nullptr, [](auto& d) { Check(d, "CheckRaomEnable", true); }, {CC::Raom},
         {{"Storages/RaomModule", "inserted", "false"}, {"Storages/RaomModule", "name", ""}}},
        {"RaomImageMissingKept", [](auto r) { At(r, "Storages/RaomModule").text().set("gone.rwm"); }, nullptr, {},
         {{"Storages/RaomModule", "", "gone.rwm"}}},
        {"KzdConnected", nullptr, [](auto& d) { Check(d, "CheckKzdEnable", true); }, {CC::Kzd1Connection},
         {{"Storages/KZD-1", "connected", "true"}, {"Storages/KZD-1", "port", "gpio1"}}},
        {"KzdPort", nullptr, [](auto& d) { Check(d, "RadioKzdK3", true); }, {CC::Kzd1Connection},
         {{"Storages/KZD-1", "port", "gpio0"}}},
        {"Pmd30", nullptr,
         [](auto& d) {
             Check(d, "Check30Enable", true);
             Check(d, "Check30Wp", true);
         },
         {CC::Pmd30Connection, CC::Pmd30WriteProtect}, {{"Storages/PMD-30", "connected", "true"}}},
        {"Pmd32Unit", nullptr,
         [](auto& d) {
             Check(d, "Check32Enable", true);
             Check(d, "Check32SD", true);
         },
         {CC::Pmd32Unit, CC::Pmd32Unit},
         {{"Storages/PMD-32", "connected", "true"}, {"Storages/PMD-32", "extra-commands", "true"}}},
        {"Pmd32MissingImageKept", [](auto r) { At(r, "Storages/PMD-32/DriveA").text().set("gone.p32"); }, nullptr, {},
         {{"Storages/PMD-32/DriveA", "", "gone.p32"}}},
        {"Pmd32EjectedImage", [](auto r) { At(r, "Storages/PMD-32/DriveA").text().set("a.p32"); },
         [](auto& d) {
             Check(d, "Check32Enable", true);
             Click(d, "Sb32aEject");
         },
         {CC::Pmd32Unit, CC::Pmd32ProtectA, CC::Pmd32ImageA},
         {{"Storages/PMD-32/DriveA", "", ""}, {"Storages/PMD-32/DriveA", "write-protect", "true"}}},
        {"SdRoot",
         [](auto r) {
             SetAttr(r, "Storages/PMD-32", "connected", "true");
             SetAttr(r, "Storages/PMD-32", "extra-commands", "true");
         },
         [](auto& d) { Click(d, "SbRootPath"); }, {CC::Pmd32Unit}, {{"Storages/PMD-32/SD-Root", "", "sd"}}, {"sd"}},
        {"Pmd32DuplicateTakenOut",
         [](auto r) {
             At(r, "Storages/PMD-32/DriveA").text().set("a.p32");
             At(r, "Storages/PMD-32/DriveC").text().set("A.P32");
         },
         nullptr, {CC::Pmd32ImageC}, {{"Storages/PMD-32/DriveA", "", "a.p32"}, {"Storages/PMD-32/DriveC", "", ""}}},
        {"Bt100Chosen", nullptr, [](auto& d) { Check(d, "RbPrtBt100", true); }, {CC::Bt100}, {{"Printer", "type", "bt100"}}},
        {"Bt100Dropped", [](auto r) { SetAttr(r, "Printer", "type", "bt100"); },
         [](auto& d) { Check(d, "RbPrtNone", true); }, {CC::Bt100}, {{"Printer", "type", "none"}}},
        {"BtToCentronics", [](auto r) { SetAttr(r, "Printer", "type", "bt100"); },
         [](auto& d) { Check(d, "CbPrtCentronics", true); }, {CC::Bt100, CC::Centronics}, {{"Printer", "type", "centronics"}}},
        // The Centronics printer's connection is shown, never written.
        {"CentronicsNotWritten", nullptr,
         [](auto& d) {
             Pick(d, "CbPrtConnector", 2);
             Check(d, "CheckInvData", true);
             Check(d, "RbToFile", true);
             Check(d, "CheckOnlyText", true);
         },
         {},
         {{"Printer", "port", "gpio0"}, {"Printer", "neg-data", "<none>"}, {"Printer", "mode", "<none>"},
          {"Printer", "only-text", "<none>"}}},
        {"DebuggerHints", nullptr, [](auto& d) { Check(d, "CheckHintDbg", true); }, {CC::DebuggerHints},
         {{"General", "show-hint-in-debugger", "true"}}},
        {"PlaceBarWithoutCode", nullptr,
         [](auto& d) {
             Check(d, "CheckShowPlaceBar", false);
             Check(d, "CheckInfoFS", false);
         },
         {},
         {{"General", "show-place-bar-on-file-dialog", "false"}, {"General", "show-info-on-enter-full-screen", "false"}}},
        // The PMD-32 leaves K3 to the BT100.
        {"StepOrder", [](auto r) { SetAttr(r, "Storages/PMD-32", "connected", "true"); },
         [](auto& d) {
             Check(d, "CheckHintDbg", true);
             Check(d, "Check32Enable", false);
             Check(d, "RbPrtBt100", true);
             Pick(d, "CbMusicIF", 1);
             Check(d, "RadioM3", true);
             Check(d, "Check256k", true);
             Check(d, "RbMouse602", true);
             Pick(d, "CbDispMode", 2);
         },
         {CC::Model, CC::Ram256k, CC::Model, CC::HalfPass, CC::SoundDevice, CC::Musica, CC::Mouse, CC::Pmd32Unit, CC::Bt100,
          CC::DebuggerHints},
         {}},
    };
    return cases;
}

// A combo box whose items carry numbers stands for them.
bool CarriesNumbers(const QComboBox& combo) { return combo.count() > 0 && combo.itemData(0).isValid(); }

// What a bound control shows, asked of the widgets themselves.
int Shown(const QWidget& page, const setpage::Bound& b) {
    if (b.controls.size() > 1) {
        int checked = -1;
        for (size_t i = 0; i < b.controls.size(); ++i)
            if (page.findChild<QRadioButton*>(b.controls[i])->isChecked()) checked = int(i);
        return checked;
    }
    QWidget* w = page.findChild<QWidget*>(b.controls[0]);
    if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (CarriesNumbers(*combo)) return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
        return combo->currentIndex();
    }
    return qobject_cast<QSlider*>(w)->value();
}
// The user's edit of a bound control.
void Edit(const QWidget& page, const setpage::Bound& b, int value) {
    if (b.controls.size() > 1) {
        page.findChild<QRadioButton*>(b.controls[size_t(value)])->setChecked(true);
        return;
    }
    QWidget* w = page.findChild<QWidget*>(b.controls[0]);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setChecked(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int at = CarriesNumbers(*combo) ? combo->findData(value) : value;
        combo->setCurrentIndex(at);
        emit combo->activated(at);
    } else {
        qobject_cast<QSlider*>(w)->setValue(value);
    }
}
// The values a bound control can show: each radio button, a box off and on,
// a combo box's first and last entry (none while it lists none), a slider's ends.
std::vector<int> ValuesOf(const QWidget& page, const setpage::Bound& b) {
    if (b.controls.size() > 1) {
        std::vector<int> all;
        for (size_t i = 0; i < b.controls.size(); ++i) all.push_back(int(i));
        return all;
    }
    QWidget* w = page.findChild<QWidget*>(b.controls[0]);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->count() == 0) return {};
        if (CarriesNumbers(*combo)) return {combo->itemData(0).toInt(), combo->itemData(combo->count() - 1).toInt()};
        return {0, combo->count() - 1};
    }
    if (auto* slider = qobject_cast<QSlider*>(w)) return {slider->minimum(), slider->maximum()};
    return {0, 1};
}

// The values the walk loads, from the document's: on the Consul 2717, on a
// PMD 85-3 with the user's palette and a sound device stored (listed from the
// host), and on the Mato (no ROM module). The modules have packages chosen,
// as one checked without a package comes out on OK.
std::vector<SettingsValue> WalkValues(const SettingsValue& doc) {
    SettingsValue consul = doc;
    consul.machine.model.models[kModelC2717].romModuleName = "Disk";
    consul.machine.raom.name = "Basic";
    SettingsValue pmd3 = consul;
    pmd3.machine.model.current = kModel3;
    pmd3.machine.model.models[kModel3].romModuleName = "Basic";
    pmd3.machine.screen.colorProfile = ColorProfile::Color;
    pmd3.machine.screen.palette = ColorPalette::Defined;
    pmd3.machine.sound.deviceIndex = -1;
    SettingsValue mato = consul;
    mato.machine.model.current = kModelMato;
    return {consul, pmd3, mato};
}

// The registration of the file types as a map of keys to default values.
class MapStore : public AssociationStore {
public:
    explicit MapStore(std::map<std::string, std::string>& keys) : keys(keys) {}
    bool OpenKey(const std::string& key, bool create) override {
        if (!keys.count(key) && create) keys[key];
        return keys.count(key) > 0;
    }
    bool ReadDefault(const std::string& key, std::string& value) override {
        const auto found = keys.find(key);
        if (found == keys.end()) return false;
        value = found->second;
        return true;
    }
    void WriteDefault(const std::string& key, const std::string& value) override { keys[key] = value; }
    void DeleteKey(const std::string& key) override { keys.erase(key); }

private:
    std::map<std::string, std::string>& keys;
};

// The controls that hold a value but are bound to no field, why, and what
// they do instead (checked by unboundControlsDoWhatTheyAreFor).
struct Unbound {
    std::vector<const char*> names;
    const char* why;
};
const std::vector<Unbound>& UnboundControls() {
    static const std::vector<Unbound> list = {
        {{"CheckRegtypePMD", "CheckRegtypePTP", "CheckRegtypePSN", "CheckRegtypePRC"},
         "show the registration of the file types, which BtnRegtypeUpdate writes at once"},
        {{"CheckResetRom", "CheckResetOnChange"}, "hidden in the layout, used by nothing"},
        {{"Cb30Adr", "Check30Master", "Cb30RAM"}, "the PMD-30's address, mode and memory: shown disabled, not stored"},
        {{"CbRomPackage"}, "the package the ROM packages page edits (stored at once), as the Model page shows it"},
    };
    return list;
}
bool IsUnbound(const QString& name) {
    for (const Unbound& u : UnboundControls())
        for (const char* n : u.names)
            if (name == QLatin1String(n)) return true;
    return false;
}

}  // namespace

class SettingsValueTest : public QObject {
    Q_OBJECT

    pugi::xml_document doc;
    FakePrompts prompts;

    pugi::xml_node Open(const std::function<void(pugi::xml_node)>& before = nullptr) {
        doc.reset();
        const std::string xml = TestXml();
        if (!doc.load_string(xml.c_str())) return {};
        ConfigRoot = doc.document_element();
        if (before) before(ConfigRoot);
        prompts = FakePrompts();
        return ConfigRoot;
    }
    // OK, and the change codes the owner finds for the value it wrote: from
    // the settings before (the owner's, as the document held them) to it.
    static std::vector<int> OkCodes(TFormSettings& dialog) {
        const MachineSettings before = ReadMachineSettings(ConfigRoot);
        dialog.BtnOkClick();
        return ChangeCodesBetween(before, dialog.Written().machine, dialog.Written().forced);
    }
    static std::string Text(const pugi::xml_document& d) {
        std::ostringstream out;
        d.save(out);
        return out.str();
    }

private slots:
    // The Sound page lists the host's devices where the document names one:
    // an ALSA set-up of one device that discards the sound, whatever the host has.
    void initTestCase() {
        UseNullSoundOutput();
    }
    void cleanup() { ConfigRoot = pugi::xml_node(); }

    // Every model: the pages show the stored value (as the start leaves it)
    // and read it back unchanged; OK then finds nothing to write.
    void pagesWriteBackTheValueTheyShow() {
        for (int m = 0; m < kModelCount; ++m) {
            static const char* const names[kModelCount] = {"Model-1",    "Model-2",    "Model-2A",    "Model-3",
                                                           "Model-Mato", "Model-Alfa", "Model-Alfa2", "Model-C2717"};
            pugi::xml_node root = Open([m](pugi::xml_node r) {
                SetAttr(r, "Model", "current", names[m]);
                if (m != kModelMato) {
                    SetAttr(r, std::string("Model/") + names[m] + "/RomModule", "inserted", "true");
                    SetAttr(r, std::string("Model/") + names[m] + "/RomModule", "name", "basic");  // another case
                }
                SetAttr(r, "Model/Model-3", "compatibility-mode", "true");
                SetAttr(r, "Model/Model-3", "ram256k", "true");
                At(r, std::string("Model/") + names[m] + "/RomFile").text().set("roms/gone.rom");
                SetAttr(r, "Screen", "half-pass", "LCD");  // unknown: b50
                SetAttr(r, "Screen", "color-profile", "color");
                SetAttr(r, "Screen", "attr01", "red");
                At(r, "Sound").remove_attribute("volume-tape");
                SetAttr(r, "Sound", "volume-speaker", "150");
                SetAttr(r, "Sound", "sound-if", "mif85");
                SetAttr(r, "Controls/Keyboard", "change-zy", "true");
                SetAttr(r, "Controls/Mouse", "type", "m602");
                SetAttr(r, "Controls/Joystick/Gpio1", "connected", "true");
                SetAttr(r, "Storages/RaomModule", "hw-version", "kuvi");
                At(r, "Storages/RaomModule").text().set("gone.rwm");
                At(r, "Storages/PMD-32/DriveB").text().set("b.p32");
                At(r, "Storages/PMD-32/DriveD").text().set("B.p32");  // the same image again
                SetAttr(r, "Storages/PMD-30", "connected", "true");
                SetAttr(r, "Printer", "type", "bt100");
                SetAttr(r, "General", "show-place-bar-on-file-dialog", "false");
            });
            QVERIFY(root);
            // The start writes the value as the pages show it.
            WriteMachineSettings(root, ShownSettings(root).machine);
            const SettingsValue stored = StoredSettings(root);
            const std::string written = Text(doc);
            TFormSettings dialog;
            dialog.SetPrompts(prompts);
            dialog.LoadPagesOnce();
            const SettingsValue read = dialog.PagesValue();
            QVERIFY2(read.machine == stored.machine, names[m]);
            QVERIFY2(read.shell == stored.shell, names[m]);
            QVERIFY2(prompts.boxes.empty(), names[m]);
            QCOMPARE(OkCodes(dialog), std::vector<int>{});
            QCOMPARE(Text(doc), written);
        }
    }

    // OK compares the stored value with the one the controls make of it.
    void okWritesWhatTheControlsChanged_data() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < Cases().size(); ++i) QTest::newRow(Cases()[i].name) << int(i);
    }
    void okWritesWhatTheControlsChanged() {
        QFETCH(int, row);
        const Case& t = Cases()[size_t(row)];
        pugi::xml_node root = Open(t.before);
        QVERIFY(root);
        prompts.paths = t.chosen;
        TFormSettings dialog;
        dialog.SetPrompts(prompts);
        dialog.LoadPagesOnce();
        if (t.edit) t.edit(dialog);
        QCOMPARE(OkCodes(dialog), t.codes);
        for (const Expect& e : t.after)
            QVERIFY2(Value(root, e.path, e.attr) == e.value,
                     (e.path + " " + e.attr + ": " + Value(root, e.path, e.attr)).c_str());
        // A second OK finds nothing more to write.
        const std::string once = Text(doc);
        QCOMPARE(OkCodes(dialog), std::vector<int>{});
        QCOMPARE(Text(doc), once);
    }

    // Every control bound to a field goes both ways: loading a value shows
    // what the table says it shows, and an edit reaches the value Read gives
    // OK as the table's field (a control OK does not read leaves it); each
    // shows its field and, unless OK does not read it, reads it back in at
    // least one of the values walked. Every other control that can hold a
    // value is named with why (UnboundControls), so one added without a
    // binding, or a page's Load or Read missing one, is caught.
    void everyBoundControlGoesBothWays() {
        QVERIFY(Open());
        QTemporaryDir languages;
        QVERIFY(languages.isValid());
        for (const char* name : {"/aa.ini", "/bb.ini"}) {
            QFile f(languages.path() + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        SetExtraLanguageFolders({languages.path().toStdString() + "/"});
        // The walk chooses a language, which is loaded.
        const auto noLanguage = qScopeGuard([] {
            CloseLanguageFile();
            SetExtraLanguageFolders({});
        });
        std::map<std::string, std::string> registry;
        TFormSettings dialog;
        dialog.SetPrompts(prompts);
        dialog.SetAssociationStore([&registry] { return std::make_unique<MapStore>(registry); });
        dialog.SetParallelPortHeld([] { return true; });  // no port probed for CheckOnLpt
        dialog.LoadPagesOnce();
        const std::vector<SettingsValue> walk = WalkValues(dialog.PagesValue());
        std::set<QString> bound;
        for (TSettingsPage* page : dialog.findChildren<TSettingsPage*>()) {
            for (const setpage::Bound& b : page->Table()) {
                const char* name = b.controls[0];
                for (const char* control : b.controls) {
                    QVERIFY2(page->findChild<QWidget*>(control), control);
                    bound.insert(control);
                }
                bool shownOnce = false, readOnce = false;
                for (const SettingsValue& base : walk) {
                    page->Load(base);
                    const int was = b.get(base);
                    const std::vector<int> values = ValuesOf(*page, b);
                    for (size_t i = 0; i < values.size(); ++i) {
                        const int x = values[i], y = values[(i + 1) % values.size()];
                        SettingsValue shown = base;
                        b.set(shown, x);
                        page->Load(shown);
                        QVERIFY2(Shown(*page, b) == b.get(shown), name);
                        shownOnce = shownOnce || (x != was && b.get(shown) == x);
                        Edit(*page, b, y);
                        SettingsValue read = base, expected = base;
                        page->Read(read);
                        if (b.read) b.set(expected, y);
                        QVERIFY2(b.get(read) == b.get(expected), name);
                        readOnce = readOnce || (b.read && y != was && b.get(expected) == y);
                    }
                    page->Load(base);
                }
                QVERIFY2(shownOnce, name);
                QVERIFY2(readOnce || !b.read, name);
            }
        }
        QStringList unbound;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            const bool holdsValue = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
                                    qobject_cast<QComboBox*>(w) || qobject_cast<QSlider*>(w);
            if (holdsValue && !w->objectName().isEmpty() && !bound.count(w->objectName()) &&
                !IsUnbound(w->objectName()))
                unbound << w->objectName();
        }
        QVERIFY2(unbound.isEmpty(), qPrintable(unbound.join(' ')));
        for (const Unbound& u : UnboundControls())
            for (const char* name : u.names) QVERIFY2(!bound.count(name), name);
        QVERIFY(prompts.boxes.empty());
    }

    // Every path edit shows its field and reads into it: the stored paths
    // (of files that are missing) come back as they were, and a path the user
    // puts in each edit reaches a field of its own.
    void everyPathEditGoesBothWays() {
        auto paths = [](SettingsValue& v) {
            MachineSettings& m = v.machine;
            Pmd32Settings& p32 = m.pmd32;
            return std::vector<std::string*>{&m.model.models[kModelC2717].romFile, &m.raom.image, &m.kzd1.image,
                                             &m.pmd30.image, &p32.drives[0].image, &p32.drives[1].image,
                                             &p32.drives[2].image, &p32.drives[3].image, &p32.sdRoot};
        };
        QVERIFY(Open([](pugi::xml_node r) {
            for (const char* path : {"Model/Model-C2717/RomFile", "Storages/RaomModule", "Storages/KZD-1",
                                     "Storages/PMD-30", "Storages/PMD-32/DriveA", "Storages/PMD-32/DriveB",
                                     "Storages/PMD-32/DriveC", "Storages/PMD-32/DriveD", "Storages/PMD-32/SD-Root"})
                At(r, path).text().set((std::string("gone/") + path).c_str());
        }));
        SettingsValue stored = StoredSettings(ConfigRoot);
        TFormSettings dialog;
        dialog.SetPrompts(prompts);
        dialog.LoadPagesOnce();
        SettingsValue read = dialog.PagesValue();
        const std::vector<std::string*> was = paths(stored), back = paths(read);
        for (size_t i = 0; i < was.size(); ++i) QCOMPARE(*back[i], *was[i]);

        const QList<setpage::PathLineEdit*> edits = dialog.findChildren<setpage::PathLineEdit*>();
        QCOMPARE(size_t(edits.size()), was.size());
        std::set<std::string> chosen;
        for (setpage::PathLineEdit* e : edits) {
            const std::string path = "chosen/" + e->objectName().toStdString();
            setpage::SetPath(e, path, true);
            chosen.insert(path);
        }
        read = dialog.PagesValue();
        std::set<std::string> reached;
        for (std::string* p : paths(read)) reached.insert(*p);
        QCOMPARE(reached, chosen);
    }

    // The controls bound to no field (UnboundControls) do what they are for,
    // and no edit of them reaches the value OK writes.
    void unboundControlsDoWhatTheyAreFor() {
        QVERIFY(Open([](pugi::xml_node r) { SetAttr(r, "Storages/PMD-30", "connected", "true"); }));
        // .ptp registered for this program: its class and the class's command.
        std::map<std::string, std::string> registry = {{"\\.ptp", "OrvikTapeFile"},
                                                       {"\\OrvikTapeFile\\shell\\open\\command", "orvik"}};
        TFormSettings dialog;
        dialog.SetPrompts(prompts);
        dialog.SetAssociationStore([&registry] { return std::make_unique<MapStore>(registry); });
        dialog.LoadPagesOnce();
        auto box = [&dialog](const char* name) { return dialog.findChild<QAbstractButton*>(name); };
        auto combo = [&dialog](const char* name) { return dialog.findChild<QComboBox*>(name); };
        QVERIFY(!box("CheckRegtypePMD")->isChecked());
        QVERIFY(box("CheckRegtypePTP")->isChecked());
        QVERIFY(!box("CheckRegtypePSN")->isChecked());
        QVERIFY(!box("CheckRegtypePRC")->isChecked());
        QVERIFY(box("CheckResetRom")->isHidden());
        QVERIFY(box("CheckResetOnChange")->isHidden());
        QVERIFY(box("Check30Enable")->isChecked());
        QVERIFY(dialog.findChild<QWidget*>("Edit30")->isEnabled());
        for (const char* name : {"Cb30Adr", "Check30Master", "Cb30RAM"})
            QVERIFY2(!dialog.findChild<QWidget*>(name)->isEnabled(), name);
        QCOMPARE(combo("CbRomPackage")->currentIndex(), -1);
        Pick(dialog, "CbPkg", 1);  // the Model page's package is the one the packages page shows
        QCOMPARE(combo("CbRomPackage")->currentText(), QStringLiteral("Disk"));

        const SettingsValue before = dialog.PagesValue();
        for (const Unbound& u : UnboundControls())
            for (const char* name : u.names) {
                if (QAbstractButton* b = box(name)) {
                    b->setChecked(!b->isChecked());  // also where the box is disabled or hidden
                } else {
                    QComboBox* c = combo(name);
                    QVERIFY2(c && c->count() > 1, name);
                    c->setCurrentIndex(c->currentIndex() == 0 ? 1 : 0);
                    emit c->activated(c->currentIndex());
                }
                const SettingsValue after = dialog.PagesValue();
                QVERIFY2(after.machine == before.machine && after.shell == before.shell,
                         qPrintable(QString("%1 (%2)").arg(name, u.why)));
            }
        // The registration is written by the button, at once.
        QVERIFY(!registry.count("\\.psn"));
        Click(dialog, "BtnRegtypeUpdate");
        QCOMPARE(QString::fromStdString(registry["\\.psn"]), QStringLiteral("OrvikSnapFile"));
        QVERIFY(prompts.boxes.empty());
    }

    // A module box checked with no package comes out on OK.
    void moduleWithoutPackageIsUnchecked() {
        QVERIFY(Open());
        TFormSettings dialog;
        dialog.SetPrompts(prompts);
        dialog.LoadPagesOnce();
        Check(dialog, "CheckInsertRm", true);
        dialog.BtnOkClick();
        QVERIFY(!dialog.findChild<QAbstractButton*>("CheckInsertRm")->isChecked());
        Check(dialog, "CheckRaomEnable", true);
        dialog.BtnOkClick();
        QVERIFY(!dialog.findChild<QAbstractButton*>("CheckRaomEnable")->isChecked());
    }
};

QTEST_MAIN(SettingsValueTest)
#include "SettingsValueTest.moc"
