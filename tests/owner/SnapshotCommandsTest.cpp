// Snapshot commands over the owner: a machine saved on each model loads back
// into a machine configured otherwise and comes out in the same state; a bad
// snapshot changes nothing.
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "OwnerFixture.h"
#include "machine/core/ChangeCodes.h"
#include "machine/core/ModelIndex.h"
#include "machine/owner/SnapshotCommands.h"
#include "machine/snapshot/Snapshot.h"
#include "machine/pio/IifGPIO.h"
#include "machine/pio/SystemPIO.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/sndif/IfMusica.h"
#include "machine/sndif/Mif85.h"
#include "machine/sound/SoundDriver.h"
#include "machine/storage/Pmd32.h"
#include "machine/tape/IifTape.h"
#include "machine/timer/IifTimer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One machine configuration: a model plus the optional 256 KB, Musica, PMD-32 and video interrupt.
// name becomes the parameterized test's name.
struct MachineCase {
    const char* name;
    int model;
    bool ram256k;
    bool musica;
    bool pmd32;
    bool video;
};

// The whole XML document as text, so a configuration can be compared before and after a load.
std::string ConfigText(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

// The file's bytes; a path that cannot be opened gives an empty vector.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class SnapshotCommandsTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        // A driver without a device lets sound parts exist without audio hardware.
        owner.SetSoundFactory([](int, int channels, std::span<const int> volumes) {
            return std::make_unique<SoundDriver>(SoundDriver::NoDevice, channels, volumes);
        });
        ConfigRoot.append_child("Controls").append_child("Keyboard");
        // Device 0 makes the owner create a sound driver through the factory above.
        SetAttr(Section("Sound"), "device-index", "0");
        // The switch to a snapshot's machine reaches the document as in the main window.
        view.document = ConfigRoot;
    }
    // Only edits the XML. Nothing reaches the machine until ApplyAll.
    void Configure(const MachineCase& s) {
        SelectModel(s.model);
        SetAttr(ModelElement(s.model), "ram256k", s.ram256k ? "true" : "false");
        SetAttr(Section("Sound"), "sound-if", s.musica ? "musica" : "none");
        SetAttr(Section("Screen"), "video-cpu-interrupt", s.video ? "true" : "false");
        pugi::xml_node pmd = Section("Storages").child("PMD-32");
        if (s.pmd32) {
            std::string paths[4];
            // Fills the drive paths with files in the temporary directory; the paths are not used
            // afterwards.
            ConnectDrives(ConfigRoot, dir, paths);
        } else {
            pmd.attribute("connected").set_value("false");
        }
    }
    // Applies every section, resets the machine and points the test debugger at the current CPU
    // object.
    void ApplyAll() {
        ApplyDocument({.all = true});
        owner.ResetMachine(0);
        debugger.cpu = OwnerParts(owner).cpu.get();
    }
    // Distinctive state in every part the snapshot keeps.
    void Dress(uint32_t seed) {
        ChipCpu8080& c = Cpu();
        c.A = 0x17; c.F = 0x93; c.B = 0x21; c.C = 0x32; c.D = 0x43; c.E = 0x54; c.H = 0x65; c.L = 0x76;
        c.SP = 0x7FF0; c.PC = 0x4321; c.INTE = 1;
        ChipMemory& m = Mem();
        // Paging register 05h only where the memory pages. Capture records FFh otherwise.
        if (m.GetPagingFlag()) m.SetPagingRegister(0x05);
        // A linear congruential sequence from the seed fills all of RAM, so different seeds give
        // different contents and a wrong bank or offset shows in the compare.
        uint32_t x = seed;
        for (int32_t i = 0; i < m.GetRamSize(); ++i) {
            x = x * 1103515245u + 12345u;
            m.GetRam()[i] = static_cast<uint8_t>(x >> 16);
        }
        // Each optional part is dressed only if this configuration has it; absent parts stay zero
        // in State.
        if (SystemPIO* s = OwnerParts(owner).systemPio.get()) {
            s->WritePort(0x87, 0x82, 0);
            s->WritePort(0x84, 0x5A, 0);
            s->WritePort(0x86, 0x03, 0);
        }
        if (IifGPIO* g = OwnerParts(owner).gpio.get()) {
            g->WritePort(0x4F, 0x80, 0);
            g->WritePort(0x4C, 0x33, 0);
            g->WritePort(0x4D, 0x22, 0);
        }
        if (IifTimer* t = OwnerParts(owner).timerIf.get()) {
            ChipPIT8253& p = t->GetPit();
            // 8253 control words: 36h sets counter 0 to mode 3 with low and high byte, loaded with
            // 1234h. B0h sets counter 2 to mode 0, loaded with 0001h.
            p.Write(3, 0x36); p.Write(0, 0x34); p.Write(0, 0x12);
            p.Write(3, 0xB0); p.Write(2, 0x01); p.Write(2, 0x00);
        }
        if (IifTape* t = OwnerParts(owner).tape.get()) {
            // 8251 mode instruction then command instruction, both written to the control address.
            t->GetUsart().Write(1, 0x4E);
            t->GetUsart().Write(1, 0x27);
        }
        if (IfMusica* mu = OwnerParts(owner).musica.get()) {
            ChipPIT8253& p = mu->GetPit();
            // Control word 70h gives counter 1 mode 0 with low and high byte, loaded with 0302h.
            p.Write(3, 0x70); p.Write(1, 0x02); p.Write(1, 0x03);
        }
        if (OwnerParts(owner).videoInterrupt) OwnerParts(owner).screen->SetVideoInterruptState(1);
    }
    // Sizes follow the parts' GetState buffers. paging is FFh when the memory has no paging
    // register.
    struct State {
        uint8_t cpu[13] = {};
        Bytes ram;
        uint8_t paging = 0;
        uint8_t gpio[5] = {}, timer[9] = {}, usart[4] = {}, musica[9] = {};
    };
    // Parts missing from the machine leave their arrays zero, so two machines without a part
    // compare equal on it.
    State Capture() {
        State s;
        Cpu().GetState(s.cpu);
        s.ram.assign(Mem().GetRam(), Mem().GetRam() + Mem().GetRamSize());
        s.paging = Mem().GetPagingFlag() ? Mem().GetPagingRegister() : 0xFF;
        if (OwnerParts(owner).gpio.get()) OwnerParts(owner).gpio->pio.GetState(s.gpio);
        if (OwnerParts(owner).timerIf.get()) OwnerParts(owner).timerIf->GetPit().GetState(s.timer, 9);
        if (OwnerParts(owner).tape.get()) OwnerParts(owner).tape->GetUsart().GetState(s.usart);
        if (OwnerParts(owner).musica.get()) OwnerParts(owner).musica->GetPit().GetState(s.musica, 9);
        return s;
    }
    // Compares every field of two captures; the messages name the part that differs.
    static void ExpectSame(const State& a, const State& b) {
        EXPECT_EQ(0, std::memcmp(a.cpu, b.cpu, 13)) << "CPU";
        EXPECT_EQ(a.ram.size(), b.ram.size());
        EXPECT_TRUE(a.ram == b.ram) << "RAM";
        EXPECT_EQ(a.paging, b.paging);
        EXPECT_EQ(0, std::memcmp(a.gpio, b.gpio, 5)) << "GPIO";
        EXPECT_EQ(0, std::memcmp(a.timer, b.timer, 9)) << "timer";
        EXPECT_EQ(0, std::memcmp(a.usart, b.usart, 4)) << "USART";
        EXPECT_EQ(0, std::memcmp(a.musica, b.musica, 9)) << "Musica";
    }

    TempDir dir;
};

class SnapshotRoundTrip : public SnapshotCommandsTest, public ::testing::WithParamInterface<MachineCase> {};

TEST_P(SnapshotRoundTrip, LoadsIntoAnotherSetUpAndRestoresTheMachine) {
    const MachineCase& s = GetParam();
    Configure(s);
    ApplyAll();
    // Seed 7 × model + 1 makes each model's RAM distinct.
    Dress(s.model * 7 + 1);
    const State before = Capture();
    const std::string path = dir.path + "/m.psn";
    SnapshotSaveOptions options;
    options.withMonitor = true;
    // A positive result means the save succeeded.
    ASSERT_GT(owner.SaveSnapshot(path, 0, options), 0);
    const Bytes file = ReadFile(path);

    // Another model, no sound interface, no disk unit, no 256 KB.
    MachineCase other{"other", (s.model + 3) % 8, false, false, false, false};
    Configure(other);
    ApplyAll();
    ASSERT_EQ(owner.GetModel(), other.model);

    const SnapshotLoadResult r = owner.LoadSnapshot(path, 0);
    ASSERT_TRUE(r.Loaded()) << r.result;
    EXPECT_EQ(owner.GetModel(), s.model);
    // The load writes the snapshot's model into the configuration document too.
    EXPECT_STREQ(Section("Model").attribute("current").value(), kOwnerModelNames[s.model]);
    EXPECT_EQ(OwnerParts(owner).musica.get() != nullptr, s.musica);
    EXPECT_EQ(OwnerParts(owner).ram256k != 0, s.ram256k);
    ExpectSame(before, Capture());
    // A loaded machine runs without the boot mapping.
    EXPECT_EQ(Mem().GetBootFlag(), 0);
    if (s.video) {
        EXPECT_EQ(OwnerParts(owner).screen->GetVideoInterruptState(), 1);
    }
    // Saved again, the same file.
    ASSERT_GT(owner.SaveSnapshot(path, 0, options), 0);
    // Byte-identical output shows the load restored everything the save writes.
    EXPECT_TRUE(ReadFile(path) == file);
}

INSTANTIATE_TEST_SUITE_P(
    Models, SnapshotRoundTrip,
    ::testing::Values(MachineCase{"Model1", kModel1, false, false, true, false},
                      MachineCase{"Model2Musica", kModel2, false, true, false, true},
                      MachineCase{"Model2A", kModel2A, false, false, false, false},
                      MachineCase{"Model2A256k", kModel2A, true, true, true, true},
                      MachineCase{"Model3", kModel3, false, false, false, false},
                      MachineCase{"Model3With256k", kModel3, true, false, true, false},
                      MachineCase{"Mato", kModelMato, false, false, false, false},
                      MachineCase{"Alfa", kModelAlfa, false, true, true, false},
                      MachineCase{"Alfa2", kModelAlfa2, false, false, true, false},
                      MachineCase{"C2717", kModelC2717, false, true, true, false}),
    [](const ::testing::TestParamInfo<MachineCase>& info) { return std::string(info.param.name); });

TEST_F(SnapshotCommandsTest, BadSnapshotsChangeNeitherMachineNorConfiguration) {
    Configure(MachineCase{"src", kModel2A, true, true, false, true});
    ApplyAll();
    Dress(3);
    const std::string good = dir.path + "/good.psn";
    ASSERT_GT(owner.SaveSnapshot(good, 0, SnapshotSaveOptions{}), 0);
    const Bytes file = ReadFile(good);

    Configure(MachineCase{"running", kModelC2717, false, false, false, false});
    ApplyAll();
    Dress(11);
    const State before = Capture();
    const std::string config = ConfigText(doc);
    ChipMemory* memory = OwnerParts(owner).memory.get();

    std::vector<Bytes> bad;
    // Truncations from empty up to one byte short, including cuts at and next to the 56- and
    // 124-byte header lengths.
    for (size_t cut : {size_t(0), size_t(3), size_t(7), size_t(56), size_t(123), size_t(124), file.size() / 2,
                       file.size() - 1})
        bad.emplace_back(file.begin(), file.begin() + static_cast<long>(cut));
    Bytes corrupt = file;
    corrupt[22] = 5;  // bank 0: five bytes that cannot unpack to a bank
    corrupt[23] = 0;
    bad.push_back(corrupt);
    Bytes badModel = file;
    // Byte 6 holds the model; 9 is no model the load accepts.
    badModel[6] = 9;
    bad.push_back(badModel);
    // Each bad file must leave the machine, its parts and the XML exactly as they were.
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = dir.File("bad.psn", bad[i]);
        const SnapshotLoadResult r = owner.LoadSnapshot(path, 0);
        EXPECT_FALSE(r.Loaded());
        EXPECT_FALSE(r.changed);
        EXPECT_EQ(OwnerParts(owner).memory.get(), memory);  // not rebuilt
        EXPECT_EQ(ConfigText(doc), config);
        ExpectSame(before, Capture());
    }
    EXPECT_FALSE(owner.LoadSnapshot(dir.path + "/none.psn", 0).Loaded());
    // A directory path fails like a missing file.
    EXPECT_FALSE(owner.LoadSnapshot(dir.path, 0).Loaded());
    EXPECT_EQ(ConfigText(doc), config);
}

TEST_F(SnapshotCommandsTest, ConfigurationFollowsTheSnapshot) {
    // Version 1 of Model-2A: no 256 KB, no video interrupt, sound-if kept.
    Configure(MachineCase{"v1", kModel2A, false, false, false, false});
    ApplyAll();
    const std::string v1 = dir.path + "/v1.psn";
    ASSERT_GT(owner.SaveSnapshot(v1, 0, SnapshotSaveOptions{}), 0);
    // Byte 3 is the format version; this machine saves as version 1.
    ASSERT_EQ(ReadFile(v1)[3], 1);
    Configure(MachineCase{"x", kModel2A, true, true, false, true});
    ApplyAll();
    ASSERT_TRUE(owner.LoadSnapshot(v1, 0).Loaded());
    EXPECT_STREQ(ModelElement(kModel2A).attribute("ram256k").value(), "false");
    EXPECT_STREQ(Section("Screen").attribute("video-cpu-interrupt").value(), "false");
    // sound-if stays as configured; the ram256k and video settings are replaced by the snapshot's.
    EXPECT_STREQ(Section("Sound").attribute("sound-if").value(), "musica");

    // Model-Mato never takes the video interrupt.
    Configure(MachineCase{"mato", kModelMato, false, true, false, false});
    ApplyAll();
    const std::string mato = dir.path + "/mato.psn";
    ASSERT_GT(owner.SaveSnapshot(mato, 0, SnapshotSaveOptions{}), 0);
    Bytes f = ReadFile(mato);
    ASSERT_EQ(f[3], 1);
    // The same machine as a version 2 header whose video-interrupt byte is set.
    Bytes extra(124 - 56, 0);
    extra[56 - 56] = 1;      // video interrupt
    extra[57 - 56] = 0xFF;   // no paging register
    extra[82 - 56] = 0xFF;   // no MIF 85
    extra[115 - 56] = 0xFF;  // no Musica
    f.insert(f.begin() + 56, extra.begin(), extra.end());
    f[3] = 2;
    // Byte 4 holds the header length.
    f[4] = 124;
    dir.File("mato.psn", f);
    ASSERT_TRUE(owner.LoadSnapshot(mato, 0).Loaded());
    EXPECT_STREQ(Section("Screen").attribute("video-cpu-interrupt").value(), "false");
    // The runtime flag is off as well as the attribute.
    EXPECT_EQ(OwnerParts(owner).videoInterrupt, 0);
}

TEST_F(SnapshotCommandsTest, Mif85RegistersAndEnableComeBack) {
    Configure(MachineCase{"mif", kModel2, false, false, false, false});
    SetAttr(Section("Sound"), "sound-if", "mif85");
    ApplyAll();
    Mif85* mif = OwnerParts(owner).mif85.get();
    ASSERT_NE(mif, nullptr);
    // Port ECh holds the enable, EFh selects a register and EEh writes it.
    mif->WritePort(0xEC, 1, 0);
    const uint8_t regs[][2] = {{0x00, 0x9C}, {0x08, 0x80}, {0x10, 0x04}, {0x14, 0x01}, {0x18, 0x8A}, {0x1C, 0x01}};
    for (auto& r : regs) {
        mif->WritePort(0xEF, r[0], 0);
        mif->WritePort(0xEE, r[1], 0);
    }
    const std::string path = dir.path + "/mif.psn";
    ASSERT_GT(owner.SaveSnapshot(path, 0, SnapshotSaveOptions{}), 0);
    const Bytes file = ReadFile(path);
    ASSERT_EQ(file[3], 2);
    // Byte 82 is the MIF 85 enable; its 32 register bytes follow from 83.
    EXPECT_EQ(file[82], 1);
    EXPECT_EQ(file[83 + 0x08], 0x80);

    // Loaded into a machine with Musica: the MIF 85 comes back with its mirror.
    Configure(MachineCase{"musica", kModel2, false, true, false, false});
    ApplyAll();
    ASSERT_EQ(OwnerParts(owner).mif85.get(), nullptr);
    ASSERT_TRUE(owner.LoadSnapshot(path, 0).Loaded());
    EXPECT_STREQ(Section("Sound").attribute("sound-if").value(), "mif85");
    mif = OwnerParts(owner).mif85.get();
    ASSERT_NE(mif, nullptr);
    // Loading the MIF 85 replaces the configured Musica.
    EXPECT_EQ(OwnerParts(owner).musica.get(), nullptr);
    uint8_t mirror[32];
    mif->GetRegisters(mirror);
    // The driver's register mirror is rebuilt from the saved bytes, and the chip itself gets
    // register 00h back.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(mirror[i], file[83 + i]) << i;
    EXPECT_EQ(mif->Chip().Register(0x00), 0x9C);
    EXPECT_EQ(mif->IsEnabled(), 1);
}

TEST(SnapshotPaths, RecordingsByExtensionOnly) {
    // A recording is a final name ending in .prc, in any case, or a .psn whose stem ends in .prc-
    // plus one or more digits.
    EXPECT_TRUE(IsRecordingPath("/a/b/game.prc"));
    EXPECT_TRUE(IsRecordingPath("/a/b/GAME.Prc"));
    EXPECT_FALSE(IsRecordingPath("/a/b.prc/game.psn"));
    EXPECT_FALSE(IsRecordingPath("/a/b/game.prc.psn"));
    EXPECT_FALSE(IsRecordingPath("/a/b/prc"));
    EXPECT_TRUE(IsRecordingPath("/a/b/game.prc-1.psn"));
    EXPECT_TRUE(IsRecordingPath("/a/b/Game.PRC-12.PSN"));
    EXPECT_FALSE(IsRecordingPath("/a/b/game.prc-.psn"));
    EXPECT_FALSE(IsRecordingPath("/a/b/game.prc-x.psn"));
}

// The switch to a snapshot's machine hands over a value; its codes are those
// of the change-code table for what the snapshot changed (the load builds the
// machine whatever they are).
TEST(SnapshotSwitch, CodesAreThoseOfTheComparison) {
    namespace CC = ChangeCode;
    using namespace snapshot;
    // The running settings: C2717 with Musica, and 256 KB on for Model 2A.
    MachineSettings before;
    before.model.current = kModelC2717;
    before.sound.soundIf = SoundInterface::Musica;
    before.model.models[kModel2A].ram256k = true;
    struct Case {
        const char* name;
        int model, version;
        bool paging, video, musica, mif85;
        std::vector<int> codes;
    } const cases[] = {
        {"same machine", kModelC2717, 2, false, false, true, false, {}},
        {"another model", kModelMato, 2, false, false, true, false, {CC::Model}},
        {"256 KB off", kModel2A, 2, false, false, true, false, {CC::Model, CC::Ram256k, CC::Model}},
        {"256 KB on", kModel2A, 2, true, false, true, false, {CC::Model}},
        {"video interrupt", kModel1, 2, false, true, true, false, {CC::Model, CC::VideoInterrupt, CC::Model}},
        {"no sound interface", kModelC2717, 2, false, false, false, false, {CC::SoundDevice, CC::Musica}},
        {"MIF 85", kModelC2717, 2, false, false, false, true, {CC::SoundDevice, CC::Musica, CC::Mif85}},
        {"version 1 keeps the interface", kModel2A, 1, true, true, false, true, {CC::Model, CC::Ram256k, CC::Model}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> header(HeaderSize, 0);
        header[OffModel] = uint8_t(c.model);
        header[OffVersion] = uint8_t(c.version);
        // In these header bytes 0 means present or on and FFh means absent.
        header[OffPaging] = c.paging ? 0 : 0xFF;
        header[OffVideoInterrupt] = c.video ? 0 : 0xFF;
        header[OffMusica] = c.musica ? 0 : 0xFF;
        header[OffMif85Enable] = c.mif85 ? 0 : 0xFF;
        // Settings for the snapshot's machine, derived from the running ones and the header alone.
        const MachineSettings now = SnapshotSettings(before, header.data());
        EXPECT_EQ(now.model.current, c.model) << c.name;
        // Version 1 leaves the sound interface as it is. On Model 2A, 256 KB follows the paging
        // byte in version 2 but is off in version 1, and either change lists Model around Ram256k.
        EXPECT_EQ(ChangeCodesBetween(before, now), c.codes) << c.name;
    }
}

}  // namespace
