#pragma once
// One joystick connector's set-up and the host keys a keys row may use.
#include <cstdint>
#include <string>
#include <vector>

struct JoyDevice;

struct JoyRow {
    enum Type : int32_t { kNone = -1, kKeys = 0, kAxes = 1, kPov = 2, kButtons = 3 };
    static constexpr int32_t kDefaultSensitivity = 60;

    int32_t type = kNone;
    // Keys: indices into JoyKeyTable; buttons: button numbers; fire also for
    // axes and pov. -1 = not assigned.
    int32_t left = -1, right = -1, up = -1, down = -1, fire = -1;
    int32_t pov = -1;          // hat 0-3 for type pov
    int32_t sensitivity = kDefaultSensitivity;  // dead-zone radius in percent, 0-100
    int32_t device = -1;       // index into the host's controller list, -1 none

    friend bool operator==(const JoyRow&, const JoyRow&) = default;
    // Every field -1 (the state before OK fills it).
    static JoyRow Cleared() {
        JoyRow r;
        r.sensitivity = -1;
        return r;
    }
};

struct JoyKey {
    const char* name;
    int vk;  // Windows virtual-key code
};
constexpr int kJoyKeyCount = 87;
extern const JoyKey JoyKeyTable[kJoyKeyCount];

// The type's configuration text ("keys", "axes", "pov", "buttons", "none")
// and back (anything else -1).
const char* JoyTypeText(int32_t type);
int32_t JoyTypeFromText(const std::string& text);

// Summary shown by the settings: "..." for none; a keys row's key names
// joined by ", " ("..." each unassigned); a controller row's controller name.
std::string DescribeJoyRow(const JoyRow& row, const std::vector<JoyDevice>* devices);
