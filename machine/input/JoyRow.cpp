/*
 * Holds the table of host keys a keys row may name, converts a row type to and from its
 * configuration text, and builds the short summary of a row that the settings show.
 */
#include "machine/input/JoyRow.h"

#include "common/Startup.h"

// Rows store positions in this table, so its order fixes which key each stored index means; each
// entry pairs the shown name with the key code whose state KeysByte tests.
const JoyKey JoyKeyTable[kJoyKeyCount] = {
    {"A", 65}, {"B", 66}, {"C", 67}, {"D", 68}, {"E", 69}, {"F", 70}, {"G", 71}, {"H", 72},
    {"I", 73}, {"J", 74}, {"K", 75}, {"L", 76}, {"M", 77}, {"N", 78}, {"O", 79}, {"P", 80},
    {"Q", 81}, {"R", 82}, {"S", 83}, {"T", 84}, {"U", 85}, {"V", 86}, {"W", 87}, {"X", 88},
    {"Y", 89}, {"Z", 90},
    {"0", 48}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52}, {"5", 53}, {"6", 54}, {"7", 55},
    {"8", 56}, {"9", 57},
    {"Enter", 13}, {"Space", 32}, {"Tab", 9}, {"Insert", 45}, {"Delete", 46}, {"Home", 36},
    {"End", 35}, {"Page Up", 33}, {"Page Down", 34}, {"Up", 38}, {"Left", 37}, {"Down", 40},
    {"Right", 39},
    {"F1", 112}, {"F2", 113}, {"F3", 114}, {"F4", 115}, {"F5", 116}, {"F6", 117}, {"F7", 118},
    {"F8", 119}, {"F9", 120}, {"F10", 121}, {"F11", 122}, {"F12", 123},
    {";", 186}, {"=", 187}, {",", 188}, {"-", 189}, {".", 190}, {"/", 191}, {"`", 192},
    {"[", 219}, {"]", 220}, {"\\", 221}, {":", 222},
    {"Num 0", 96}, {"Num 1", 97}, {"Num 2", 98}, {"Num 3", 99}, {"Num 4", 100}, {"Num 5", 101},
    {"Num 6", 102}, {"Num 7", 103}, {"Num 8", 104}, {"Num 9", 105},
    {"Num /", 111}, {"Num *", 106}, {"Num -", 109}, {"Num +", 107}, {"Num .", 110},
};

const char* JoyTypeText(int32_t type) {
    // Any type outside the four gives "none".
    switch (type) {
        case JoyRow::kKeys: return "keys";
        case JoyRow::kAxes: return "axes";
        case JoyRow::kPov: return "pov";
        case JoyRow::kButtons: return "buttons";
        default: return "none";
    }
}

int32_t JoyTypeFromText(const std::string& text) {
    // The match is exact and case-sensitive; "none" and every other text give kNone.
    if (text == "keys") return JoyRow::kKeys;
    if (text == "axes") return JoyRow::kAxes;
    if (text == "pov") return JoyRow::kPov;
    if (text == "buttons") return JoyRow::kButtons;
    return JoyRow::kNone;
}

std::string DescribeJoyRow(const JoyRow& row, const std::vector<JoyDevice>* devices) {
    if (row.type == JoyRow::kNone) return "...";
    if (row.type == JoyRow::kKeys) {
        std::string text;
        // Keys are listed left, right, up, down, fire: a row with only left set to 0 reads "A,
        // ..., ..., ..., ...".
        const int32_t keys[5] = {row.left, row.right, row.up, row.down, row.fire};
        for (int i = 0; i < 5; ++i) {
            if (i) text += ", ";
            text += (keys[i] >= 0 && keys[i] < kJoyKeyCount) ? JoyKeyTable[keys[i]].name : "...";
        }
        return text;
    }
    // Every other type shows its controller's instance name, or "..." without a list or when the
    // index falls outside it.
    if (devices && row.device >= 0 && size_t(row.device) < devices->size())
        return (*devices)[size_t(row.device)].InstanceName;
    return "...";
}
