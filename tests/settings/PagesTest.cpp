// Loading rules of the Display, Sound and General pages.
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <portaudio.h>

#include "shell/settings/logic/Pages.h"
#include "shell/settings/logic/SettingsValue.h"

namespace {

// The value a document of one element reads as, as the pages show it.
MachineSettings Shown(const char* xml) {
    // Wraps the fragment in an Orvik root so ShownSettings finds its element where a full document
    // would hold it.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string((std::string("<Orvik>") + xml + "</Orvik>").c_str()));
    return ShownSettings(doc.document_element()).machine;
}

DisplayChoice Load(const char* screenXml) { return ShownDisplay(Shown(screenXml).screen); }

// A missing half-pass reads as b50 (mode 1, level 1). b75 to b0 give levels 0 to 3, off gives mode
// 0 and lcd gives mode 2. The match is case-sensitive, so 'LCD' falls back to the b50 default.
TEST(DisplayPage, HalfPass) {
    struct Row {
        const char* xml;
        int mode, level;
    } rows[] = {
        {"<Screen half-pass='b50'/>", 1, 1}, {"<Screen/>", 1, 1},          {"<Screen half-pass='b75'/>", 1, 0},
        {"<Screen half-pass='b25'/>", 1, 2}, {"<Screen half-pass='b0'/>", 1, 3}, {"<Screen half-pass='off'/>", 0, 1},
        {"<Screen half-pass='lcd'/>", 2, 1}, {"<Screen half-pass='LCD'/>", 1, 1},
    };
    for (const Row& r : rows) {
        DisplayChoice d = Load(r.xml);
        EXPECT_EQ(d.displayMode, r.mode) << r.xml;
        EXPECT_EQ(d.halfPass, r.level) << r.xml;
    }
}

// 'Color' reads as profile 3 just like 'multicolor', and a mono profile stays 0 whatever palette
// is set.
TEST(DisplayPage, ColoursAndPresets) {
    DisplayChoice d = Load("<Screen color-profile='multicolor' attr10='Aqua' attr01='red' video-cpu-interrupt='true'/>");
    EXPECT_EQ(d.colorProfile, 3);
    EXPECT_EQ(d.palette, 2);
    EXPECT_EQ(d.userColors[1], 9);
    EXPECT_EQ(d.userColors[2], 15);
    EXPECT_TRUE(d.videoInterrupt);
    EXPECT_EQ(Load("<Screen color-profile='mono' color-pallette='rgb'/>").colorProfile, 0);
    EXPECT_EQ(Load("<Screen color-profile='Color'/>").colorProfile, 3);
    EXPECT_EQ(Load("<Screen color-pallette='video'/>").palette, 1);

    // Of the rows shown, profiles 0 and 3 both map to row 0 (all colour 15), and only row 4 passes
    // the user colours 1 to 4 through unchanged.
    const int user[4] = {1, 2, 3, 4};
    struct Row {
        int profile, palette, row;
        int colors[4];
    } rows[] = {
        {0, 0, 0, {15, 15, 15, 15}}, {1, 2, 1, {15, 8, 15, 8}},  {2, 0, 2, {10, 9, 12, 13}},
        {2, 1, 3, {15, 10, 9, 1}},   {2, 2, 4, {1, 2, 3, 4}},    {3, 1, 0, {15, 15, 15, 15}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PresetRow(r.profile, r.palette), r.row);
        int out[4];
        // out must have room for four entries, one per attribute colour.
        PresetColors(r.row, user, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], r.colors[i]) << r.row << " " << i;
    }
}

// The last field is the output count; a device with 0 outputs is input only and is expected to be
// left out.
SoundDeviceEntry Dev(int index, int outputs) { return {index, "dev" + std::to_string(index), 0, outputs}; }

TEST(SoundPage, DeviceChoice) {
    const std::vector<SoundDeviceEntry> devices{Dev(0, 0), Dev(2, 2), Dev(5, 2), Dev(7, 0)};
    // selected is a position in items, not a device number: stored device 5 is items[1], so the
    // result is 1.
    SoundDeviceChoice c = ChooseSoundDevice(devices, 5, 2);
    ASSERT_EQ(c.items.size(), 2u);  // input-only devices are not listed
    EXPECT_EQ(c.items[0].number, 2);
    EXPECT_EQ(c.items[1].number, 5);
    EXPECT_EQ(c.selected, 1);
    EXPECT_EQ(ChooseSoundDevice(devices, 7, 5).selected, 1);   // stored is input only: the default
    EXPECT_EQ(ChooseSoundDevice(devices, 9, 2).selected, 0);   // gone: the default
    EXPECT_EQ(ChooseSoundDevice(devices, -1, -1).selected, 0); // no default: the first
    // With no output device at all, the list is empty and selected is -1, so callers must check
    // before indexing.
    SoundDeviceChoice none = ChooseSoundDevice({Dev(0, 0)}, 0, 0);
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(none.selected, -1);
    // The flag picks JACK over ALSA as the PortAudio host API.
    EXPECT_EQ(SoundHostApiType(false), paALSA);
    EXPECT_EQ(SoundHostApiType(true), paJACK);
}

// Out-of-range volumes, -5 and 150, fall back to 90, the speaker and sound interface default. A
// missing tape volume reads as 50, and 100 is kept, so the upper end is inclusive.
TEST(SoundPage, Volumes) {
    const SoundSettings s = Shown("<Sound volume-speaker='-5' volume-sound-if='150'/>").sound;
    EXPECT_EQ(s.volumeTape, 50);
    EXPECT_EQ(s.volumeSpeaker, 90);
    EXPECT_EQ(s.volumeSoundIf, 90);
    EXPECT_EQ(Shown("<Sound volume-tape='100'/>").sound.volumeTape, 100);
}

// Only names ending in ".ini", in any letter case and with something before it, become entries, in
// input order. The base name keeps its letters, while the shown name has its first letter in upper
// case and the rest in lower case. FindLanguage matches a whole base name without regard to case
// and gives -1 for a prefix or an empty name.
TEST(GeneralPage, Languages) {
    auto e = LanguageEntries({"SLOVAK.ini", "en.old.ini", "English.INI", "notes.txt", ".ini"});
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].baseName, "SLOVAK");
    EXPECT_EQ(e[0].shownName, "Slovak");
    EXPECT_EQ(e[1].baseName, "en.old");
    EXPECT_EQ(e[1].shownName, "En.old");
    EXPECT_EQ(e[2].baseName, "English");
    EXPECT_EQ(FindLanguage(e, "slovak"), 0);
    EXPECT_EQ(FindLanguage(e, "EN.OLD"), 1);
    EXPECT_EQ(FindLanguage(e, "en"), -1);
    EXPECT_EQ(FindLanguage(e, ""), -1);
}

}  // namespace
