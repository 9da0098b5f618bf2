#pragma once
// What the program start makes of the stored settings before it applies
// every change code: the value the document reads as, brought to what the
// settings dialog's pages show for it, so that the machine starts as the
// dialog would keep it. The start writes the value back with
// WriteMachineSettings; a document the rules leave alone stays as it is.
#include <pugixml.hpp>

#include <functional>
#include <vector>

#include "machine/owner/MachineSettings.h"
#include "shell/settings/logic/Connectors.h"

// What the start asks of the host.
struct StartHost {
    // The device the machine opens for the stored device-index (ChosenSoundDevice);
    // none: the stored index stays.
    std::function<int(bool directSound, int stored)> soundDevice;
    // Whether the parallel port of that number opens; none: it is not asked.
    std::function<bool(int number)> parallelPortOpens;
    // Two devices on one connector: whether the one there goes (ConnectorTable's question).
    ConnectorTable::Question connectorTaken;
};

struct StartSettingsResult {
    MachineSettings value;
    // on-lpt was set and the port would not open: it is cleared, and the user is told.
    bool parallelPortMissing = false;
};

// What the pages show for the stored value (they load from it):
// - a model name the dialog does not know is the Consul 2717;
// - the compatibility box shows the chosen model's attribute, and is Model-3's;
// - the chosen model's ROM module names one of the packages in that package's
//   spelling, or is taken out with no name; it comes out too while the RAOM
//   module is in;
// - a half-pass text the dialog does not know is "b50", a colour profile "multicolor";
// - a missing volume takes its default, one outside 0-100 is 90, and then
//   every volume is stored;
// - a PMD-32 image that an earlier drive already holds is taken out.
MachineSettings ShownMachineSettings(pugi::xml_node root, const std::vector<JoyDevice>* joyDevices);

// The rules of ShownMachineSettings, and then those of the start:
// - two devices on one connector: asked in the order the pages load them
//   (joysticks, KZD-1, PMD-30, PMD-32, printer), Yes switches the earlier
//   one off, No the later one;
// - the sound device is the host's choice, and on-lpt stays only where the port opens.
StartSettingsResult StartSettings(pugi::xml_node root, const std::vector<JoyDevice>* joyDevices,
                                  const StartHost& host);
