/*
 * Converts between stored settings and page controls: display mode and half-pass level to and from
 * combo indices, colour preset rows, the choice of a sound output device through PortAudio host
 * APIs, and the list of language files. Both display directions clamp out-of-range indices to
 * fixed defaults. Sound devices fall back from the stored index to the host API's default output,
 * then to the first device that has outputs.
 */
#include "shell/settings/logic/Pages.h"

#include <portaudio.h>

#include <algorithm>
#include <filesystem>

#include "machine/owner/ColorTable.h"
#include "common/TextUtils.h"

namespace {

// ASCII-only case changes, the same in every locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }


}  // namespace

DisplayChoice ShownDisplay(const ScreenSettings& s) {
    DisplayChoice d;
    switch (s.halfPass) {
        case HalfPass::Lcd: d.displayMode = 2; break;
        case HalfPass::Off: d.displayMode = 0; break;
        // Only the half-pass levels set the level index; B50 leaves both fields at DisplayChoice's
        // defaults.
        case HalfPass::B75: d.halfPass = 0; break;
        case HalfPass::B25: d.halfPass = 2; break;
        case HalfPass::B0: d.halfPass = 3; break;
        case HalfPass::B50: break;
    }
    d.colorProfile = int(s.colorProfile);
    d.palette = int(s.palette);
    for (int i = 0; i < 4; ++i) d.userColors[i] = s.attr[size_t(i)];
    d.videoInterrupt = s.videoCpuInterrupt;
    return d;
}

void ReadDisplay(const DisplayChoice& d, ScreenSettings& s) {
    static const HalfPass levels[4] = {HalfPass::B75, HalfPass::B50, HalfPass::B25, HalfPass::B0};
    // Mode 0 is Off and mode 2 is LCD; any other mode uses the level list, with an index outside 0
    // to 3 taken as B50: mode 1 with level 3 gives B0.
    s.halfPass = d.displayMode == 0   ? HalfPass::Off
                 : d.displayMode == 2 ? HalfPass::Lcd
                                      : levels[(d.halfPass >= 0 && d.halfPass < 4) ? d.halfPass : 1];
    // An out-of-range profile becomes 3 and an out-of-range palette becomes 2.
    s.colorProfile = ColorProfile((d.colorProfile >= 0 && d.colorProfile < 4) ? d.colorProfile : 3);
    s.palette = ColorPalette((d.palette >= 0 && d.palette < 3) ? d.palette : 2);
    // The colours are the user's only with a defined palette of the colour profile.
    if (s.colorProfile == ColorProfile::Color && s.palette == ColorPalette::Defined)
        for (int i = 0; i < 4; ++i) s.attr[size_t(i)] = d.userColors[i];
    s.videoCpuInterrupt = d.videoInterrupt;
}

int PresetRow(int colorProfile, int palette) {
    // Profile 2 uses palette + 2, so palette 2 gives row 4, which PresetColors answers with the
    // user's colours.
    if (colorProfile == 2) return palette + 2;
    if (colorProfile == 3) return 0;
    return colorProfile;
}

void PresetColors(int row, const int userColors[4], int out[4]) {
    static const int rows[4][4] = {{15, 15, 15, 15}, {15, 8, 15, 8}, {10, 9, 12, 13}, {15, 10, 9, 1}};
    // Rows 0 to 3 are the fixed presets; any other row copies userColors.
    for (int i = 0; i < 4; ++i) out[i] = (row >= 0 && row < 4) ? rows[row][i] : userColors[i];
}

// ChosenSoundDevice passes its directSound flag as second.
int SoundHostApiType(bool second) { return second ? paJACK : paALSA; }

SoundDeviceChoice ChooseSoundDevice(const std::vector<SoundDeviceEntry>& devices, int stored, int defaultOutput) {
    SoundDeviceChoice c;
    for (const SoundDeviceEntry& d : devices) {
        // Only devices with output channels are listed; stored is matched against PortAudio's
        // device index, not the list position.
        if (d.maxOutputChannels <= 0) continue;
        if (d.index == stored) c.selected = static_cast<int>(c.items.size());
        c.items.push_back({d.index, d.name});
    }
    if (c.selected < 0)
        for (size_t i = 0; i < c.items.size(); ++i)
            if (c.items[i].number == defaultOutput) {
                c.selected = static_cast<int>(i);
                break;
            }
    // Neither stored nor the default output is listed: the first device is chosen, or -1 when none
    // has outputs.
    if (c.selected < 0 && !c.items.empty()) c.selected = 0;
    return c;
}

int ChosenSoundDevice(bool directSound, int stored) {
    // No device chosen stays so, without querying PortAudio.
    if (stored == kSoundDeviceNone) return stored;
    const int type = SoundHostApiType(directSound);
    const SoundDeviceChoice choice = ChooseSoundDevice(SoundDevicesOfHostApi(type), stored, SoundDefaultOutputDevice(type));
    if (choice.selected >= 0) return choice.items[size_t(choice.selected)].number;
    // No output device found: -1 becomes kSoundDeviceNone; any other stored index is kept.
    return stored == -1 ? kSoundDeviceNone : stored;
}

std::vector<LanguageEntry> LanguageEntries(const std::vector<std::string>& fileNames) {
    std::vector<LanguageEntry> list;
    for (const std::string& f : fileNames) {
        // Needs more than the bare extension, so ".ini" alone is skipped.
        if (f.size() <= 4 || !SameTextNoCase(f.substr(f.size() - 4), ".ini")) continue;
        LanguageEntry e;
        e.baseName = f.substr(0, f.size() - 4);
        e.shownName = e.baseName;
        for (size_t i = 0; i < e.shownName.size(); ++i)
            e.shownName[i] = i == 0 ? Upper(e.shownName[i]) : Lower(e.shownName[i]);
        list.push_back(std::move(e));
    }
    return list;
}

int FindLanguage(const std::vector<LanguageEntry>& entries, const std::string& stored) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (SameTextNoCase(entries[i].baseName, stored)) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> ListLanguageFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads make an unreadable folder yield an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string n = entry.path().filename().string();
        if (n.size() > 4 && SameTextNoCase(n.substr(n.size() - 4), ".ini")) names.push_back(n);
    }
    // Sorted by byte value, so capitalised names come before lower-case ones.
    std::sort(names.begin(), names.end());
    return names;
}
