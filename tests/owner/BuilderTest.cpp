// The builder: port map and cycle hooks per model, monitor ROM sizes, the
// appliers and what survives a rebuild.
#include <algorithm>

#include "OwnerFixture.h"
#include "machine/cpu/ChipMemoryModels.h"
#include "machine/pio/IifGPIO.h"
#include "machine/pio/SystemPIO.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/storage/Pmd32.h"
#include "machine/storage/RaomModule.h"
#include "machine/storage/RomModule.h"
#include "machine/tape/IifTape.h"
#include "machine/timer/IifTimer.h"

namespace {

// Names which part of the owner a port-map entry should point to; the device lambda in the test
// turns each name into the owner's current pointer.
enum Dev { Sys, Gpio, Timer, Tape, Paging, Screen };
// One expected port-map entry: port number, mask, the device it should reach and the ResetFlag
// value the entry should carry.
struct Port { uint8_t port, mask; Dev dev; uint8_t reset; };
// One model and option combination, with the port map, cycle hooks and change word the build must
// produce for it.
struct MapCase {
    int model;
    bool ram256k;
    bool video;
    std::vector<Port> ports;
    bool hooks;  // SystemPIO, IifTimer, IifTape ticks
    // Expected value of the system PIO's changeWord after the build; only the model 7 case expects
    // 0.
    uint8_t changeWord;
};

// Of these entries only the timer's has ResetFlag 0. Models 5 and 6 use kTapeAlfa at F0h in place
// of kTape at 1Ch.
const Port kSys{0x84, 0x8C, Sys, 1}, kGpio{0x4C, 0xFC, Gpio, 1}, kTimer{0x5C, 0xFC, Timer, 0},
    kTape{0x1C, 0xFC, Tape, 1}, kTapeAlfa{0xF0, 0xFC, Tape, 1}, kMem{0x6D, 0xFF, Paging, 1},
    kScreen{0x6C, 0xFF, Screen, 1};

class BuilderTest : public OwnerTest {};

TEST_F(BuilderTest, PortMapAndCycleHooksPerModel) {
    // The entries in each case are in the order the map's Next chain must yield them. kMem appears
    // only for models 2 and 3 with ram256k, and kScreen only for models 0 to 3 with video set.
    // Model 4 is the one case with just the system PIO and no hooks.
    const std::vector<MapCase> cases = {
        {0, false, false, {kSys, kGpio, kTimer, kTape}, true, 1},
        {0, true, true, {kSys, kGpio, kTimer, kTape, kScreen}, true, 1},
        {1, false, true, {kSys, kGpio, kTimer, kTape, kScreen}, true, 1},
        {2, false, false, {kSys, kGpio, kTimer, kTape}, true, 1},
        {2, true, false, {kSys, kGpio, kTimer, kTape, kMem}, true, 1},
        {2, true, true, {kSys, kGpio, kTimer, kTape, kMem, kScreen}, true, 1},
        {3, false, false, {kSys, kGpio, kTimer, kTape}, true, 1},
        {3, true, true, {kSys, kGpio, kTimer, kTape, kMem, kScreen}, true, 1},
        {4, true, true, {kSys}, false, 1},
        {5, false, true, {kSys, kGpio, kTimer, kTapeAlfa}, true, 1},
        {6, true, false, {kSys, kGpio, kTimer, kTapeAlfa}, true, 1},
        {7, true, true, {kSys, kGpio, kTimer, kTape}, true, 0},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(std::string(kOwnerModelNames[c.model]) + (c.ram256k ? " ram256k" : "") +
                     (c.video ? " video" : ""));
        // Removing before appending leaves exactly one ram256k attribute, whatever the previous
        // case set.
        ModelElement(c.model).remove_attribute("ram256k");
        ModelElement(c.model).append_attribute("ram256k").set_value(c.ram256k ? "true" : "false");
        Section("Screen").remove_attribute("video-cpu-interrupt");
        Section("Screen").append_attribute("video-cpu-interrupt").set_value(c.video ? "true" : "false");
        SelectModel(c.model);
        // Each case rebuilds the same owner from the document just edited, so parts left over from
        // the previous case must be replaced.
        owner.BuildMachine(ReadMachineSettings(ConfigRoot), 0, 0, nullptr);
        ASSERT_EQ(owner.GetModel(), c.model);
        ChipCpu8080& cpu = Cpu();
        auto device = [&](Dev d) -> PeripheralDevice* {
            switch (d) {
                case Sys: return OwnerParts(owner).systemPio.get();
                case Gpio: return OwnerParts(owner).gpio.get();
                case Timer: return OwnerParts(owner).timerIf.get();
                case Tape: return OwnerParts(owner).tape.get();
                // The memory object is not statically a PeripheralDevice; if the cast yields null,
                // the non-null check below fails for a paging entry.
                case Paging: return dynamic_cast<PeripheralDevice*>(OwnerParts(owner).memory.get());
                case Screen: return OwnerParts(owner).screen.get();
            }
            return nullptr;
        };
        size_t i = 0;
        // ASSERT_LT stops the walk before c.ports is indexed past its end when the built map is
        // longer than expected.
        for (const PortMapEntry* e = cpu.GetPortMap(); e; e = e->Next, ++i) {
            ASSERT_LT(i, c.ports.size());
            EXPECT_EQ(e->Port, c.ports[i].port) << i;
            EXPECT_EQ(e->Mask, c.ports[i].mask) << i;
            EXPECT_EQ(e->ResetFlag, c.ports[i].reset) << i;
            EXPECT_EQ(e->Device, device(c.ports[i].dev)) << i;
            EXPECT_NE(e->Device, nullptr) << i;
        }
        // Catches a built map that is shorter than expected.
        EXPECT_EQ(i, c.ports.size());

        std::vector<CycleHook> hooks;
        for (const CycleCallback* h = cpu.GetCycleCallbacks(); h; h = h->Next) hooks.push_back(h->Hook);
        // The hooks must come in the order system PIO, timer, tape. Otherwise no hook is
        // registered at all, and neither the GPIO nor the tape is built.
        if (c.hooks) {
            ASSERT_EQ(hooks.size(), 3u);
            EXPECT_TRUE(hooks[0] == OwnerParts(owner).systemPio->TickHook());
            EXPECT_TRUE(hooks[1] == OwnerParts(owner).timerIf->TickHook());
            EXPECT_TRUE(hooks[2] == OwnerParts(owner).tape->TickHook());
        } else {
            EXPECT_TRUE(hooks.empty());
            EXPECT_EQ(OwnerParts(owner).gpio.get(), nullptr);
            EXPECT_EQ(OwnerParts(owner).tape.get(), nullptr);
        }
        EXPECT_EQ(OwnerParts(owner).systemPio->changeWord.load(), c.changeWord);
        EXPECT_EQ(browser.available, c.model != kModelMato);
        // For Mato the tape is null, so the browser's device must be null too.
        EXPECT_EQ(browser.device, OwnerParts(owner).tape.get());
        // Model 2A and Model 3 must pick their extended memory class exactly when ram256k is set.
        if (c.model == kModel2A) {
            EXPECT_EQ(dynamic_cast<ChipMemory2AEx*>(OwnerParts(owner).memory.get()) != nullptr, c.ram256k);
        }
        if (c.model == kModel3) {
            EXPECT_EQ(dynamic_cast<ChipMemory3Ex*>(OwnerParts(owner).memory.get()) != nullptr, c.ram256k);
        }
    }
}

// With an unknown model name in the document, the build keeps the model that was running.
TEST_F(BuilderTest, UnknownModelNameKeepsThePreviousModel) {
    Build(kModel3);
    Section("Model").attribute("current").set_value("Model-9");
    owner.BuildMachine(ReadMachineSettings(ConfigRoot), 0, 0, nullptr);
    EXPECT_EQ(owner.GetModel(), kModel3);
}

// Deterministic test bytes that differ from FFh almost everywhere. For example, seed 3 gives 3,
// 10, 17 at i = 0, 1, 2, and seed 0 at i = 36 gives 252 % 251 = 1.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + seed) % 251);
    return v;
}

TEST_F(BuilderTest, MonitorRomSizes) {
    TempDir dir;
    struct Case { int model; size_t fileBytes; int32_t romSize; };
    const Case cases[] = {
        {0, 2048, 4096},    // 2 KB gives 4 KB with FFh behind
        {1, 20480, 16384},  // read only to 16 KB
        {2, 5000, 5120},    // rounded up to whole KB
        {3, 2048, 8192},    // Model-3 always 8 KB
        {3, 16384, 8192},
        {4, 1024, 16384},   // Mato and C2717 always 16 KB
        {7, 4096, 16384},
        {5, 0, 4096},       // empty file: no ROM loaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kOwnerModelNames[c.model]) + " " + std::to_string(c.fileBytes));
        const std::vector<uint8_t> data = Bytes(c.fileBytes, static_cast<uint8_t>(c.model));
        const std::string path = dir.File("rom" + std::to_string(c.model) + ".bin", data);
        ModelElement(c.model).child("RomFile").text().set(path.c_str());
        SelectModel(c.model);
        owner.BuildMachine(ReadMachineSettings(ConfigRoot), 0, 0, nullptr);
        ASSERT_EQ(OwnerParts(owner).monitorRomSize, c.romSize);
        ASSERT_EQ(Mem().GetRomSize(), c.romSize);
        const uint8_t* rom = Mem().GetRom();
        // Bytes past the file's length must read FFh. For Model-0, the 2048 file bytes are
        // followed by 2048 bytes of FFh up to 4096. For a 16 KB Model-3 file, only its first 8192
        // bytes are compared.
        for (int32_t i = 0; i < c.romSize; ++i) {
            const uint8_t expected = static_cast<size_t>(i) < data.size() ? data[i] : 0xFF;
            ASSERT_EQ(rom[i], expected) << i;
        }
    }
}

TEST_F(BuilderTest, MissingRomFileGivesFFRom) {
    // A missing file still gives a full ROM of FFh: 8 KB for Model-3, 16 KB for C2717, 4 KB for
    // models 0 and 2.
    for (int model : {0, 2, 3, 7}) {
        ModelElement(model).child("RomFile").text().set("/nonexistent/orvik/monitor.rom");
        SelectModel(model);
        owner.BuildMachine(ReadMachineSettings(ConfigRoot), 0, 0, nullptr);
        const int32_t size = model == kModel3 ? 8192 : model == kModelC2717 ? 16384 : 4096;
        ASSERT_EQ(OwnerParts(owner).monitorRomSize, size) << model;
        for (int32_t i = 0; i < size; ++i) ASSERT_EQ(Mem().GetRom()[i], 0xFF) << model << " " << i;
    }
    // A folder where the file should be is no ROM either.
    TempDir dir;
    // A directory path stands where the ROM file should be.
    ModelElement(0).child("RomFile").text().set(dir.path.c_str());
    SelectModel(0);
    owner.BuildMachine(ReadMachineSettings(ConfigRoot), 0, 0, nullptr);
    EXPECT_EQ(OwnerParts(owner).monitorRomSize, 4096);
    EXPECT_EQ(Mem().GetRom()[0], 0xFF);
}

TEST_F(BuilderTest, SnapshotRomNeedsAtLeast4K) {
    TempDir dir;
    const std::vector<uint8_t> file = Bytes(4096, 3);
    ModelElement(2).child("RomFile").text().set(dir.File("m.rom", file).c_str());
    SelectModel(2);
    const std::vector<uint8_t> snap = Bytes(8192, 9);
    // A snapshot carrying 8192 ROM bytes overrides the 4096-byte file, both in size and in
    // content.
    owner.BuildMachine(ReadMachineSettings(ConfigRoot), 1, 8192, snap.data());
    EXPECT_EQ(OwnerParts(owner).monitorRomSize, 8192);
    EXPECT_EQ(Mem().GetRom()[100], snap[100]);
    owner.BuildMachine(ReadMachineSettings(ConfigRoot), 1, 2048, snap.data());  // too short: the file is used
    EXPECT_EQ(OwnerParts(owner).monitorRomSize, 4096);
    EXPECT_EQ(Mem().GetRom()[100], file[100]);
}

// Changing the sound interface either way asks for a reset.
TEST_F(BuilderTest, AppliersReturnValues) {
    Build(kModel2A);
    MachineSettings now = owner.Settings();
    now.sound.soundIf = SoundInterface::Musica;
    EXPECT_TRUE(owner.ApplySettings(now).reset);
    now.sound.soundIf = SoundInterface::Mif85;
    EXPECT_TRUE(owner.ApplySettings(now).reset);
    // Toggling PMD-32 extra commands also asks for a reset and reports code 19 alone; with no
    // drives configured, no disk unit is built.
    now.pmd32.extraCommands = !now.pmd32.extraCommands;
    const SettingsApplied storage = owner.ApplySettings(now);
    EXPECT_TRUE(storage.reset);
    EXPECT_EQ(storage.codes, std::vector<int>{19});  // not connected: nothing appended
    EXPECT_EQ(OwnerParts(owner).pmd32.get(), nullptr);
}

class StorageTest : public OwnerTest {
protected:
    // ConnectDrives writes the four drive files and fills paths, which the tests compare against
    // the mounted names.
    void SetUpDrives() { ConnectDrives(ConfigRoot, dir, paths); }
    pugi::xml_node Drive(int i) {
        // Drive index 0 to 3 maps to DriveA to DriveD in the PMD-32 section.
        const char* names[4] = {"DriveA", "DriveB", "DriveC", "DriveD"};
        return Section("Storages").child("PMD-32").child(names[i]);
    }
    TempDir dir;
    std::string paths[4];
};

TEST_F(StorageTest, ConnectMountsAllDrivesAndDriveBRemountsTheLaterOnes) {
    Build(kModel2A);
    SetUpDrives();
    SettingsApplied done = ApplyDocument();
    EXPECT_TRUE(done.reset);
    ASSERT_NE(OwnerParts(owner).pmd32.get(), nullptr);
    auto has = [&done](int code) { return std::find(done.codes.begin(), done.codes.end(), code) != done.codes.end(); };
    // The first apply reports one code per drive, and the second apply pairs code 20 with drive A
    // and 22, 24, 26 with B, C, D.
    for (int code : {20, 22, 24, 26}) EXPECT_TRUE(has(code)) << code;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(OwnerParts(owner).pmd32->Drive(i).name, paths[i]) << i;

    // A new file for drive B alone: B and the drives after it are mounted again.
    const std::string fresh = dir.File("nb.p32", std::vector<uint8_t>(512, 0));
    Drive(1).text().set(fresh.c_str());
    done = ApplyDocument();
    // Remounting drives needs no reset, unlike the first connection.
    EXPECT_FALSE(done.reset);
    EXPECT_FALSE(has(20));
    for (int code : {22, 24, 26}) EXPECT_TRUE(has(code)) << code;
    EXPECT_EQ(OwnerParts(owner).pmd32->Drive(0).name, paths[0]);
    EXPECT_EQ(OwnerParts(owner).pmd32->Drive(1).name, fresh);
    for (int i = 2; i < 4; ++i) EXPECT_EQ(OwnerParts(owner).pmd32->Drive(i).name, paths[i]) << i;

    // A drive whose file is gone is emptied.
    Drive(3).text().set((dir.path + "/gone.p32").c_str());
    ApplyDocument();
    // A handle of -1 marks a drive with no open file.
    EXPECT_EQ(OwnerParts(owner).pmd32->Drive(3).handle, -1);
}

// The build goes from 2A to 2, so the interface the unit was attached to is replaced by a new one.
TEST_F(StorageTest, RebuildReplacesTheDiskUnitOnTheNewInterface) {
    Build(kModel2A);
    SetUpDrives();
    ApplyDocument();
    ASSERT_NE(OwnerParts(owner).pmd32.get(), nullptr);
    // The old unit would detach from a freed interface (seen by the sanitizer).
    Build(kModel2);
    ASSERT_NE(OwnerParts(owner).pmd32.get(), nullptr);
    EXPECT_EQ(OwnerParts(owner).pmd32->Drive(1).name, paths[1]);
    int found = 0;
    for (const CycleCallback* h = Cpu().GetCycleCallbacks(); h; h = h->Next)
        if (h->Hook == OwnerParts(owner).pmd32->TickHook()) found++;
    // The unit's tick must be hooked on the new CPU exactly once, not zero times or twice.
    EXPECT_EQ(found, 1);
    // The unit answers a reset of the new interface.
    owner.ResetMachine(0);
    // Steps after the reset run the unit against the new interface.
    for (int i = 0; i < 1000; ++i) Cpu().Step();
    // Mato has no general-purpose interface: no unit.
    Build(kModelMato);
    EXPECT_EQ(OwnerParts(owner).pmd32.get(), nullptr);
}

// Port 88h belongs to whichever module was connected last, and falls back to the other one when
// that one goes.
TEST_F(OwnerTest, ModulePortBelongsToALiveModule) {
    Build(kModel2A);
    SetRomModule(true, 0);
    ASSERT_NE(OwnerParts(owner).romModule.get(), nullptr);
    EXPECT_EQ(Cpu().FindPortDevice(0x88), OwnerParts(owner).romModule.get());
    SetRomModule(true, 1);
    ASSERT_NE(OwnerParts(owner).raomModule.get(), nullptr);
    EXPECT_EQ(Cpu().FindPortDevice(0x88), OwnerParts(owner).raomModule.get());
    // The ROM/RAM module goes while the ROM module stays: 88h is the ROM module's again.
    SetRomModule(false, 1);
    EXPECT_EQ(OwnerParts(owner).raomModule.get(), nullptr);
    EXPECT_EQ(Cpu().FindPortDevice(0x88), OwnerParts(owner).romModule.get());
    // Removing the ROM module while the ROM/RAM module holds 88h keeps that entry.
    SetRomModule(true, 1);
    SetRomModule(false, 0);
    EXPECT_EQ(OwnerParts(owner).romModule.get(), nullptr);
    EXPECT_EQ(Cpu().FindPortDevice(0x88), OwnerParts(owner).raomModule.get());
    SetRomModule(false, 1);
    // With neither module present, nothing answers at 88h.
    EXPECT_EQ(Cpu().FindPortDevice(0x88), nullptr);
    // Modules are mapped again after a rebuild.
    SetRomModule(true, 0);
    // The rebuild must map the connected ROM module to 88h again.
    Build(kModel3);
    EXPECT_EQ(Cpu().FindPortDevice(0x88), OwnerParts(owner).romModule.get());
    ASSERT_NE(Cpu().GetPortMap(), nullptr);
}

TEST_F(OwnerTest, RomModuleFilledFromThePackageFiles) {
    TempDir dir;
    std::vector<uint8_t> first(1500, 0x11), second(1024, 0x22);
    // The list has a.rmm of 1500 bytes, a "-" gap of 1024, gone.rmm of 1024 whose file is removed
    // below, and b.rmm of 1024.
    const RomFileList files = {ROM_FILE{dir.File("a.rmm", first), 1500, 0}, ROM_FILE{"-", 1024, 0},
                               ROM_FILE{dir.File("gone.rmm", {}), 1024, 1},
                               ROM_FILE{dir.File("b.rmm", second), 1024, 0}};
    // The package of the configuration, with a file gone: it takes no room.
    pugi::xml_node package = Child(ConfigRoot, "RomPackages").append_child("RomPackage");
    SetAttr(package, "name", "Basic");
    for (const ROM_FILE& f : files) package.append_child("RomFile").text().set(f.path.c_str());
    std::filesystem::remove(dir.path + "/gone.rmm");
    InsertRomModule(kModel2A, "basic");
    // Built from the document, a.rmm is rounded to 2 KB (0 to 2047), the gap fills 2048 to 3071,
    // and the removed file takes no room. b.rmm therefore starts at 3072 and is followed by FFh at
    // 4096.
    Build(kModel2A);
    SetRomModule(true, 0);
    ASSERT_NE(OwnerParts(owner).romModule.get(), nullptr);
    const uint8_t* fromPackage = OwnerParts(owner).romModule->GetRom();
    EXPECT_EQ(fromPackage[0], 0x11);
    EXPECT_EQ(fromPackage[2048], 0xFF);  // the gap
    EXPECT_EQ(fromPackage[3072], 0x22);
    EXPECT_EQ(fromPackage[4096], 0xFF);

    // A file that went after its list was made keeps its KB.
    OwnerParts(owner).romModule->LoadPackage(files);
    const uint8_t* rom = OwnerParts(owner).romModule->GetRom();
    EXPECT_EQ(rom[0], 0x11);
    EXPECT_EQ(rom[1499], 0x11);
    EXPECT_EQ(rom[1500], 0xFF);   // rest of the second KB
    EXPECT_EQ(rom[2048], 0xFF);   // the gap
    EXPECT_EQ(rom[3072], 0xFF);   // unreadable file keeps its KB
    EXPECT_EQ(rom[4096], 0x22);   // the last file after 4 KB
    EXPECT_EQ(rom[5119], 0x22);
}

TEST_F(OwnerTest, RaomModuleImage) {
    TempDir dir;
    pugi::xml_node raom = Child(Section("Storages"), "RaomModule");
    // The test expects version 1 from GetVersion for this hw-version value.
    SetAttr(raom, "hw-version", "kuvi");
    raom.text().set(dir.File("disk.img", std::vector<uint8_t>(4096, 0)).c_str());
    Build(kModel2A);
    SetRomModule(true, 1);
    ASSERT_NE(OwnerParts(owner).raomModule.get(), nullptr);
    EXPECT_EQ(OwnerParts(owner).raomModule->GetVersion(), 1);
    EXPECT_TRUE(OwnerParts(owner).raomModule->HasImage());
    raom.text().set((dir.path + "/missing.img").c_str());
    // Connecting again with a missing image file leaves the module without an image.
    SetRomModule(true, 1);
    EXPECT_FALSE(OwnerParts(owner).raomModule->HasImage());
}

}  // namespace
