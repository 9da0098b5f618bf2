#pragma once
// The settings of the program's windows that are no part of the machine, as
// one typed value: read from the document in one place, written in one place.
#include <pugixml.hpp>

#include <string>

enum class CentronicsMode : int { Normal, DirectLpt, ToFile };  // mode "normal", other, "file"

struct ShellSettings {
    // General.
    std::string language;          // the language file's base name
    bool showPlaceBar = true;      // the places panel of the file dialogs
    bool infoOnFullScreen = true;  // a box before full screen
    // Printer: the Centronics printer's connection (shown by the printer page, not used yet).
    int centronicsPort = 0;  // 0 "gpio0" (any other text), 1 "gpio1", 2 "ims2"
    bool negData = false;
    CentronicsMode mode = CentronicsMode::DirectLpt;
    bool onlyText = false;
    bool operator==(const ShellSettings&) const = default;
};

// The value of the document under root; missing attributes read as their defaults.
ShellSettings ReadShellSettings(pugi::xml_node root);
// Writes the fields that differ from what the document reads as; elements the
// document lacks are not made.
void WriteShellSettings(pugi::xml_node root, const ShellSettings& value);
// The same on the configuration document.
ShellSettings StoredShellSettings();
void StoreShellSettings(const ShellSettings& value);
