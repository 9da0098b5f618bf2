// The settings applier: step order, codes added by a rebuild, what each code
// re-reads from the configuration, and the devices that must follow a new
// core or a new sound driver.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "OwnerFixture.h"
#include "machine/owner/ColorTable.h"
#include "machine/owner/SnapshotCommands.h"
#include "machine/pio/SystemPIO.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/sndif/IfMusica.h"
#include "machine/sound/SoundDriver.h"
#include "machine/storage/Pmd32.h"
#include "machine/storage/RomModule.h"
#include "machine/timer/IifTimer.h"

namespace {

// Records how the owner drives the debugger-hint switch: each ShowDebuggerHints call adds one to
// hintCalls and leaves its argument in hints, so a test can check both how often the view was told
// and what it was told last.
class HintView : public FakeView {
public:
    int hintCalls = 0;
    bool hints = false;
    void ShowDebuggerHints(bool show) override {
        hintCalls++;
        hints = show;
    }
};

// Linear search over the codes an apply answered. Order and duplicates do not matter here; the
// counting tests elsewhere use std::count for that.
bool Contains(const std::vector<int>& codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Walks the CPU's singly linked cycle-callback list through Next until it reaches null. It proves
// that a device's tick hook hangs on the core that exists now, not on one a rebuild replaced.
bool HasCallback(ChipCpu8080& cpu, CycleHook hook) {
    for (const CycleCallback* c = cpu.GetCycleCallbacks(); c; c = c->Next)
        if (c->Hook == hook) return true;
    return false;
}

// Returns the first entry whose Port equals the given port exactly, or nullptr, so a test can read
// that entry's Device, Mask and ResetFlag. A port reached only through another entry's mask is not
// found here; FindPortDevice is used for that.
const PortMapEntry* PortEntry(ChipCpu8080& cpu, uint8_t port) {
    for (const PortMapEntry* e = cpu.GetPortMap(); e; e = e->Next)
        if (e->Port == port) return e;
    return nullptr;
}

class SettingsTest : public OwnerTest {
protected:
    // Every test here reports to hintView and gets drivers from a factory that opens no device.
    // created counts the drivers built and lastChannels keeps the channel count asked for. The
    // tests use these to tell a new driver from a kept one, and two channels from six.
    void SetUp() override {
        OwnerTest::SetUp();
        owner.SetView(&hintView);
        owner.SetSoundFactory([this](int, int channels, std::span<const int> volumes) {
            created++;
            lastChannels = channels;
            return std::make_unique<SoundDriver>(SoundDriver::NoDevice, channels, volumes);
        });
        // The Keyboard element is made once, so the Attr calls on Controls/Keyboard always find a
        // node to write into.
        ConfigRoot.append_child("Controls").append_child("Keyboard");
    }
    // hintView goes before the owner: give the owner back the fixture's view.
    void TearDown() override {
        // Runs before the base teardown. Any view call the owner makes while it shuts down then
        // reaches the fixture's view, which is still alive.
        owner.SetView(&view);
        OwnerTest::TearDown();
    }
    // Removing first makes this a replace. append_attribute alone would add a second attribute of
    // the same name, and reads would still find the old one.
    void Attr(pugi::xml_node node, const char* name, const char* value) {
        node.remove_attribute(name);
        node.append_attribute(name).set_value(value);
    }
    void Attr(const char* section, const char* name, const char* value) { Attr(Section(section), name, value); }
    // The document handed to the owner as after the settings dialog's OK;
    // the codes it found are kept.
    int Apply(ForcedChanges forced = {}) {
        // The bool reset comes back as 1 or 0, which the tests compare with EXPECT_EQ. The codes
        // are kept for Contains.
        const SettingsApplied done = ApplyDocument(forced);
        lastCodes = done.codes;
        return done.reset;
    }
    // Fills paths with the four image names the PMD-32 drives must show after an apply or a
    // rebuild.
    void ConnectDrives() { ::ConnectDrives(ConfigRoot, dir, paths); }
    // All mixed output drained from the driver; true when any sample is not 0.
    bool Drain() {
        // Two int16 values per frame, one for each output channel. Draining RingFrames frames
        // empties whatever the slices queued since the last drain.
        std::vector<int16_t> out(SoundDriver::RingFrames * 2, 0);
        OwnerParts(owner).sound->FillOutput(out.data(), SoundDriver::RingFrames);
        return std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; });
    }
    void RunSlices(int n) {
        // Calls the owner's timer entry directly on the test thread, so slices run with no timer
        // thread. Each call adds one to GetSliceCount, as checked at the end of the hard-reset
        // test.
        for (int i = 0; i < n; ++i) owner.PreciseTimerCpuTimer();
    }

    HintView hintView;
    TempDir dir;
    std::string paths[4];
    std::vector<int> lastCodes;
    int created = 0;
    int lastChannels = 0;
};

// A forced model apply rebuilds the core and re-reads every device group from the document. The
// driver and the renderer's colour and half-pass state must stay as they are.
TEST_F(SettingsTest, HardResetRebuildsAndReappliesEveryDeviceButNotSoundOrColours) {
    SelectModel(kModel3);
    Attr(ModelElement(kModel3), "compatibility-mode", "true");
    Attr("Screen", "video-cpu-interrupt", "true");
    Attr("Screen", "color-profile", "mono");
    Attr("Screen", "half-pass", "lcd");
    Attr(Section("Controls").child("Keyboard"), "change-zy", "true");
    Attr("Sound", "device-index", "0");
    Attr("Sound", "sound-if", "musica");
    ConnectDrives();
    InsertRomModule(kModel3);
    // The first model apply with a device index of 0 builds exactly one driver. The checks below
    // show that the rebuild builds no second one.
    ASSERT_EQ(Apply({.model = true}), 1);
    ASSERT_EQ(created, 1);
    SoundDriver* driver = OwnerParts(owner).sound.get();
    ASSERT_NE(OwnerParts(owner).musica.get(), nullptr);
    ASSERT_NE(OwnerParts(owner).pmd32.get(), nullptr);

    // Renderer state the hard reset must leave alone.
    OwnerParts(owner).screen->SetColorProfile(3);
    OwnerParts(owner).screen->SetHalfPass(2);
    OwnerParts(owner).compatibilityMode.store(0);
    // A plain apply with the video interrupt off leaves it at 0. The 1 after the rebuild therefore
    // proves the rebuild read the restored "true".
    Attr("Screen", "video-cpu-interrupt", "false");
    Apply();
    ASSERT_EQ(OwnerParts(owner).videoInterrupt, 0);
    Attr("Screen", "video-cpu-interrupt", "true");

    EXPECT_EQ(Apply({.model = true}), 1);
    // These codes must be among those the forced model apply answers. Codes 3 to 6 must be absent.
    for (int code : {2, 35, 36, 8, 11, 29, 7, 34, 19, 9, 10, 20, 22, 24, 26})
        EXPECT_TRUE(Contains(lastCodes, code)) << code;
    for (int code : {3, 4, 5, 6}) EXPECT_FALSE(Contains(lastCodes, code)) << code;
    EXPECT_NE(OwnerParts(owner).cpu.get(), nullptr);
    // Still one creation and the same pointer: the rebuild reattached the old driver instead of
    // making one.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(OwnerParts(owner).sound.get(), driver);
    EXPECT_EQ(OwnerParts(owner).screen->GetColorProfile(), 3);
    EXPECT_EQ(OwnerParts(owner).screen->GetHalfPass(), 2);
    EXPECT_EQ(OwnerParts(owner).compatibilityMode.load(), 1);
    EXPECT_EQ(OwnerParts(owner).videoInterrupt, 1);
    EXPECT_EQ(OwnerParts(owner).systemPio->changeZy, 1);

    // Every device sits on the new core.
    ChipCpu8080& cpu = Cpu();
    ASSERT_NE(OwnerParts(owner).romModule.get(), nullptr);
    // The ROM module answers port 88h on the new CPU.
    EXPECT_EQ(cpu.FindPortDevice(0x88), static_cast<PeripheralDevice*>(OwnerParts(owner).romModule.get()));
    IfMusica* musica = OwnerParts(owner).musica.get();
    ASSERT_NE(musica, nullptr);
    // With mask FCh the entry covers ports FCh to FFh, since port AND FCh equals FCh for each of
    // them. ResetFlag 0 leaves Musica out of a CPU reset.
    const PortMapEntry* fc = PortEntry(cpu, 0xFC);
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->Device, musica);
    EXPECT_EQ(fc->Mask, 0xFC);
    EXPECT_EQ(fc->ResetFlag, 0);
    EXPECT_TRUE(HasCallback(cpu, musica->TickHook()));
    EXPECT_EQ(OwnerParts(owner).timerIf->IsSoundEnabled(), 1);
    ASSERT_NE(OwnerParts(owner).pmd32.get(), nullptr);
    EXPECT_TRUE(HasCallback(cpu, OwnerParts(owner).pmd32->TickHook()));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(OwnerParts(owner).pmd32->Drive(i).name, paths[i]) << i;
    // And runs (the sanitizer build catches any part left on the old core).
    owner.ResetMachine(0);
    const int32_t slices = owner.GetSliceCount();
    RunSlices(5);
    EXPECT_EQ(owner.GetSliceCount(), slices + 5);
}

// Build alone goes through no applier code, yet Musica must be moved onto the new core by the
// builder itself.
TEST_F(SettingsTest, BuildAloneKeepsMusicaOnTheNewCore) {
    // A snapshot load rebuilds the core without the applier's codes.
    Attr("Sound", "device-index", "0");
    Attr("Sound", "sound-if", "musica");
    Build(kModel2);
    ASSERT_EQ(Apply(), 1);
    IfMusica* musica = OwnerParts(owner).musica.get();
    ASSERT_NE(musica, nullptr);
    // The same Musica object is found at FFh, inside its FCh mask, and its tick hook and the
    // timer's sound channel are back on.
    Build(kModel2);
    EXPECT_EQ(Cpu().FindPortDevice(0xFF), musica);
    EXPECT_TRUE(HasCallback(Cpu(), musica->TickHook()));
    EXPECT_EQ(OwnerParts(owner).timerIf->IsSoundEnabled(), 1);
    // Model-Mato has no timer interface, so no Musica either.
    Build(kModelMato);
    EXPECT_EQ(OwnerParts(owner).musica.get(), nullptr);
    EXPECT_EQ(Cpu().FindPortDevice(0xFF), nullptr);
}

// The device index swaps between 0 and 1 on each pass, so every pass builds a new driver and
// answers a reset. The stored mute must reach that new driver: amplitude 0 when muted, above 0
// otherwise. hintView.mutes must rise by one per apply.
TEST_F(SettingsTest, SoundAndMuteTogetherKeepTheStoredMute) {
    Build(kModel2A);
    Attr("Sound", "device-index", "0");
    Attr("Sound", "volume-speaker", "100");
    for (const char* mute : {"true", "false"}) {
        SCOPED_TRACE(mute);
        Attr("Sound", "mute", mute);
        Attr("Sound", "device-index", std::string(mute) == "true" ? "0" : "1");
        const int before = hintView.mutes;
        EXPECT_EQ(Apply(), 1);  // a new driver: reset
        ASSERT_NE(OwnerParts(owner).sound.get(), nullptr);
        // No sound interface is set, so the driver is asked for two channels.
        EXPECT_EQ(lastChannels, 2);
        if (std::string(mute) == "true")
            EXPECT_EQ(OwnerParts(owner).sound->Amplitude(0), 0);
        else
            EXPECT_GT(OwnerParts(owner).sound->Amplitude(0), 0);
        EXPECT_EQ(hintView.mutes, before + 1);
    }
    // 6 alone: volumes and mute on the same driver, no reset.
    SoundDriver* driver = OwnerParts(owner).sound.get();
    // Only mute changes here, so no driver is built and the same driver takes the new amplitude.
    Attr("Sound", "mute", "true");
    EXPECT_EQ(Apply(), 0);
    EXPECT_EQ(OwnerParts(owner).sound.get(), driver);
    EXPECT_EQ(driver->Amplitude(0), 0);
    // Without a device there is no driver and no reset.
    Attr("Sound", "device-index", "-1");
    EXPECT_EQ(Apply(), 0);
    EXPECT_EQ(OwnerParts(owner).sound.get(), nullptr);
}

// One storage apply adds the per-drive codes 20, 22, 24 and 26, and every drive's name equals its
// path.
TEST_F(SettingsTest, StorageCode19MountsAllFourDrives) {
    Build(kModel2A);
    ConnectDrives();
    EXPECT_EQ(Apply(), 1);
    for (int code : {20, 22, 24, 26}) EXPECT_TRUE(Contains(lastCodes, code)) << code;
    ASSERT_NE(OwnerParts(owner).pmd32.get(), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(OwnerParts(owner).pmd32->Drive(i).name, paths[i]) << i;
    // Only an image change: no reset.
    EXPECT_EQ(Apply(), 0);
}

// Each case starts from owner.Settings() as the case before left it, so the changes pile up. A
// forced group is applied even though its values are equal. The last case changes nothing and must
// answer no reset.
TEST_F(SettingsTest, ResetResultPerCode) {
    Build(kModel2A);
    // Each change on top of the ones before it.
    struct Case {
        const char* what;
        std::function<void(MachineSettings&)> change;
        ForcedChanges forced;
        int reset;
    };
    const std::vector<Case> cases = {
        {"half-pass", [](MachineSettings& v) { v.screen.halfPass = HalfPass::Lcd; }, {}, 0},
        {"colours", [](MachineSettings& v) { v.screen.colorProfile = ColorProfile::Mono; }, {}, 0},
        {"compatibility", [](MachineSettings& v) { v.model.models[kModel3].compatibilityMode = true; }, {}, 0},
        {"keyboard", [](MachineSettings& v) { v.keyboard.useNumpad = true; }, {}, 0},
        {"debugger hints", [](MachineSettings& v) { v.general.showHintInDebugger = true; }, {}, 0},
        {"joysticks", [](MachineSettings&) {}, {.joystick = true}, 0},
        {"BT100", [](MachineSettings& v) { v.printer.type = PrinterType::Bt100; }, {}, 0},
        {"ROM module package", [](MachineSettings&) {}, {.romModule = true}, 0},
        {"ROM module inserted", [](MachineSettings& v) { v.model.models[kModel2A].romModuleInserted = true; }, {}, 1},
        {"RAOM package", [](MachineSettings&) {}, {.raom = true}, 0},
        {"RAOM inserted", [](MachineSettings& v) { v.raom.inserted = true; }, {}, 1},
        {"mouse", [](MachineSettings& v) { v.mouse.type = MouseType::M602; }, {}, 1},
        {"Musica", [](MachineSettings& v) { v.sound.soundIf = SoundInterface::Musica; }, {}, 1},
        {"MIF 85", [](MachineSettings& v) { v.sound.soundIf = SoundInterface::Mif85; }, {}, 1},
        {"disks and printers",
         [](MachineSettings& v) {
             // Both disk units are written together, together with the printer type: the combined
             // change must still answer no reset.
             v.kzd1.writeProtect = v.pmd30.writeProtect = true;
             v.kzd1.image = v.pmd30.image = "none.img";
             v.kzd1.connected = v.pmd30.connected = true;
             v.printer.type = PrinterType::Centronics;
         },
         {}, 0},
        {"video interrupt (a rebuild)", [](MachineSettings& v) { v.screen.videoCpuInterrupt = true; }, {}, 1},
        {"nothing", [](MachineSettings&) {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineSettings now = owner.Settings();
        c.change(now);
        // reset is a bool, so the int column is turned into a bool before comparing.
        EXPECT_EQ(owner.ApplySettings(now, c.forced).reset, c.reset != 0);
    }
}

// Musica appears only when three things hold together: a driver, a model with a timer interface,
// and sound-if set to musica. Each apply below changes the sound group and so answers a reset.
TEST_F(SettingsTest, MusicaOnlyWithDriverTimerAndMusicaSetting) {
    Build(kModel2A);
    // Not "musica": no interface, still a reset.
    Attr("Sound", "device-index", "0");
    Attr("Sound", "sound-if", "none");
    EXPECT_EQ(Apply(), 1);
    EXPECT_EQ(OwnerParts(owner).musica.get(), nullptr);
    EXPECT_EQ(OwnerParts(owner).timerIf->IsSoundEnabled(), 0);
    // "musica" but no driver: none either.
    Attr("Sound", "sound-if", "musica");
    Attr("Sound", "device-index", "-1");
    EXPECT_EQ(Apply(), 1);
    EXPECT_EQ(OwnerParts(owner).musica.get(), nullptr);
    // With a driver: 6 channels, mapped at FCh/FCh, not reset with the CPU.
    Attr("Sound", "sound-if", "none");
    Attr("Sound", "device-index", "0");
    Apply();
    Attr("Sound", "sound-if", "musica");
    EXPECT_EQ(Apply(), 1);
    EXPECT_EQ(lastChannels, 6);
    ASSERT_NE(OwnerParts(owner).musica.get(), nullptr);
    const PortMapEntry* fc = PortEntry(Cpu(), 0xFC);
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->Device, OwnerParts(owner).musica.get());
    EXPECT_EQ(fc->Mask, 0xFC);
    EXPECT_EQ(fc->ResetFlag, 0);
    EXPECT_TRUE(HasCallback(Cpu(), OwnerParts(owner).musica->TickHook()));
    EXPECT_EQ(OwnerParts(owner).timerIf->IsSoundEnabled(), 1);
    // Switched off again: port, hook and the timer's channel are gone.
    const CycleHook old = OwnerParts(owner).musica->TickHook();
    Attr("Sound", "sound-if", "none");
    EXPECT_EQ(Apply(), 1);
    EXPECT_EQ(OwnerParts(owner).musica.get(), nullptr);
    EXPECT_EQ(PortEntry(Cpu(), 0xFC), nullptr);
    EXPECT_FALSE(HasCallback(Cpu(), old));
    EXPECT_EQ(OwnerParts(owner).timerIf->IsSoundEnabled(), 0);
    // Model-Mato has no timer interface: no Musica.
    Attr("Sound", "sound-if", "musica");
    // On Mato the musica setting gives no interface, because there is no timer interface.
    Build(kModelMato);
    EXPECT_EQ(Apply(), 1);
    EXPECT_EQ(OwnerParts(owner).musica.get(), nullptr);
}

// A replaced driver must receive what the Musica voices and the timer's
// channel 2 play; a removed one must not be called any more.
TEST_F(SettingsTest, NewDriverReachesMusicaAndTimerVoices) {
    // Only the sound-interface volume is above 0, so any non-zero drained sample comes from Musica
    // or from the timer's channel.
    Attr("Sound", "device-index", "0");
    Attr("Sound", "sound-if", "musica");
    Attr("Sound", "volume-speaker", "0");
    Attr("Sound", "volume-tape", "0");
    Attr("Sound", "volume-sound-if", "100");
    struct Voice {
        const char* name;
        bool musica;
    };
    for (Voice v : {Voice{"musica", true}, Voice{"timer", false}}) {
        SCOPED_TRACE(v.name);
        // Each voice gets a fresh build. Once boot mapping has ended, the CPU spins at 4000h, so
        // only the test's own port writes make sound.
        Build(kModel2A);
        Mem().EndBootMapping();
        Poke(0x4000, {0xC3, 0x00, 0x40});  // JMP 4000h: touches no port
        Cpu().PC = 0x4000;
        ASSERT_EQ(Apply(), 1);
        PeripheralDevice* dev = v.musica ? static_cast<PeripheralDevice*>(OwnerParts(owner).musica.get())
                                         : static_cast<PeripheralDevice*>(OwnerParts(owner).timerIf.get());
        // Musica is written at FCh, the timer interface at 5Ch. The control register sits at
        // base+3.
        const uint8_t base = v.musica ? 0xFC : 0x5C;
        // Counter 0, mode 3, count 64: a square wave of 32 kHz.
        dev->WritePort(uint8_t(base + 3), 0x36, 0);
        // The count is written low byte then high byte: 64 and 0.
        dev->WritePort(base, 64, 0);
        dev->WritePort(base, 0, 0);
        RunSlices(60);  // output starts once the ring is full
        EXPECT_TRUE(Drain());
        // Index 1 is another driver, still for six channels. Non-zero output after 60 more slices
        // shows the voices were attached to it.
        Attr("Sound", "device-index", "1");  // another driver
        EXPECT_EQ(Apply(), 1);
        ASSERT_NE(OwnerParts(owner).sound.get(), nullptr);
        EXPECT_EQ(lastChannels, 6);
        RunSlices(60);
        EXPECT_TRUE(Drain());
        // Driver removed: the voices keep running with nobody to call.
        Attr("Sound", "device-index", "-1");
        // Without a driver there is no reset. Slices must still advance by five, with no call into
        // the removed driver.
        EXPECT_EQ(Apply(), 0);
        const int32_t slices = owner.GetSliceCount();
        RunSlices(5);
        EXPECT_EQ(owner.GetSliceCount(), slices + 5);
        // Restores index 0 in the document before the next voice's build.
        Attr("Sound", "device-index", "0");
    }
}

// The half-pass step sits in the kFlagStep bits, read by shifting right by 4. Any unknown text,
// including "B50" in another case, an empty value or a missing attribute, gives step 5, the same
// as "b0".
TEST_F(SettingsTest, HalfPassFromTheScreenSection) {
    Build(kModel2A);
    struct Case {
        const char* text;  // nullptr: attribute missing
        int step;          // 0: LCD look
    };
    const std::vector<Case> cases = {
        {"off", 1}, {"b75", 2}, {"b50", 3}, {"b25", 4}, {"b0", 5}, {"lcd", 0}, {"B50", 5}, {"", 5}, {nullptr, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        // From another setting, so that this one is a change.
        Attr("Screen", "half-pass", c.step == 0 ? "off" : "lcd");
        Apply();
        OwnerParts(owner).screen->SetHalfPass(3);
        Section("Screen").remove_attribute("half-pass");
        if (c.text) Attr("Screen", "half-pass", c.text);
        // A half-pass change never answers a reset.
        EXPECT_EQ(Apply(), 0);
        EXPECT_EQ((OwnerParts(owner).screen->GetFlags() & ScreenDAD85::kFlagStep) >> 4, c.step);
    }
}

// Per the colour table, "aqua" is 14, "navy" is 4, and "Aqua" and "" both give 15. The "defined"
// case therefore reads 14, 4, 15, 15. An empty profile acts as "color" (2) and an empty palette as
// "defined".
TEST_F(SettingsTest, ColourProfileAndPalettes) {
    Build(kModel2A);
    struct Case {
        const char* profile;
        const char* palette;
        int expected;
        std::vector<int> colours;  // user colours after the change; empty: not checked
    };
    Attr("Screen", "attr00", "aqua");
    Attr("Screen", "attr01", "navy");
    Attr("Screen", "attr10", "Aqua");  // case matters: white
    Attr("Screen", "attr11", "");
    const std::vector<Case> cases = {
        {"mono", "rgb", 0, {}},
        {"standard", "rgb", 1, {}},
        {"multicolor", "rgb", 3, {}},
        {"color", "rgb", 2, {10, 9, 12, 13}},
        {"color", "video", 2, {15, 10, 9, 1}},
        {"color", "defined", 2, {14, 4, 15, 15}},
        {"", "rgb", 2, {10, 9, 12, 13}},
        {"color", "", 2, {14, 4, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + "/" + c.palette);
        Attr("Screen", "color-profile", c.profile);
        Attr("Screen", "color-pallette", c.palette);
        EXPECT_EQ(Apply(), 0);
        EXPECT_EQ(OwnerParts(owner).screen->GetColorProfile(), c.expected);
        for (size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_EQ(OwnerParts(owner).screen->GetUserColor(int(i)), c.colours[i]) << i;
    }
}

// Names and indexes go both ways for all 16 entries. Any other name, even one differing only in
// case or by a trailing space, gives 15. Any out-of-range index gives "white", as index 15 itself
// does.
TEST(ColorTable, NamesAndNumbers) {
    const char* names[16] = {"black", "maroon", "green", "olive", "navy",    "purple", "teal", "gray",
                             "silver", "red",   "lime",  "yellow", "blue", "fuchsia", "aqua", "white"};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ColorTable::ColorIndexFromName(names[i]), i);
        EXPECT_STREQ(ColorTable::ColorNameFromIndex(i), names[i]);
    }
    // "15" is a name here, not a number, so it gives 15 only as an unknown name.
    for (const char* other : {"", "Aqua", "grey", "white ", "15"}) EXPECT_EQ(ColorTable::ColorIndexFromName(other), 15);
    for (int n : {-1, 15, 16, 255}) EXPECT_STREQ(ColorTable::ColorNameFromIndex(n), "white");
}

// All five options switch on, then off, with no reset. The two passes make exactly two hint calls,
// one per apply.
TEST_F(SettingsTest, OptionsCompatibilityVideoKeyboardHints) {
    Build(kModel3);
    pugi::xml_node keyboard = Section("Controls").child("Keyboard");
    for (bool on : {true, false}) {
        const char* v = on ? "true" : "false";
        Attr(ModelElement(kModel3), "compatibility-mode", v);
        Attr(keyboard, "change-zy", v);
        Attr(keyboard, "use-numpad", v);
        Attr(keyboard, "mato-ctrl", v);
        Attr("General", "show-hint-in-debugger", v);
        EXPECT_EQ(Apply(), 0);
        EXPECT_EQ(OwnerParts(owner).compatibilityMode.load(), on ? 1 : 0);
        EXPECT_EQ(OwnerParts(owner).systemPio->changeZy, on ? 1 : 0);
        EXPECT_EQ(OwnerParts(owner).systemPio->useNumpad, on ? 1 : 0);
        EXPECT_EQ(OwnerParts(owner).systemPio->matoCtrl, on ? 1 : 0);
        EXPECT_EQ(hintView.hints, on);
    }
    EXPECT_EQ(hintView.hintCalls, 2);
    // Missing attributes read false.
    Attr(ModelElement(kModel3), "compatibility-mode", "true");
    Apply();
    ModelElement(kModel3).remove_attribute("compatibility-mode");
    OwnerParts(owner).compatibilityMode.store(1);
    Apply();
    EXPECT_EQ(OwnerParts(owner).compatibilityMode.load(), 0);
}

// The video-interrupt option exists on the PMD 85 models (0-3) only: with
// the setting on, a rebuild (code 1 with its 36) gives it to those and to
// no other. A snapshot saved then holds the port-6Ch register (version 2)
// only where the option is on, else the version 1 header of a machine
// without it.
TEST_F(SettingsTest, VideoInterruptOptionOnlyWhereTheModelHasIt) {
    // With the setting on, each model from kModel1 to kModelC2717 gets a forced rebuild. Code 36
    // is answered every time, but the port-6Ch entry and the flag appear only for models up to
    // kModel3.
    Attr("Screen", "video-cpu-interrupt", "true");
    for (int model = kModel1; model <= kModelC2717; ++model) {
        SelectModel(model);
        EXPECT_EQ(Apply({.model = true}), 1) << model;
        EXPECT_TRUE(Contains(lastCodes, 36)) << model;
        const bool fitted = model <= kModel3;
        EXPECT_EQ(OwnerParts(owner).videoInterrupt, fitted ? 1 : 0) << model;
        EXPECT_EQ(PortEntry(Cpu(), 0x6C) != nullptr, fitted) << model;
        const std::string path = dir.path + "/v" + std::to_string(model) + ".psn";
        // The snapshot bytes are read back. Byte 3 holds the version, and in version 2 byte 56
        // holds the register.
        ASSERT_GT(owner.SaveSnapshot(path, 0, SnapshotSaveOptions{}), 0) << model;
        std::ifstream in(path, std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(file.size(), 57u);
        EXPECT_EQ(file[3], fitted ? 2 : 1) << model;
        if (fitted) {
            EXPECT_EQ(uint8_t(file[56]), 0x07) << model;  // register 7, disabled: as reset
        }
    }
    // The setting alone builds such a model again with it (codes 36 and 1).
    Attr("Screen", "video-cpu-interrupt", "false");
    SelectModel(kModel2);
    Apply({.model = true});
    ASSERT_EQ(OwnerParts(owner).videoInterrupt, 0);
    Attr("Screen", "video-cpu-interrupt", "true");
    EXPECT_EQ(Apply(), 1);
    EXPECT_TRUE(Contains(lastCodes, 36));
    EXPECT_EQ(OwnerParts(owner).videoInterrupt, 1);
}

}  // namespace
