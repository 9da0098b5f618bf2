/*
 * Converts the window settings to and from the General and Printer attributes of a configuration
 * document. Absent attributes read as their defaults, and only fields that differ are written
 * back. StoredShellSettings and StoreShellSettings apply the same to ConfigRoot.
 */
#include "common/ShellSettings.h"

#include "common/Config.h"

namespace {
const char* const kPorts[] = {"gpio0", "gpio1", "ims2"};
const char* const kModes[] = {"normal", "lpt", "file"};

template <size_t N>
int Word(const std::string& text, const char* const (&words)[N], int otherwise) {
    for (size_t i = 0; i < N; ++i)
        if (text == words[i]) return int(i);
    return otherwise;
}
}  // namespace

ShellSettings ReadShellSettings(pugi::xml_node root) {
    ShellSettings v;
    pugi::xml_node general = FindChildElement(root, "General");
    v.language = ReadAttrString(general, "language");
    v.showPlaceBar = ReadAttrBool(general, "show-place-bar-on-file-dialog", true);
    v.infoOnFullScreen = ReadAttrBool(general, "show-info-on-enter-full-screen", true);
    pugi::xml_node printer = FindChildElement(root, "Printer");
    v.centronicsPort = Word(ReadAttrString(printer, "port"), kPorts, 0);
    v.negData = ReadAttrBool(printer, "neg-data", false);
    const std::string mode = ReadAttrString(printer, "mode");
    // Only "normal" and "file" are matched; "lpt", a missing mode and any other text all read as
    // DirectLpt.
    v.mode = mode == kModes[0] ? CentronicsMode::Normal : mode == kModes[2] ? CentronicsMode::ToFile : CentronicsMode::DirectLpt;
    v.onlyText = ReadAttrBool(printer, "only-text", false);
    return v;
}

void WriteShellSettings(pugi::xml_node root, const ShellSettings& v) {
    // Comparing against what the document reads as keeps an absent attribute whose value equals
    // its default from being written.
    const ShellSettings stored = ReadShellSettings(root);
    pugi::xml_node general = FindChildElement(root, "General");
    if (!general) return;
    if (stored.language != v.language) WriteAttrString(general, "language", v.language);
    if (stored.showPlaceBar != v.showPlaceBar) WriteAttrBool(general, "show-place-bar-on-file-dialog", v.showPlaceBar ? 1 : 0);
    if (stored.infoOnFullScreen != v.infoOnFullScreen)
        WriteAttrBool(general, "show-info-on-enter-full-screen", v.infoOnFullScreen ? 1 : 0);
    // The printer's Centronics fields are only shown: nothing changes them.
}

ShellSettings StoredShellSettings() { return ReadShellSettings(ConfigRoot); }

void StoreShellSettings(const ShellSettings& value) { WriteShellSettings(ConfigRoot, value); }
