/*
 * Converts the machine's XML configuration document into one typed MachineSettings value, writes
 * such a value back, and lists the change codes between two values. Nodes finds every section
 * once; given a Make, it also creates the elements the writer needs. EachField names each shared
 * field and its attribute once and hands it to a visitor. FieldReader fills a value from the
 * nodes, while FieldWriter compares the value just read with the new one and writes only what
 * differs. WriteMachineSettings therefore reads the document first and then writes, and
 * ChangeCodesBetween compares two values group by group.
 */
#include "machine/owner/MachineSettings.h"

#include <cstdio>

#include "common/Config.h"
#include "common/Startup.h"
#include "common/TextUtils.h"
#include "machine/core/ChangeCodes.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/owner/ColorTable.h"
#include "machine/storage/RomPackageFiles.h"

namespace {

// Position m is both the element name of models[m] under Model and the text stored in current for
// model m, so this order ties each text to its model index.
const char* const kModelNames[kModelCount] = {"Model-1",    "Model-2",    "Model-2A",    "Model-3",
                                              "Model-Mato", "Model-Alfa", "Model-Alfa2", "Model-C2717"};
// Each word's position is its HalfPass value: Word returns the index cast to the enum and the
// writer writes words[int(value)], so "b50" is 2, which is HalfPass::B50.
const char* const kHalfPass[] = {"off", "b75", "b50", "b25", "b0", "lcd"};
// Positions match ColorProfile, as with kHalfPass.
const char* const kProfiles[] = {"mono", "standard", "color", "multicolor"};
// Positions match ColorPalette.
const char* const kPalettes[] = {"rgb", "video", "defined"};
// kAttrs[i] is the attribute for screen.attr[i].
const char* const kAttrs[4] = {"attr00", "attr01", "attr10", "attr11"};
// Positions match SoundInterface.
const char* const kSoundIfs[] = {"none", "musica", "mif85"};
// Positions match MouseType.
const char* const kMice[] = {"none", "m602", "poly8"};
// The index is RaomSettings::version.
const char* const kRaomVersions[] = {"chtf", "kuvi"};
// Positions match PrinterType.
const char* const kPrinters[] = {"none", "bt100", "xy41xx", "centronics"};
// Attributes also read alone.
const char* const kShowHints = "show-hint-in-debugger";
const char* const kHalfPassName = "half-pass";
const char* const kColorProfileName = "color-profile";
const char* const kCurrent = "current";
const char* const kDrives[4] = {"DriveA", "DriveB", "DriveC", "DriveD"};
const char* const kRomFile = "RomFile";

// The index of the text among the words; other texts give otherwise.
template <size_t N>
int Word(const std::string& text, const char* const (&words)[N], int otherwise) {
    // The match is exact and case-sensitive, and the first equal word wins.
    for (size_t i = 0; i < N; ++i)
        if (text == words[i]) return int(i);
    return otherwise;
}

// An int attribute; none when missing or not a number.
std::optional<int> OptionalInt(pugi::xml_node e, const char* name) {
    // Two reads with different defaults tell a stored -1 apart from a missing or non-numeric
    // attribute.
    const int a = ReadAttrInt(e, name, -1);
    // A stored "-1" gives -1 on both reads and is kept; a missing attribute gives -1 and then -2,
    // so it becomes nullopt.
    if (a == -1 && ReadAttrInt(e, name, -2) == -2) return std::nullopt;
    return a;
}

// The elements the writer makes when the document lacks them.
struct Make {
    // joy[j] makes Controls, Joystick and the Gpio element for connector j.
    std::array<bool, 2> joy = {false, false};
    bool romPackages = false;
    // With the default -1, nothing under Model is made.
    int model = -1;  // with part: a model's RomFile or RomModule
    ModelPart part = ModelPart::RomFile;
};

// The document's sections, found once for the reader and the writer.
struct Nodes {
    pugi::xml_node general, screen, model, romPackages, sound, keyboard, mouse, joy[2], raom, kzd, pmd30, pmd32, printer;
    pugi::xml_node drive[4], sdRoot;
    pugi::xml_node models[kModelCount], romFile[kModelCount], romModule[kModelCount];

    explicit Nodes(pugi::xml_node root, const Make& make = {}) {
        // With made set, ChildForWrite is used instead of a plain lookup; with the default Make
        // every lookup is plain, so reading adds nothing to the document.
        auto child = [](pugi::xml_node parent, const char* name, bool made) {
            return made ? ChildForWrite(parent, name) : FindChildElement(parent, name);
        };
        general = FindChildElement(root, "General");
        screen = FindChildElement(root, "Screen");
        // Model is made whenever any model's part is, so that the part has a parent.
        model = child(root, "Model", make.model >= 0);
        romPackages = child(root, "RomPackages", make.romPackages);
        for (int m = 0; m < kModelCount; ++m) {
            models[m] = child(model, kModelNames[m], make.model == m);
            // Only the chosen model's element and its chosen part are made: model 3 with RomModule
            // makes Model/Model-3/RomModule, while RomFile stays a plain lookup.
            romFile[m] = child(models[m], kRomFile, make.model == m && make.part == ModelPart::RomFile);
            romModule[m] = child(models[m], "RomModule", make.model == m && make.part == ModelPart::RomModule);
        }
        sound = FindChildElement(root, "Sound");
        // Controls and Joystick are made when either row is, but Keyboard and Mouse are only
        // looked up.
        const bool anyJoy = make.joy[0] || make.joy[1];
        pugi::xml_node controls = child(root, "Controls", anyJoy);
        keyboard = FindChildElement(controls, "Keyboard");
        mouse = FindChildElement(controls, "Mouse");
        pugi::xml_node joystick = child(controls, "Joystick", anyJoy);
        joy[0] = child(joystick, "Gpio0", make.joy[0]);
        joy[1] = child(joystick, "Gpio1", make.joy[1]);
        pugi::xml_node storages = FindChildElement(root, "Storages");
        raom = FindChildElement(storages, "RaomModule");
        kzd = FindChildElement(storages, "KZD-1");
        pmd30 = FindChildElement(storages, "PMD-30");
        pmd32 = FindChildElement(storages, "PMD-32");
        // The drives and SD-Root are children of PMD-32, not of Storages.
        for (int d = 0; d < 4; ++d) drive[d] = FindChildElement(pmd32, kDrives[d]);
        sdRoot = FindChildElement(pmd32, "SD-Root");
        printer = FindChildElement(root, "Printer");
    }
};

// A joystick row's attributes: its type, its controller's instance and these numbers.
const char* const kRowType = "type";
const char* const kRowGuid = "guid";
// Each entry pairs an attribute name with a pointer to member, so the reader and the writer walk
// the same list of row numbers.
struct RowNumber {
    const char* name;
    int32_t JoyRow::*field;
};
const RowNumber kRowNumbers[] = {{"left", &JoyRow::left}, {"right", &JoyRow::right}, {"up", &JoyRow::up},
                                 {"down", &JoyRow::down}, {"fire", &JoyRow::fire},   {"sensitivity", &JoyRow::sensitivity},
                                 {"pov", &JoyRow::pov}};

// A package's element, its name and its files.
const char* const kPackage = "RomPackage";
const char* const kPackageName = "name";

bool IsElement(pugi::xml_node e, const char* name) {
    // The type check skips text and comment nodes, whatever their names.
    return e.type() == pugi::node_element && std::string(e.name()) == name;
}

// The texts of a package's RomFile children, in order.
std::vector<std::string> PackagePaths(pugi::xml_node package) {
    std::vector<std::string> paths;
    for (pugi::xml_node e = package.first_child(); e; e = e.next_sibling())
        if (IsElement(e, kRomFile)) paths.push_back(ReadElementText(e));
    return paths;
}

// Packages are compared by their file paths alone.
std::vector<std::string> PathsOf(const RomFileList& files) {
    std::vector<std::string> paths;
    for (const ROM_FILE& f : files) paths.push_back(f.path);
    return paths;
}

// Empties a package element and fills it with the files.
void FillPackage(pugi::xml_node package, const RomFileList& files) {
    while (package.first_child()) package.remove_child(package.first_child());
    for (const ROM_FILE& f : files) WriteElementText(package.append_child(kRomFile), f.path);
}

// Every field that the reader and the writer share, with its place in the
// document: each attribute name is spelt here alone. For each field f gets
// the node, the name, the field in was and in now (the reader passes one
// value twice) and what a missing or unknown text reads as.
template <class F>
void EachField(const Nodes& n, MachineSettings& was, MachineSettings& now, F& f) {
    f.Packages(n.romPackages, was.romPackages, now.romPackages);
    // An unknown or missing model name reads as -1, and the writer writes nothing for -1.
    f.Word(n.model, kCurrent, was.model.current, now.model.current, kModelNames, -1);
    for (int m = 0; m < kModelCount; ++m) {
        ModelElementSettings &w = was.model.models[m], &v = now.model.models[m];
        f.Element(n.romFile[m], w.romFile, v.romFile);
        f.Bool(n.models[m], "compatibility-mode", w.compatibilityMode, v.compatibilityMode, false);
        f.Bool(n.models[m], "ram256k", w.ram256k, v.ram256k, false);
        f.Bool(n.romModule[m], "inserted", w.romModuleInserted, v.romModuleInserted, false);
        f.Text(n.romModule[m], "name", w.romModuleName, v.romModuleName);
    }

    ScreenSettings &ws = was.screen, &s = now.screen;
    f.Word(n.screen, kHalfPassName, ws.halfPass, s.halfPass, kHalfPass, HalfPass::B0);
    f.Word(n.screen, kColorProfileName, ws.colorProfile, s.colorProfile, kProfiles, ColorProfile::Color);
    f.Word(n.screen, "color-pallette", ws.palette, s.palette, kPalettes, ColorPalette::Defined);
    for (int i = 0; i < 4; ++i) f.Colour(n.screen, kAttrs[i], ws.attr[i], s.attr[i]);
    f.Bool(n.screen, "video-cpu-interrupt", ws.videoCpuInterrupt, s.videoCpuInterrupt, false);

    SoundSettings &wo = was.sound, &so = now.sound;
    // Only the first word reads as true; any other text, or none, reads as false.
    f.Either(n.sound, "out-type", wo.directSound, so.directSound, "dsound", "waveout");
    f.Int(n.sound, "device-index", wo.deviceIndex, so.deviceIndex, -1);
    f.Optional(n.sound, "volume-speaker", wo.volumeSpeaker, so.volumeSpeaker);
    f.Optional(n.sound, "volume-tape", wo.volumeTape, so.volumeTape);
    f.Optional(n.sound, "volume-sound-if", wo.volumeSoundIf, so.volumeSoundIf);
    f.Bool(n.sound, "mute", wo.mute, so.mute, false);
    f.Word(n.sound, "sound-if", wo.soundIf, so.soundIf, kSoundIfs, SoundInterface::None);

    f.Bool(n.keyboard, "change-zy", was.keyboard.changeZy, now.keyboard.changeZy, false);
    f.Bool(n.keyboard, "use-numpad", was.keyboard.useNumpad, now.keyboard.useNumpad, false);
    f.Bool(n.keyboard, "mato-ctrl", was.keyboard.matoCtrl, now.keyboard.matoCtrl, false);
    f.Word(n.mouse, "type", was.mouse.type, now.mouse.type, kMice, MouseType::None);
    // Unlike the other flags, hide-cursor reads true when missing.
    f.Bool(n.mouse, "hide-cursor", was.mouse.hideCursor, now.mouse.hideCursor, true);
    for (int j = 0; j < 2; ++j) {
        f.Bool(n.joy[j], "connected", was.joystick.connected[j], now.joystick.connected[j], false);
        // The controller instance goes with the row, so the writer can tell when only the
        // controller changed.
        f.Row(n.joy[j], was.joystick.rows[j], now.joystick.rows[j], was.joystick.controllers[j],
              now.joystick.controllers[j]);
    }

    f.Bool(n.raom, "inserted", was.raom.inserted, now.raom.inserted, false);
    f.Text(n.raom, "name", was.raom.name, now.raom.name);
    f.Word(n.raom, "hw-version", was.raom.version, now.raom.version, kRaomVersions, 0);
    f.Element(n.raom, was.raom.image, now.raom.image);

    f.Bool(n.kzd, "connected", was.kzd1.connected, now.kzd1.connected, false);
    // onK3 is true only for "gpio0".
    f.Either(n.kzd, "port", was.kzd1.onK3, now.kzd1.onK3, "gpio0", "gpio1");
    f.Bool(n.kzd, "write-protect", was.kzd1.writeProtect, now.kzd1.writeProtect, false);
    f.Element(n.kzd, was.kzd1.image, now.kzd1.image);

    f.Bool(n.pmd30, "connected", was.pmd30.connected, now.pmd30.connected, false);
    f.Bool(n.pmd30, "write-protect", was.pmd30.writeProtect, now.pmd30.writeProtect, false);
    f.Element(n.pmd30, was.pmd30.image, now.pmd30.image);

    f.Bool(n.pmd32, "connected", was.pmd32.connected, now.pmd32.connected, false);
    f.Bool(n.pmd32, "extra-commands", was.pmd32.extraCommands, now.pmd32.extraCommands, false);
    for (int d = 0; d < 4; ++d) {
        Pmd32DriveSettings &w = was.pmd32.drives[d], &v = now.pmd32.drives[d];
        f.Bool(n.drive[d], "write-protect", w.writeProtect, v.writeProtect, false);
        f.Element(n.drive[d], w.image, v.image);
    }
    f.Element(n.sdRoot, was.pmd32.sdRoot, now.pmd32.sdRoot);

    f.Word(n.printer, "type", was.printer.type, now.printer.type, kPrinters, PrinterType::None);
    f.Bool(n.printer, "on-lpt", was.printer.onLpt, now.printer.onLpt, false);
    f.Bool(n.general, kShowHints, was.general.showHintInDebugger, now.general.showHintInDebugger, false);
}

// Fills the fields from the document; the joystick rows name their
// controllers among devices.
struct FieldReader {
    // When devices is null, no row can match a controller, so every row that is not a key row
    // reads as cleared.
    const std::vector<JoyDevice>* devices = nullptr;

    // The reader ignores the was reference; EachField passes the same value for both.
    void Bool(pugi::xml_node e, const char* name, bool&, bool& v, bool def) { v = ReadAttrBool(e, name, def); }
    void Int(pugi::xml_node e, const char* name, int&, int& v, int def) { v = ReadAttrInt(e, name, def); }
    void Optional(pugi::xml_node e, const char* name, std::optional<int>&, std::optional<int>& v) {
        v = OptionalInt(e, name);
    }
    void Text(pugi::xml_node e, const char* name, std::string&, std::string& v) { v = ReadAttrString(e, name); }
    void Element(pugi::xml_node e, std::string&, std::string& v) { v = ReadElementText(e); }
    void Either(pugi::xml_node e, const char* name, bool&, bool& v, const char* on, const char*) {
        v = AttrEquals(e, name, on);
    }
    void Colour(pugi::xml_node e, const char* name, int&, int& v) {
        v = ColorTable::ColorIndexFromName(ReadAttrString(e, name));
    }
    template <class T, size_t N>
    void Word(pugi::xml_node e, const char* name, T&, T& v, const char* const (&words)[N], T otherwise) {
        // The attribute's index becomes the enum value: "lcd" gives 5, which is HalfPass::Lcd, and
        // "xyz" gives the otherwise value B0.
        v = T(::Word(ReadAttrString(e, name), words, int(otherwise)));
    }
    // A sensitivity outside 0-100 reads as 60; a controller row whose
    // controller is not among devices (or whose instance text is malformed)
    // reads as cleared.
    void Row(pugi::xml_node e, JoyRow&, JoyRow& v, Guid&, Guid& controller) {
        // The row starts from its default, so fields that are not read keep it; each number reads
        // -1 when missing.
        v = JoyRow();
        v.type = JoyTypeFromText(ReadAttrString(e, kRowType));
        for (const RowNumber& r : kRowNumbers) v.*r.field = ReadAttrInt(e, r.name, -1);
        if (v.sensitivity < 0 || v.sensitivity > 100) v.sensitivity = JoyRow::kDefaultSensitivity;
        Guid guid;
        // The first device whose instance equals the parsed guid sets v.device, and the loop stops
        // there.
        if (devices && TextToGuid(ReadAttrString(e, kRowGuid), guid)) {
            for (size_t i = 0; i < devices->size() && v.device < 0; ++i)
                if ((*devices)[i].InstanceGuid == guid) v.device = static_cast<int32_t>(i);
        }
        // Key rows keep their numbers without a device; any other type with no matched device is
        // cleared.
        if (v.type != JoyRow::kKeys && v.device < 0) {
            v = JoyRow::Cleared();
            v.sensitivity = JoyRow::kDefaultSensitivity;
        }
        // The controller is the matched device's instance, or a zero Guid.
        controller = v.device >= 0 ? (*devices)[size_t(v.device)].InstanceGuid : Guid{};
    }
    void Packages(pugi::xml_node e, RomPackagesSettings&, RomPackagesSettings& v) {
        // The list is rebuilt in document order, and packages with duplicate names are all kept.
        v.packages.clear();
        for (pugi::xml_node p = e.first_child(); p; p = p.next_sibling())
            if (IsElement(p, kPackage)) v.packages.push_back({ReadAttrString(p, kPackageName), RomFileListOf(PackagePaths(p))});
    }
};

// Writes the fields of now that differ from was (what the document reads as).
struct FieldWriter {
    // The default is not needed here: was already holds what the document reads as, defaults
    // included, so a field equal to it is left untouched.
    void Bool(pugi::xml_node e, const char* name, bool& was, bool& now, bool) {
        if (was != now) WriteAttrBool(e, name, now ? 1 : 0);
    }
    void Int(pugi::xml_node e, const char* name, int& was, int& now, int) {
        if (was != now) WriteAttrInt(e, name, now);
    }
    void Optional(pugi::xml_node e, const char* name, std::optional<int>& was, std::optional<int>& now) {
        if (was != now && now) WriteAttrInt(e, name, *now);
    }
    void Text(pugi::xml_node e, const char* name, std::string& was, std::string& now) {
        if (was != now) WriteAttrString(e, name, now);
    }
    void Element(pugi::xml_node e, std::string& was, std::string& now) {
        if (was != now) WriteElementText(e, now);
    }
    void Either(pugi::xml_node e, const char* name, bool& was, bool& now, const char* on, const char* off) {
        if (was != now) WriteAttrString(e, name, now ? on : off);
    }
    void Colour(pugi::xml_node e, const char* name, int& was, int& now) {
        // The colour is stored as its ColorTable name, not as its number.
        if (was != now) WriteAttrString(e, name, ColorTable::ColorNameFromIndex(now));
    }
    template <class T, size_t N>
    void Word(pugi::xml_node e, const char* name, T& was, T& now, const char* const (&words)[N], T) {
        const int i = int(now);
        // An index outside the words, such as a model current of -1, writes nothing, so the stored
        // text stays.
        if (was != now && i >= 0 && size_t(i) < N) WriteAttrString(e, name, words[i]);
    }
    // Every attribute of a row that changed; a controller row names its controller.
    void Row(pugi::xml_node e, JoyRow& was, JoyRow& now, Guid& wasController, Guid& controller) {
        // A row is rewritten only when its numbers or its controller changed.
        if (was == now && wasController == controller) return;
        WriteAttrString(e, kRowType, JoyTypeText(now.type));
        // Only axes, pov and button rows name a controller; every other row, or one with no
        // device, writes an empty guid, which replaces any stored one.
        const bool named = now.type == JoyRow::kAxes || now.type == JoyRow::kPov || now.type == JoyRow::kButtons;
        WriteAttrString(e, kRowGuid, named && now.device >= 0 ? GuidToText(controller) : std::string());
        // Every number is written, not only those that changed.
        for (const RowNumber& r : kRowNumbers) WriteAttrInt(e, r.name, now.*r.field);
    }
    // Walks the value's packages and the document's in step: a package of the
    // same name further on drops those before it, one not found is added, a
    // package whose files differ is refilled, and those left over are dropped.
    void Packages(pugi::xml_node e, RomPackagesSettings& was, RomPackagesSettings& now) {
        // Nothing is done when both lists have the same names and paths in the same order.
        if (!e || SamePackages(was, now)) return;
        // A snapshot of the existing package elements keeps the indices valid while elements are
        // removed and inserted.
        std::vector<pugi::xml_node> stored;
        for (pugi::xml_node p = e.first_child(); p; p = p.next_sibling())
            if (IsElement(p, kPackage)) stored.push_back(p);
        size_t at = 0;
        for (const RomPackageSettings& p : now.packages) {
            // Stored [A,B,C] and value [B,D,A]: B is found at 1, so A is removed and at becomes 2;
            // D is not found from 2 and is inserted before C; A is not found from 2 either and is
            // inserted before C; then C is removed, leaving B,D,A.
            size_t same = at;
            while (same < stored.size() && ReadAttrString(stored[same], kPackageName) != p.name) ++same;
            if (same == stored.size()) {
                // Inserting before the next unconsumed stored element keeps the document order the
                // same as the value's order.
                pugi::xml_node added = at < stored.size() ? e.insert_child_before(kPackage, stored[at])
                                                          : e.append_child(kPackage);
                WriteAttrString(added, kPackageName, p.name);
                FillPackage(added, p.files);
                continue;
            }
            for (; at < same; ++at) e.remove_child(stored[at]);
            // A found package is refilled only when its paths differ, so its other children stay
            // otherwise.
            if (PackagePaths(stored[same]) != PathsOf(p.files)) FillPackage(stored[same], p.files);
            at = same + 1;
        }
        for (; at < stored.size(); ++at) e.remove_child(stored[at]);
    }
    static bool SamePackages(const RomPackagesSettings& a, const RomPackagesSettings& b) {
        // Names are compared exactly, so packages that differ only in case count as different
        // here.
        if (a.packages.size() != b.packages.size()) return false;
        for (size_t i = 0; i < a.packages.size(); ++i)
            if (a.packages[i].name != b.packages[i].name || PathsOf(a.packages[i].files) != PathsOf(b.packages[i].files))
                return false;
        return true;
    }
};

}  // namespace

MachineSettings ReadMachineSettings(pugi::xml_node root, const std::vector<JoyDevice>* joyDevices) {
    // The default Make means the lookups create nothing.
    const Nodes n(root);
    MachineSettings v;
    FieldReader reader{joyDevices};
    EachField(n, v, v, reader);

    // The printer's port, which the writer leaves alone.
    int lptNumber = 0;
    unsigned lptBase = 0;
    // "2,3BC" gives port number 2 and base 0x3BC; text that does not yield both numbers leaves the
    // PrinterSettings defaults.
    if (std::sscanf(ReadAttrString(n.printer, "lpt-port").c_str(), "%d,%X", &lptNumber, &lptBase) == 2) {
        v.printer.lptNumber = lptNumber;
        v.printer.lptBase = uint16_t(lptBase);
    }
    return v;
}

bool ReadDebuggerHints(pugi::xml_node root) {
    // Only this attribute is read, without building the whole value.
    return ReadAttrBool(Nodes(root).general, kShowHints, false);
}

int ReadCurrentModel(pugi::xml_node root) {
    // An unknown or missing name gives -1.
    return Word(ReadAttrString(Nodes(root).model, kCurrent), kModelNames, -1);
}

std::vector<std::string> KeptMonitorRoms(pugi::xml_node root) {
    // This builds the whole value with no devices, of which only the model part is used.
    const ModelSettings models = ReadMachineSettings(root).model;
    std::vector<std::string> kept;
    // The chosen model's ROM goes first; when current is -1 only the others are listed. Equal
    // paths on two models appear twice.
    if (IsModelIndex(models.current) && !models.models[models.current].romFile.empty())
        kept.push_back(models.models[models.current].romFile);
    for (int m = 0; m < kModelCount; ++m)
        if (m != models.current && !models.models[m].romFile.empty()) kept.push_back(models.models[m].romFile);
    return kept;
}

ScreenWordsKnown ScreenWordsOf(pugi::xml_node root) {
    const Nodes n(root);
    ScreenWordsKnown known;
    // -1 is the sentinel, so any text not among the words gives false.
    known.halfPass = Word(ReadAttrString(n.screen, kHalfPassName), kHalfPass, -1) >= 0;
    known.colorProfile = Word(ReadAttrString(n.screen, kColorProfileName), kProfiles, -1) >= 0;
    return known;
}

void WriteMachineSettings(pugi::xml_node root, const MachineSettings& value) {
    // Reading with no devices clears every stored controller row, so a controller row in value
    // compares unequal and is written again on each write.
    MachineSettings stored = ReadMachineSettings(root, nullptr);
    MachineSettings now = value;
    Make make;
    // A connector's elements are made only when its row or its controller differs from what is
    // stored.
    for (int j = 0; j < 2; ++j)
        make.joy[j] = !(stored.joystick.rows[j] == now.joystick.rows[j] &&
                        stored.joystick.controllers[j] == now.joystick.controllers[j]);
    // RomPackages is made only when the package lists differ; FieldWriter::Packages then finds it
    // present.
    make.romPackages = !FieldWriter::SamePackages(stored.romPackages, now.romPackages);
    // The elements must exist before the writer runs, because the field calls take nodes that were
    // found here.
    const Nodes n(root, make);
    FieldWriter writer;
    EachField(n, stored, now, writer);
}

void MakeModelElement(pugi::xml_node root, int model, ModelPart part) {
    // An index that is not a model's makes nothing.
    if (!IsModelIndex(model)) return;
    Make make;
    make.model = model;
    make.part = part;
    (void)Nodes(root, make);
}

void JoystickSettings::SetRow(int connector, const JoyRow& row, const std::vector<JoyDevice>* devices) {
    // Connectors other than 0 and 1 are ignored, leaving the value unchanged.
    if (connector != 0 && connector != 1) return;
    rows[size_t(connector)] = row;
    const bool named = row.type == JoyRow::kAxes || row.type == JoyRow::kPov || row.type == JoyRow::kButtons;
    // The controller is set only for a named row type whose device indexes into devices; otherwise
    // it is zero, as when the value is read.
    controllers[size_t(connector)] = named && devices && row.device >= 0 && size_t(row.device) < devices->size()
                                         ? (*devices)[size_t(row.device)].InstanceGuid
                                         : Guid{};
}

RomFileList RomPackagesSettings::FilesOf(const std::string& name) const {
    std::vector<std::string> names;
    for (const RomPackageSettings& p : packages) names.push_back(p.name);
    const int found = FindPackage(names, name);
    // An empty list is returned when no package matches.
    return found >= 0 ? packages[size_t(found)].files : RomFileList();
}

bool MachineSettings::RomModuleInserted() const {
    // Both the chosen model's capability and its element's flag must hold.
    return Capabilities(model.current).romModule && model.Current().romModuleInserted;
}

// Current() uses the C2717 element when current is not a model index.
RomFileList MachineSettings::RomModuleFiles() const { return romPackages.FilesOf(model.Current().romModuleName); }

RomFileList MachineSettings::RaomFiles() const { return romPackages.FilesOf(raom.name); }

namespace CC = ChangeCode;

std::vector<int> ChangeCodesBetween(const MachineSettings& old, const MachineSettings& now, ForcedChanges forced) {
    std::vector<int> codes;
    auto add = [&codes](int code) { codes.push_back(code); };
    // With all set, every code from First to Last is returned in order, and nothing is compared.
    if (forced.all) {
        for (int c = CC::First; c <= CC::Last; ++c) add(c);
        return codes;
    }
    // This Model code may appear again below.
    if (forced.model) add(CC::Model);

    // Model: the chosen model's element decides, whatever the old model was.
    const int m = IsModelIndex(now.model.current) ? now.model.current : kModelC2717;
    const ModelCapabilities& has = Capabilities(m);
    const ModelElementSettings& was = old.model.models[m];
    const ModelElementSettings& is = now.model.models[m];
    // A RomFile change counts only on the chosen model; edits to other models' elements add
    // nothing here.
    if (old.model.current != now.model.current || was.romFile != is.romFile) add(CC::Model);
    // Compatibility is checked on the Model-3 element whatever model is chosen.
    if (old.model.models[kModel3].compatibilityMode != now.model.models[kModel3].compatibilityMode)
        add(CC::Compatibility);
    // A ram256k flip on a model that has it adds Ram256k and Model; on a model without it, nothing
    // is added.
    if (has.ram256k && was.ram256k != is.ram256k) {
        add(CC::Ram256k);
        add(CC::Model);
    }
    if (has.romModule && (forced.romModule || was.romModuleInserted != is.romModuleInserted ||
                          was.romModuleName != is.romModuleName)) {
        // RomModuleInserted is added only going from out to in; a forced change with the same flag
        // gives RomModule alone.
        if (!was.romModuleInserted && is.romModuleInserted) add(CC::RomModuleInserted);
        add(CC::RomModule);
    }

    const ScreenSettings &os = old.screen, &ns = now.screen;
    if (os.halfPass != ns.halfPass) add(CC::HalfPass);
    if (os.colorProfile != ns.colorProfile) add(CC::Colors);
    if (os.palette != ns.palette) add(CC::Colors);
    // The attribute colours count only under the Color profile with the Defined palette; otherwise
    // their changes add nothing.
    if (ns.colorProfile == ColorProfile::Color && ns.palette == ColorPalette::Defined && os.attr != ns.attr)
        add(CC::Colors);
    if (os.videoCpuInterrupt != ns.videoCpuInterrupt) {
        add(CC::VideoInterrupt);
        add(CC::Model);
    }

    const SoundSettings &oo = old.sound, &no = now.sound;
    if (oo.directSound != no.directSound) add(CC::SoundDevice);
    if (oo.deviceIndex != no.deviceIndex) add(CC::SoundDevice);
    // A missing volume compares as -1.
    auto volume = [](std::optional<int> v) { return v.value_or(-1); };
    if (volume(oo.volumeSpeaker) != volume(no.volumeSpeaker) || volume(oo.volumeTape) != volume(no.volumeTape) ||
        volume(oo.volumeSoundIf) != volume(no.volumeSoundIf) || oo.mute != no.mute)
        add(CC::Volumes);
    // Musica to Mif85 adds SoundDevice, Musica and Mif85; None to Musica adds SoundDevice and
    // Musica.
    if (oo.soundIf != no.soundIf) {
        add(CC::SoundDevice);
        if (oo.soundIf == SoundInterface::Musica || no.soundIf == SoundInterface::Musica) add(CC::Musica);
        if (oo.soundIf == SoundInterface::Mif85 || no.soundIf == SoundInterface::Mif85) add(CC::Mif85);
    }

    // Any differing field of the group, such as the mouse's hide-cursor, adds its code.
    if (!(old.keyboard == now.keyboard)) add(CC::Keyboard);
    if (!(old.mouse == now.mouse)) add(CC::Mouse);
    if (forced.joystick || !(old.joystick == now.joystick)) add(CC::Joystick);

    if (forced.raom || old.raom.inserted != now.raom.inserted || old.raom.name != now.raom.name ||
        old.raom.version != now.raom.version) {
        // RaomInserted is added only going from out to in.
        if (!old.raom.inserted && now.raom.inserted) add(CC::RaomInserted);
        add(CC::Raom);
    }
    // An image change adds Raom on its own, so Raom may appear twice.
    if (old.raom.image != now.raom.image) add(CC::Raom);

    if (old.kzd1.connected != now.kzd1.connected || old.kzd1.onK3 != now.kzd1.onK3) add(CC::Kzd1Connection);
    if (old.kzd1.writeProtect != now.kzd1.writeProtect) add(CC::Kzd1WriteProtect);
    if (old.kzd1.image != now.kzd1.image) add(CC::Kzd1Image);

    if (old.pmd30.connected != now.pmd30.connected) add(CC::Pmd30Connection);
    if (old.pmd30.writeProtect != now.pmd30.writeProtect) add(CC::Pmd30WriteProtect);
    if (old.pmd30.image != now.pmd30.image) add(CC::Pmd30Image);

    // Connection, extra-command and SD-Root changes all share Pmd32Unit, so it may appear up to
    // three times.
    if (old.pmd32.connected != now.pmd32.connected) add(CC::Pmd32Unit);
    if (old.pmd32.extraCommands != now.pmd32.extraCommands) add(CC::Pmd32Unit);
    for (int d = 0; d < 4; ++d) {
        // Each drive has its own protect and image codes, indexed by d.
        if (old.pmd32.drives[d].writeProtect != now.pmd32.drives[d].writeProtect) add(CC::Pmd32Protect(d));
        if (old.pmd32.drives[d].image != now.pmd32.drives[d].image) add(CC::Pmd32Image(d));
    }
    if (old.pmd32.sdRoot != now.pmd32.sdRoot) add(CC::Pmd32Unit);

    const PrinterSettings &op = old.printer, &np = now.printer;
    auto is_ = [](const PrinterSettings& p, PrinterType t) { return p.type == t; };
    // Going from Bt100 to Xy41xx adds both codes; a change between two other types adds neither.
    if (is_(op, PrinterType::Bt100) != is_(np, PrinterType::Bt100)) add(CC::Bt100);
    if (is_(op, PrinterType::Xy41xx) != is_(np, PrinterType::Xy41xx)) add(CC::Xy41xx);
    // An onLpt change counts only for a new type of Bt100 or Xy41xx; under Centronics or None it
    // adds nothing.
    if (op.onLpt != np.onLpt) {
        if (is_(np, PrinterType::Bt100))
            add(CC::Bt100);
        else if (is_(np, PrinterType::Xy41xx))
            add(CC::Xy41xx);
    }
    if (is_(op, PrinterType::Centronics) != is_(np, PrinterType::Centronics)) add(CC::Centronics);

    // This compares only the debugger-hint flag from General.
    if (old.general.showHintInDebugger != now.general.showHintInDebugger) add(CC::DebuggerHints);
    return codes;
}
