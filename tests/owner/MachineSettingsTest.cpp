// The machine's settings value: read from the document and written back
// without touching what did not change, and the change codes of going from
// one value to another.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <sstream>

#include "OwnerFixture.h"
#include "machine/core/ChangeCodes.h"
#include "common/Startup.h"
#include "machine/owner/MachineSettings.h"
#include "../settings/SettingsTestDoc.h"
#include "ChangeCodeRows.h"

namespace {

using namespace change_rows;

// Saves with pugixml's default formatting, so two documents with equal trees give equal strings
// and can be compared as text.
std::string Text(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out);
    return out.str();
}


// ------------------------------------------------------------ reading

TEST(MachineSettings, ReadsTheDocument) {
    const MachineSettings v = Base();
    EXPECT_EQ(v.model.current, kModel3);
    EXPECT_EQ(v.model.Current().romFile, "rom/m3.rom");
    EXPECT_EQ(v.model.Current().romModuleName, "Basic");
    EXPECT_EQ(v.screen.halfPass, HalfPass::B50);
    EXPECT_EQ(v.screen.colorProfile, ColorProfile::Color);
    // The expected array is wrapped in parentheses because the commas inside its braces would
    // otherwise split the macro's arguments.
    EXPECT_EQ(v.screen.attr, (std::array<int, 4>{15, 9, 10, 12}));
    EXPECT_EQ(v.sound.deviceIndex, 0);
    EXPECT_EQ(v.sound.volumeTape, 50);
    EXPECT_EQ(v.raom.name, "Games");
    EXPECT_FALSE(v.kzd1.onK3);
}

TEST(MachineSettings, MissingAndUnknownValuesReadAsTheirDefaults) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<Orvik><Screen half-pass='b10' color-profile='sepia' color-pallette='?' attr00='pink'/>"
        "<Model current='Model-9'/><Sound sound-if='beeper' volume-tape='loud'/>"
        "<Controls><Mouse type='trackball'/></Controls><Storages><RaomModule hw-version='x'/></Storages>"
        "<Printer type='laser' on-lpt='yes'/></Orvik>"));
    const MachineSettings v = ReadMachineSettings(doc.document_element());
    // The name Model-9 matches no model, so the current index reads as -1.
    EXPECT_EQ(v.model.current, -1);
    // With no valid current index, Current() still returns an entry: the Model-C2717 one. The
    // address comparison checks that it is that very element, not a copy of it.
    EXPECT_EQ(&v.model.Current(), &v.model.models[kModelC2717]);
    EXPECT_EQ(v.screen.halfPass, HalfPass::B0);
    EXPECT_EQ(v.screen.colorProfile, ColorProfile::Color);
    EXPECT_EQ(v.screen.palette, ColorPalette::Defined);
    // The unknown word 'pink' leaves attribute 0 at its default of 15.
    EXPECT_EQ(v.screen.attr[0], 15);
    EXPECT_EQ(v.sound.soundIf, SoundInterface::None);
    // 'loud' is not a number, so the volume reads as empty instead of as 0. An absent
    // volume-speaker reads as empty too.
    EXPECT_FALSE(v.sound.volumeTape.has_value());
    EXPECT_FALSE(v.sound.volumeSpeaker.has_value());
    // The Sound element has no device-index attribute, so the index reads as -1.
    EXPECT_EQ(v.sound.deviceIndex, -1);
    EXPECT_EQ(v.mouse.type, MouseType::None);
    // Mouse has no hide-cursor attribute, so hideCursor reads as true.
    EXPECT_TRUE(v.mouse.hideCursor);
    EXPECT_EQ(v.raom.version, 0);
    EXPECT_EQ(v.printer.type, PrinterType::None);
    EXPECT_FALSE(v.printer.onLpt);
}

// lpt-port is "number,hex base"; anything else is port 1 at 378h.
TEST(MachineSettings, KeptMonitorRomsComeTheChosenModelsFirst) {
    // Each case pairs a document with the non-empty ROM file names expected in order. In the first
    // case Model-2 is current, so b.rom comes first, then a.rom; Model-3's empty RomFile gives no
    // entry. In the second case no model comes first, and a.rom still precedes c.rom although
    // Model-3 comes first in the document, so the rest follow model order, not document order.
    const struct {
        const char* xml;
        std::vector<std::string> kept;
    } cases[] = {
        {"<Orvik><Model current='Model-2'><Model-1><RomFile>a.rom</RomFile></Model-1>"
         "<Model-2><RomFile>b.rom</RomFile></Model-2><Model-3><RomFile/></Model-3></Model></Orvik>",
         {"b.rom", "a.rom"}},
        // An unknown chosen name puts none first.
        {"<Orvik><Model current='Model-9'><Model-3><RomFile>c.rom</RomFile></Model-3>"
         "<Model-1><RomFile>a.rom</RomFile></Model-1></Model></Orvik>",
         {"a.rom", "c.rom"}},
        {"<Orvik><Model current='Model-1'/></Orvik>", {}},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        EXPECT_EQ(KeptMonitorRoms(doc.document_element()), c.kept) << c.xml;
    }
}

TEST(MachineSettings, ParallelPortNumberAndBase) {
    struct Case {
        const char* stored;
        int number;
        uint16_t base;
    } const cases[] = {{"1,378", 1, 0x378}, {"2,278", 2, 0x278}, {"3,3bc", 3, 0x3BC}, {"", 1, 0x378},
                       {"2", 1, 0x378},      {"x,378", 1, 0x378}};
    for (const Case& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node printer = doc.append_child("Orvik").append_child("Printer");
        // An empty stored text means the attribute is left out entirely, so the missing-attribute
        // case is covered.
        if (*c.stored) printer.append_attribute("lpt-port").set_value(c.stored);
        const PrinterSettings p = ReadMachineSettings(doc.document_element()).printer;
        EXPECT_EQ(p.lptNumber, c.number) << c.stored;
        EXPECT_EQ(p.lptBase, c.base) << c.stored;
    }
}

// A controller row names its controller by instance, resolved among the host's when read.
TEST(MachineSettings, ControllerRowsCarryTheirInstance) {
    // Setting Data1 and one byte of Data4 makes this Guid differ from the zero Guid that host[0]
    // carries.
    Guid pad;
    pad.Data1 = 0x030000DE;
    pad.Data4[7] = 7;
    const std::vector<JoyDevice> host = {JoyDevice{Guid{}, "other"}, JoyDevice{pad, "pad"}};
    pugi::xml_document doc;
    doc.append_child("Orvik");
    MachineSettings written;
    // Row 1 names device index 1 in host, so SetRow stores host[1]'s Guid as controllers[1].
    written.joystick.SetRow(1, [] {
        JoyRow r;
        r.type = JoyRow::kAxes;
        r.device = 1;
        return r;
    }(), &host);
    EXPECT_TRUE(written.joystick.controllers[1] == pad);
    WriteMachineSettings(doc.document_element(), written);
    // Reading with the same host list turns the stored Guid back into the device index 1.
    const JoystickSettings read = ReadMachineSettings(doc.document_element(), &host).joystick;
    EXPECT_EQ(read.rows[1].device, 1);
    EXPECT_TRUE(read.controllers[1] == pad);
    EXPECT_TRUE(read.controllers[0] == Guid{});
    // Not among the host's controllers: the row is cleared and names none.
    const std::vector<JoyDevice> without = {host[0]};
    // The only controller offered has the zero Guid, so the pad's Guid finds no match.
    EXPECT_TRUE(ReadMachineSettings(doc.document_element(), &without).joystick.controllers[1] == Guid{});
}

// ------------------------------------------------------------ writing back

// The shipped configuration and the test configurations.
std::vector<std::pair<std::string, std::string>> Documents() {
    // kOwnerConfigXml, kSettingsXml and kDoc are compiled in. The shipped file is added only when
    // it loads, so the list has three or four entries.
    std::vector<std::pair<std::string, std::string>> docs = {
        {"owner", kOwnerConfigXml}, {"settings", kSettingsXml}, {"full", kDoc}};
    // The shipped configuration's source; only its version attribute is filled in by the build.
    const std::filesystem::path shipped = std::filesystem::path(ORVIK_SOURCE_DIR) / "resources" / "Orvik.xml.in";
    pugi::xml_document doc;
    if (doc.load_file(shipped.c_str())) docs.push_back({"shipped", Text(doc)});
    return docs;
}

TEST(MachineSettings, WritingBackWhatWasReadChangesNothing) {
    // The count is checked here, so a shipped file that fails to load is reported rather than
    // silently skipped by the loop below.
    EXPECT_EQ(Documents().size(), 4u) << "resources/Orvik.xml.in did not load";
    for (const auto& [name, xml] : Documents()) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.c_str())) << name;
        const std::string before = Text(doc);
        // Reading and writing the same value must leave the saved text byte for byte equal. This
        // shows the writer changes nothing that already matches.
        WriteMachineSettings(doc.document_element(), ReadMachineSettings(doc.document_element()));
        EXPECT_EQ(Text(doc), before) << name;
    }
}

// Every field away from what the documents hold.
MachineSettings Changed() {
    MachineSettings v;
    v.model.current = kModelAlfa2;
    for (int m = 0; m < kModelCount; ++m) {
        ModelElementSettings& e = v.model.models[m];
        e.romFile = "rom/" + std::to_string(m) + ".rom";
        // Only Model-3 gets compatibility mode and only Model-2A and Model-3 get 256K RAM, so
        // these fields differ per model.
        if (m == kModel3) e.compatibilityMode = true;
        if (m == kModel2A || m == kModel3) e.ram256k = true;
        // Model-Mato is left without a ROM module.
        if (m != kModelMato) {
            e.romModuleInserted = true;
            e.romModuleName = "Pack " + std::to_string(m);
        }
    }
    v.screen = {HalfPass::Lcd, ColorProfile::Mono, ColorPalette::Video, {1, 2, 3, 4}, true};
    v.sound = {true, 3, 10, 20, 30, true, SoundInterface::Mif85};
    v.keyboard = {true, true, true};
    v.mouse = {MouseType::Poly8, false};
    v.joystick.connected = {true, true};
    for (int j = 0; j < 2; ++j) {
        JoyRow keys;
        keys.type = JoyRow::kKeys;
        keys.left = j;
        keys.fire = 36 + j;
        keys.sensitivity = 10 + j;
        v.joystick.rows[size_t(j)] = keys;
    }
    // Gaps only: the files read as they are stored, wherever the test runs.
    v.romPackages.packages = {{"Pack 1", {{"-", 1024, 0}}}, {"Pack 3", {{"-", 1024, 0}, {"-", 1024, 0}}}};
    v.raom = {true, "Games", 1, "raom.bin"};
    v.kzd1 = {true, true, true, "tape.kzd"};
    v.pmd30 = {true, true, "disk30.img"};
    v.pmd32.connected = true;
    v.pmd32.extraCommands = true;
    // Drive index d gets disk<d>.p32, so DriveC (index 2) holds disk2.p32.
    for (int d = 0; d < 4; ++d) v.pmd32.drives[d] = {true, "disk" + std::to_string(d) + ".p32"};
    v.pmd32.sdRoot = "sd";
    v.printer = {PrinterType::Xy41xx, true};
    v.general.showHintInDebugger = true;
    return v;
}

TEST(MachineSettings, AValueWrittenReadsBackTheSame) {
    const MachineSettings changed = Changed();
    for (const auto& [name, xml] : Documents()) {
        if (name == "owner") continue;  // lacks most elements
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.c_str())) << name;
        // Each document is written from a fresh copy, so one pass cannot alter what the next
        // expects.
        const MachineSettings expected = changed;
        WriteMachineSettings(doc.document_element(), expected);
        // Equality over the whole value demands that every field, not just the ones written,
        // survives the round trip.
        EXPECT_TRUE(ReadMachineSettings(doc.document_element()) == expected) << name;
    }
}

TEST(MachineSettings, WritesTheStoredWords) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kDoc));
    WriteMachineSettings(doc.document_element(), Changed());
    pugi::xml_node root = doc.document_element();
    EXPECT_EQ(Value(root, "Model", "current"), "Model-Alfa2");
    EXPECT_EQ(Value(root, "Screen", "half-pass"), "lcd");
    EXPECT_EQ(Value(root, "Screen", "color-profile"), "mono");
    EXPECT_EQ(Value(root, "Screen", "color-pallette"), "video");
    EXPECT_EQ(Value(root, "Screen", "attr00"), "maroon");
    EXPECT_EQ(Value(root, "Sound", "out-type"), "dsound");
    EXPECT_EQ(Value(root, "Sound", "sound-if"), "mif85");
    EXPECT_EQ(Value(root, "Controls/Mouse", "type"), "poly8");
    EXPECT_EQ(Value(root, "Storages/RaomModule", "hw-version"), "kuvi");
    EXPECT_EQ(Value(root, "Storages/KZD-1", "port"), "gpio0");
    // DriveC is the third of the four drives written in Changed(), so it holds disk2.p32.
    EXPECT_EQ(Value(root, "Storages/PMD-32/DriveC", ""), "disk2.p32");
    EXPECT_EQ(Value(root, "Printer", "type"), "xy41xx");
    EXPECT_EQ(Value(root, "Printer", "on-lpt"), "true");
}

// But for a joystick row that changed and the packages, whose writers made them before.
TEST(MachineSettings, ElementsTheDocumentLacksAreNotMade) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<Orvik><Model current='Model-1'/></Orvik>"));
    WriteMachineSettings(doc.document_element(), Changed());
    // The document starts with only Model, so finding no 'Screen' and no 'Model-2' shows that
    // neither the section nor model elements were created.
    EXPECT_EQ(Text(doc).find("Screen"), std::string::npos);
    EXPECT_EQ(Text(doc).find("Model-2"), std::string::npos);
    // The Model element that does exist still takes the new current name.
    EXPECT_EQ(Value(doc.document_element(), "Model", "current"), "Model-Alfa2");
    EXPECT_EQ(Value(doc.document_element(), "Controls/Joystick/Gpio1", "type"), "keys");
    EXPECT_EQ(Value(doc.document_element(), "RomPackages/RomPackage", "name"), "Pack 1");
}

// ------------------------------------------------------------ change codes

namespace CC = ChangeCode;

TEST(MachineSettings, ChangeCodesOfEveryRow) {
    for (const CodeRow& row : CodeRows()) {
        // before() is applied to old ahead of the copy, so both sides share it and only after()
        // makes the difference. The whole code vector, order included, must equal the row's.
        MachineSettings old = Base();
        if (row.before) row.before(old);
        MachineSettings now = old;
        row.after(now);
        EXPECT_EQ(ChangeCodesBetween(old, now), row.codes) << row.what;
    }
}

TEST(MachineSettings, GroupsForcedWithoutAChange) {
    const MachineSettings same = Base();
    // A forced group yields its code even when old and new are the same value.
    EXPECT_EQ(ChangeCodesBetween(same, same, {.romModule = true}), std::vector<int>{CC::RomModule});
    EXPECT_EQ(ChangeCodesBetween(same, same, {.raom = true}), std::vector<int>{CC::Raom});
    EXPECT_EQ(ChangeCodesBetween(same, same, {.joystick = true}), std::vector<int>{CC::Joystick});
    MachineSettings mato = same;
    mato.model.current = kModelMato;
    // With Model-Mato current, forcing the ROM module yields no code.
    EXPECT_EQ(ChangeCodesBetween(mato, mato, {.romModule = true}), std::vector<int>{});
    MachineSettings inserted = same;
    M(inserted, kModel3).romModuleInserted = true;
    // A real change to the inserted flag together with the forced group gives both codes, with
    // RomModuleInserted before RomModule.
    EXPECT_EQ(ChangeCodesBetween(same, inserted, {.romModule = true}),
              (std::vector<int>{CC::RomModuleInserted, CC::RomModule}));
}

TEST(MachineSettings, EveryCodeHasARow) {
    // The vector is indexed by code value, so it is sized Last + 1. Only codes from First to Last
    // are required to appear in some row.
    std::vector<bool> seen(CC::Last + 1, false);
    for (const CodeRow& row : CodeRows())
        for (int code : row.codes) seen[code] = true;
    for (int code = CC::First; code <= CC::Last; ++code) EXPECT_TRUE(seen[code]) << code;
}

TEST(MachineSettings, EveryFieldAtOnceGivesEveryGroup) {
    // Each listed code is only checked for presence somewhere in the result; order and extra codes
    // are not checked.
    const std::vector<int> codes = ChangeCodesBetween(Base(), Changed());
    for (int code : {CC::Model, CC::Compatibility, CC::HalfPass, CC::Colors, CC::SoundDevice, CC::Volumes, CC::Mif85,
                     CC::Keyboard, CC::Joystick, CC::Mouse, CC::Kzd1Connection, CC::Pmd32Unit, CC::Raom,
                     CC::RaomInserted, CC::Xy41xx, CC::DebuggerHints, CC::VideoInterrupt})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
}

}  // namespace
