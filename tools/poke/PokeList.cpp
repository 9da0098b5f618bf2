/*
 * Keeps the pokes and notes in one vector of a single type, where a note is marked by a negative
 * address, so each run of pokes between notes is a group that ToggleGroup ticks or unticks
 * together. In this file every poke is made through AddPoke, which masks its numbers and builds
 * its display text, and RefreshTexts rebuilds those texts when the radix changes. Apply writes the
 * ticked pokes into memory, while FileText, Save and Load carry the list to and from a text file
 * that holds pokes in decimal.
 */
#include "tools/poke/PokeList.h"

#include <cstdio>
#include <utility>

#include <unistd.h>

#include "common/Files.h"
#include "common/TextStream.h"
#include "common/TextUtils.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/cpu/ChipMemory.h"

namespace {

// Strips only spaces and tabs from both ends: "\t; a " becomes "; a".
std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    return text.substr(first, last - first);
}

}  // namespace

std::string PokeItemText(const PokeItem& item, bool hex) {
    std::string text = item.remap ? "X/" : "";
    if (hex) {
        text += FormatNumber(static_cast<unsigned>(item.address), true, true, true, false, true);
        text += ",";
        text += FormatNumber(static_cast<unsigned>(item.value), false, true, true, false, true);
    } else {
        text += std::to_string(item.address) + "," + std::to_string(item.value);
    }
    return text;
}

int PokeList::Insert(PokeItem item, int before) {
    // Any position outside 0..Count()-1, including -1, appends; the returned index is where the
    // item ended up.
    if (before < 0 || before >= Count()) {
        items.push_back(std::move(item));
        return Count() - 1;
    }
    items.insert(items.begin() + before, std::move(item));
    return before;
}

int PokeList::AddPoke(int32_t address, int32_t value, bool remap, bool hex, int before) {
    PokeItem item;
    // Masked into range: 1C000h becomes C000h and a value of 1FFh becomes FFh; a remap request on
    // 8000h is dropped because it lies outside C000h..CFFFh.
    item.address = address & 0xFFFF;
    item.value = value & 0xFF;
    item.remap = (remap && InRemapArea(item.address)) ? 1 : 0;
    item.text = PokeItemText(item, hex);
    return Insert(std::move(item), before);
}

int PokeList::AddNote(const std::string& text, int before) {
    if (text.empty()) return -1;
    PokeItem item;
    item.text = text;
    return Insert(std::move(item), before);
}

void PokeList::Delete(int index) {
    if (index >= 0 && index < Count()) items.erase(items.begin() + index);
}

void PokeList::SetChecked(int index, bool checked) {
    if (index >= 0 && index < Count() && !items[index].IsNote()) items[index].checked = checked;
}

bool PokeList::AnyItemChecked() const {
    for (const PokeItem& item : items)
        if (!item.IsNote() && item.checked) return true;
    return false;
}

void PokeList::ToggleGroup(int index) {
    // Example: with notes at 0 and 4, ToggleGroup(0) sets pokes 1..3 to the inverse of poke 1
    // whatever the others were; if index+1 is a note or past the end, nothing changes.
    int first = index < 0 ? 0 : index + 1;
    if (first >= Count()) return;
    int last = first;
    while (last < Count() && !items[last].IsNote()) ++last;
    if (last == first) return;
    const bool state = !items[first].checked;
    for (int i = first; i < last; ++i) items[i].checked = state;
}

void PokeList::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
    PokeItem item = std::move(items[from]);
    // The erase shifts later items down, so the item ends up at index to: moving 1 to 3 in A,B,C,D
    // gives A,C,D,B.
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
}

void PokeList::RefreshTexts(bool hex) {
    for (PokeItem& item : items)
        if (!item.IsNote()) item.text = PokeItemText(item, hex);
}

void PokeList::Apply(ChipMemory& memory, int model) const {
    const bool consul = Capabilities(model).remap;
    const uint8_t remembered = memory.GetRemapFlag();
    for (const PokeItem& item : items) {
        if (item.IsNote() || !item.checked) continue;
        // Only models with remapping have their flag touched; on the others item.remap is ignored.
        if (consul) memory.SetRemapFlag(item.remap ? 1 : remembered);
        memory.WriteByte(item.address, static_cast<uint8_t>(item.value));
    }
    if (consul) memory.SetRemapFlag(remembered);
}

std::string PokeList::FileText() const {
    std::string text;
    for (const PokeItem& item : items) {
        // Pokes are written in decimal whatever the display radix, and an empty note becomes "; ",
        // which Load reads back as an empty note.
        text += item.IsNote() ? "; " + item.text : PokeItemText(item, false);
        text += "\r\n";
    }
    return text;
}

bool PokeList::Save(const std::string& path) const {
    return ReplaceFileContents(path, FileText());
}

PokeLoadResult PokeList::Load(const std::string& path, bool hex) {
    PokeLoadResult result;
    const int fd = OpenRegularFile(path, 0);
    std::FILE* stream = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!stream) {
        if (fd >= 0) close(fd);
        result.result = PokeLoadResult::CannotOpen;
        return result;
    }
    // Cleared only once the file is open, so a file that cannot be opened leaves the list as it
    // was.
    items.clear();
    int line = 1;
    for (;;) {
        if (StreamSkipBlanks(stream, true, true, &line)) break;
        std::string text;
        // A failed read that still returned text is processed, and only one with no text ends the
        // loop.
        if (StreamReadLine(stream, text) != 0 && text.empty()) break;
        text = Trim(text);
        const int thisLine = line;
        ++line;
        if (!text.empty() && text[0] == ';') {
            // A note of nothing is a note too: it bounds the groups around it.
            PokeItem note;
            note.text = Trim(text.substr(1));
            Insert(std::move(note), -1);
            continue;
        }
        bool remap = false;
        if (text.compare(0, 2, "X/") == 0) {
            remap = true;
            text.erase(0, 2);
        }
        const int address = TakeLeadingNumber(text);
        // A flagged poke must lie where the remapping reaches.
        bool good = address >= 0 && address <= 0xFFFF && (!remap || InRemapArea(address)) && !text.empty() &&
                    text[0] == ',';
        int value = -1;
        if (good) {
            text.erase(0, 1);
            value = TakeLeadingNumber(text);
            // The value must end the line, so "49152,12x" is bad, and so is 256.
            good = value >= 0 && value <= 255 && text.empty();
        }
        if (!good) {
            result.result = PokeLoadResult::BadLine;
            result.badLine = thisLine;
            break;
        }
        // Already in range, so the masking changes nothing; AddPoke builds the display text in the
        // requested radix and appends.
        AddPoke(address, value, remap, hex);
    }
    std::fclose(stream);
    return result;
}
