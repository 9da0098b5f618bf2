/*
 * Brings the machine settings read from the document to what the settings dialog's pages show,
 * then applies the rules that only the start needs. The value first gets the host's sound device.
 * Connector conflicts are then settled through a local ConnectorTable, and finally the parallel
 * port is checked. ShownMachineSettings holds the page rules alone. StartSettings adds the host
 * calls in that order, each one only when the host supplies its callback.
 */
#include "shell/settings/logic/StartSettings.h"

#include <array>
#include <string>

#include "machine/core/ModelCapabilities.h"
#include "machine/storage/RomPackageFiles.h"
#include "shell/settings/logic/Media.h"

namespace {

// The devices claim their connectors in the order the pages load them; a
// device that finds one taken asks, and either it or the one there goes off.
void SettleConnectors(MachineSettings& v, const ConnectorTable::Question& ask) {
    // Starts empty and is filled only by the claims below, so occupancy follows the order of the
    // claims.
    ConnectorTable connectors;
    // Turns a device's control name into clearing that device's settings field.
    auto off = [&v](const std::string& control) {
        if (control == "CheckJoyK3") v.joystick.connected[0] = false;
        if (control == "CheckJoyK4") v.joystick.connected[1] = false;
        if (control == "CheckKzdEnable") v.kzd1.connected = false;
        if (control == "Check30Enable") v.pmd30.connected = false;
        if (control == "Check32Enable") v.pmd32.connected = false;
        if (control == "RbPrtNone") v.printer.type = PrinterType::None;
    };
    // True when the device keeps the connector.
    auto claim = [&](int connector, int device) {
        const int there = connectors.Occupant(connector);
        // A free connector, or one this same device already holds, is taken at once. Otherwise
        // Check decides, and false means the claimant loses and is switched off by the caller.
        if (there != Device::None && there != device && !connectors.Check(connector, ask, off)) return false;
        connectors.Set(connector, device);
        return true;
    };
    // The order matches the order in which the pages load, so a later device is the one that finds
    // the connector taken. For example, a joystick on K3 is already there when PMD-32 claims K3.
    for (int row = 0; row < 2; ++row)
        if (v.joystick.connected[size_t(row)] && !claim(row == 0 ? kK3 : kK4, Device::Joystick))
            v.joystick.connected[size_t(row)] = false;
    if (v.kzd1.connected && !claim(v.kzd1.onK3 ? kK3 : kK4, Device::Kzd1)) v.kzd1.connected = false;
    if (v.pmd30.connected && !claim(kK5, Device::Pmd30)) v.pmd30.connected = false;
    if (v.pmd32.connected && !claim(kK3, Device::Pmd32)) v.pmd32.connected = false;
    // The printer page's first load claims K3 for a Centronics printer, whatever its port.
    switch (v.printer.type) {
        case PrinterType::Bt100:
            if (!claim(kK3, Device::Bt100)) v.printer.type = PrinterType::None;
            break;
        case PrinterType::Xy41xx:
            if (!claim(kK4, Device::Xy41xx)) v.printer.type = PrinterType::None;
            break;
        case PrinterType::Centronics:
            if (!claim(kK3, Device::Printer)) v.printer.type = PrinterType::None;
            break;
        case PrinterType::None: break;
    }
}

// The volume the Sound page shows for the stored one.
int ShownVolume(std::optional<int> stored, int def) {
    const int v = stored.value_or(def);
    // Any value outside 0-100 becomes 90 whatever the default is. For example, a stored tape
    // volume of 150 shows as 90, while a missing one shows as 50.
    return (v < 0 || v > 100) ? 90 : v;
}

}  // namespace

MachineSettings ShownMachineSettings(pugi::xml_node root, const std::vector<JoyDevice>* joyDevices) {
    MachineSettings v = ReadMachineSettings(root, joyDevices);

    if (!IsModelIndex(v.model.current)) v.model.current = kModelC2717;
    ModelElementSettings& chosen = v.model.models[v.model.current];
    // Model-3's entry takes the chosen model's compatibility mode.
    v.model.models[kModel3].compatibilityMode = chosen.compatibilityMode;
    if (Capabilities(v.model.current).romModule) {
        std::vector<std::string> names;
        for (const RomPackageSettings& p : v.romPackages.packages) names.push_back(p.name);
        const int found = FindPackage(names, chosen.romModuleName);
        if (found < 0) {
            chosen.romModuleInserted = false;
            chosen.romModuleName.clear();
        } else {
            // A match takes the package list's spelling of the name.
            chosen.romModuleName = names[size_t(found)];
        }
        // An inserted RAOM module takes the ROM module out but keeps its name.
        if (v.raom.inserted) chosen.romModuleInserted = false;
    }

    const ScreenWordsKnown known = ScreenWordsOf(root);
    // Words missing from the document get the page's defaults, even if the read settings hold
    // other values.
    if (!known.halfPass) v.screen.halfPass = HalfPass::B50;
    if (!known.colorProfile) v.screen.colorProfile = ColorProfile::Multicolor;

    SoundSettings& sound = v.sound;
    sound.volumeSpeaker = ShownVolume(sound.volumeSpeaker, 90);
    sound.volumeTape = ShownVolume(sound.volumeTape, 50);
    sound.volumeSoundIf = ShownVolume(sound.volumeSoundIf, 90);

    std::array<std::string, 4> images;
    for (int d = 0; d < 4; ++d) images[size_t(d)] = v.pmd32.drives[size_t(d)].image;
    const DriveView drives = ShownDrives(images);
    // Drives that ShownDrives marks as duplicates lose their image.
    for (int d = 0; d < 4; ++d)
        if (drives.duplicate[size_t(d)]) v.pmd32.drives[size_t(d)].image.clear();
    return v;
}

StartSettingsResult StartSettings(pugi::xml_node root, const std::vector<JoyDevice>* joyDevices,
                                  const StartHost& host) {
    StartSettingsResult out;
    MachineSettings& v = out.value;
    v = ShownMachineSettings(root, joyDevices);
    SoundSettings& sound = v.sound;
    if (host.soundDevice) sound.deviceIndex = host.soundDevice(sound.directSound, sound.deviceIndex);

    SettleConnectors(v, host.connectorTaken);

    // The port is asked about only when on-lpt is set and the host gives a callback. A port that
    // fails clears on-lpt and sets the flag.
    if (v.printer.onLpt && host.parallelPortOpens && !host.parallelPortOpens(v.printer.lptNumber)) {
        v.printer.onLpt = false;
        out.parallelPortMissing = true;
    }
    return out;
}
