/*
 * Reads the settings value from the document, either as stored or as the pages show it. Also turns
 * a path edit or a module's box and package into what OK stores.
 */
#include "shell/settings/logic/SettingsValue.h"

#include "shell/settings/logic/StartSettings.h"

#include <utility>

SettingsValue StoredSettings(pugi::xml_node root) {
    SettingsValue v;
    v.machine = ReadMachineSettings(root);
    v.shell = ReadShellSettings(root);
    return v;
}

SettingsValue ShownSettings(pugi::xml_node root) {
    SettingsValue v;
    v.machine = ShownMachineSettings(root, nullptr);
    v.shell = ReadShellSettings(root);
    return v;
}

std::string PathEdit::Written(const std::string& stored) const {
    // The placeholder stores an empty path only when the user put it there. A placeholder shown
    // for a missing file keeps the stored path.
    if (text == kNoFile) return userSet ? std::string() : stored;
    return text;
}

bool PlaceModule(bool& inserted, std::string& name, bool boxChecked, const std::string& package, bool picked) {
    const bool changed = picked || boxChecked != inserted;
    // With neither the pick nor the box changed, inserted and name are left as they came in.
    if (!changed) return false;
    if (package.empty()) {
        inserted = false;
        name.clear();
    } else {
        inserted = boxChecked;
        name = package;
    }
    return true;
}

bool PlaceReadModule(bool& inserted, std::string& name, bool storedInserted, const std::string& storedName,
                     bool picked) {
    // Swaps the page's values out and the stored ones in, so an unchanged group keeps the stored
    // values.
    const bool box = std::exchange(inserted, storedInserted);
    const std::string package = std::exchange(name, storedName);
    return PlaceModule(inserted, name, box, package, picked);
}
