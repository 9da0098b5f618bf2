#pragma once
// What the settings dialog shows and its OK hands on, as one value: the
// machine's settings, the windows' settings and the picks that count as
// changes whatever the values say. Read from the document in one place.
#include <pugixml.hpp>

#include "common/ShellSettings.h"
#include "machine/owner/MachineSettings.h"

// The placeholder an edit shows for no file.
inline constexpr const char* kNoFile = "...";

struct SettingsValue {
    MachineSettings machine;
    ShellSettings shell;
    // Set by the pages' Read from the picks made in the dialog.
    ForcedChanges forced;
};

// The value of the document as it reads.
SettingsValue StoredSettings(pugi::xml_node root);
// The value brought to what the pages show for it (ShownMachineSettings).
SettingsValue ShownSettings(pugi::xml_node root);

// A path edit: the text it shows and whether the user put that text there
// (open, new, eject, exchange). A placeholder the loader showed because the
// stored file was missing keeps the stored path.
struct PathEdit {
    std::string text = kNoFile;
    bool userSet = false;

    // The value to store, given the stored one.
    std::string Written(const std::string& stored) const;
    void Set(const std::string& shown) { text = shown.empty() ? kNoFile : shown; userSet = true; }
    void Eject() { Set(kNoFile); }
};

// What OK makes of a module's box and package (the ROM module of a model, the
// RAOM module): with the box or the pick changed, a module with no package
// chosen comes out with no name, else it takes the box and the package; true
// when the group counts as changed whatever the values say.
bool PlaceModule(bool& inserted, std::string& name, bool boxChecked, const std::string& package, bool picked);
// The same for a module whose box and package a page has read into inserted
// and name: they become what OK stores, given the stored ones.
bool PlaceReadModule(bool& inserted, std::string& name, bool storedInserted, const std::string& storedName,
                     bool picked);
