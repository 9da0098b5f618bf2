// The settings applier's own job: its steps in their fixed order, one step
// per change code, and the list order not mattering.
#include <algorithm>
#include <map>

#include "OwnerFixture.h"
#include "machine/core/ChangeCodes.h"
#include "machine/owner/SettingsApplier.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/storage/RaomModule.h"
#include "machine/storage/RomModule.h"

namespace {

namespace CC = ChangeCode;

TEST(SettingsApplierSteps, FixedOrderWithTheirCodes) {
    // step: the codes it answers, first..last.
    const std::vector<std::pair<int, int>> expected = {
        {CC::SoundDevice, CC::Volumes},  // 5, else 6
        {CC::Model, CC::Model},
        {CC::Compatibility, CC::Compatibility},
        {CC::VideoInterrupt, CC::VideoInterrupt},
        {CC::HalfPass, CC::HalfPass},
        {CC::Colors, CC::Colors},
        {CC::Keyboard, CC::Keyboard},
        {CC::DebuggerHints, CC::DebuggerHints},
        {CC::RomModule, CC::RomModule},
        {CC::Raom, CC::Raom},
        {CC::Joystick, CC::Joystick},
        {CC::Mouse, CC::Mouse},
        {CC::Bt100, CC::Bt100},
        {CC::Pmd32Unit, CC::Pmd32ProtectD},  // 19-27
        {CC::Musica, CC::Musica},
        {CC::Mif85, CC::Mif85},
    };
    const auto& steps = SettingsApplier::Steps();
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].first, expected[i].first) << i;
        EXPECT_EQ(steps[i].last, expected[i].second) << i;
        EXPECT_NE(steps[i].handler, nullptr) << i;
    }
}

TEST(SettingsApplierSteps, EveryCodeHasAtMostOneStep) {
    std::map<int, int> stepsOf;
    for (const SettingsApplier::Step& s : SettingsApplier::Steps())
        for (int code = s.first; code <= s.last; ++code) stepsOf[code]++;
    // Codes acted on only with another code, or read by the builder.
    const std::vector<int> noStep = {CC::RomModuleInserted, CC::Kzd1Connection,   CC::Kzd1Image,
                                     CC::Kzd1WriteProtect,  CC::Pmd30Connection,  CC::Pmd30Image,
                                     CC::Pmd30WriteProtect, CC::RaomInserted,     CC::Xy41xx,
                                     CC::Centronics,        CC::Ram256k};
    for (int code = CC::First; code <= CC::Last; ++code) {
        const bool none = std::find(noStep.begin(), noStep.end(), code) != noStep.end();
        EXPECT_EQ(stepsOf[code], none ? 0 : 1) << code;
    }
}

class SettingsApplierTest : public OwnerTest {};

// The ROM module's step runs before the ROM/RAM module's, so the ROM/RAM
// module holds 88h at the end, whichever came in first.
TEST_F(SettingsApplierTest, ListOrderDoesNotMatter) {
    Build(kModel2A);
    for (bool raomFirst : {false, true}) {
        SetRomModule(false, 0);
        SetRomModule(false, 1);
        if (raomFirst) InsertRaom(); else InsertRomModule(kModel2A);
        ApplyDocument();
        if (raomFirst) InsertRomModule(kModel2A); else InsertRaom();
        ApplyDocument({.romModule = true, .raom = true});
        ASSERT_NE(OwnerParts(owner).romModule.get(), nullptr);
        ASSERT_NE(OwnerParts(owner).raomModule.get(), nullptr);
        EXPECT_EQ(Cpu().FindPortDevice(0x88), OwnerParts(owner).raomModule.get());
    }
}

// Code 1 adds the codes of every device built on the core; each is handled
// once in the same call.
TEST_F(SettingsApplierTest, ModelCodeAddsTheDeviceCodesOnce) {
    Build(kModel2A);
    const SettingsApplied done = ApplyDocument({.model = true});
    EXPECT_TRUE(done.reset);
    const std::vector<int>& codes = done.codes;
    for (int code : {CC::Compatibility, CC::Ram256k, CC::VideoInterrupt, CC::Keyboard, CC::RomModule, CC::Raom,
                     CC::Musica, CC::Mif85, CC::Pmd32Unit, CC::Joystick, CC::Mouse})
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 1) << code;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CC::SoundDevice), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CC::Colors), 0);
}

// The window hands a value; the owner compares it with the settings it has
// on the emulation thread, applies what changed and answers the codes it
// found, the reset and the settings it now has, which reach the view.
TEST_F(SettingsApplierTest, TheOwnerFindsWhatAValueChangesAndAnswers) {
    Build(kModel2A);
    view.document = ConfigRoot;
    const int told = view.settingsTold;
    MachineSettings now = owner.Settings();
    now.screen.halfPass = HalfPass::Lcd;
    now.general.showHintInDebugger = true;
    SettingsApplied done = owner.ApplySettingsAsCommand(now);
    EXPECT_EQ(done.codes, (std::vector<int>{CC::HalfPass, CC::DebuggerHints}));
    EXPECT_FALSE(done.reset);
    EXPECT_EQ(done.settings, now);
    EXPECT_EQ(owner.Settings(), now);
    EXPECT_EQ(OwnerParts(owner).screen->GetFlags() & ScreenDAD85::kFlagStep, 0);  // the LCD look
    // The view keeps it in the document.
    EXPECT_EQ(view.settingsTold, told + 1);
    EXPECT_EQ(ReadAttrString(Section("Screen"), "half-pass"), "lcd");
    EXPECT_TRUE(ReadAttrBool(Section("General"), "show-hint-in-debugger", false));

    // The same value again changes nothing.
    done = owner.ApplySettingsAsCommand(now);
    EXPECT_TRUE(done.codes.empty());
    EXPECT_FALSE(done.reset);

    // Forced groups count whatever the values say: the whole machine again.
    done = owner.ApplySettingsAsCommand(now, {.model = true});
    EXPECT_TRUE(done.reset);
    ASSERT_FALSE(done.codes.empty());
    EXPECT_EQ(done.codes.front(), CC::Model);

    // The program start: every group.
    done = owner.ApplySettings(now, {.all = true});
    for (int code = CC::First; code <= CC::Last; ++code)
        EXPECT_NE(std::find(done.codes.begin(), done.codes.end(), code), done.codes.end()) << code;
}

}  // namespace
