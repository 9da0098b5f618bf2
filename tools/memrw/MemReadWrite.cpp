/*
 * Copies a range of machine memory to a file and back, with the memory mapping the user chose set
 * only for the copy. MappingScope saves the all-RAM, remap and paging settings, applies the
 * options, and restores them when it is destroyed, so the settings are restored on every return
 * path. MemRangeValues::Read checks the typed start, length and page, MemRwControls says which
 * mapping controls a model offers, and the Save/Load functions chain the memory and file halves.
 */
#include "tools/memrw/MemReadWrite.h"

#include <algorithm>

#include "common/Files.h"
#include "common/TextUtils.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/cpu/ChipMemory.h"

namespace {

// Paging is present when the memory reports a nonzero paging flag.
bool HasPaging(ChipMemory& memory) { return memory.GetPagingFlag() != 0; }

// Only models with an all-RAM switch let a read choose its source.
bool SourceChoice(int model) { return Capabilities(model).allRamSwitch; }

// Sets the mapping flags of a copy and puts them back when it ends.
class MappingScope {
public:
    // Records the current flags before changing any, then applies only the switches the model and
    // options support; the all-RAM source is set only for reads (save).
    MappingScope(ChipMemory& memory, int model, const MemCopyOptions& options, bool save)
        : memory(memory), model(model), save(save) {
        allRam = memory.GetAllRamFlag();
        remap = memory.GetRemapFlag();
        paging = HasPaging(memory);
        page = paging ? memory.GetPagingRegister() : 0;
        if (save && SourceChoice(model)) memory.SetAllRamFlag(options.fromRam ? 1 : 0);
        if (Capabilities(model).remap) memory.SetRemapFlag(options.remap ? 1 : 0);
        if (paging) memory.SetPagingRegister(static_cast<uint8_t>(options.page));
    }
    // Restores in the reverse order of setting, under the same conditions, so each saved value
    // goes back only where it was changed.
    ~MappingScope() {
        if (paging) memory.SetPagingRegister(page);
        if (Capabilities(model).remap) memory.SetRemapFlag(remap);
        if (save && SourceChoice(model)) memory.SetAllRamFlag(allRam);
    }
    MappingScope(const MappingScope&) = delete;
    MappingScope& operator=(const MappingScope&) = delete;

private:
    ChipMemory& memory;
    int model;
    bool save;
    uint8_t allRam = 0;
    uint8_t remap = 0;
    bool paging = false;
    uint8_t page = 0;
};

}  // namespace

// Parses the three fields; a value out of range is replaced by 0, 1 or 0 and makes the result
// false, but every field is still set.
bool MemRangeValues::Read(const std::string& startText, const std::string& lengthText,
                          const std::string& pageText, bool hex, bool hasPaging) {
    bool valid = true;
    start = ParseNumber(startText, hex);
    if (start < 0 || start > 0xFFFF) {
        start = 0;
        valid = false;
    }
    length = ParseNumber(lengthText, hex);
    // The length must be 1 to kMaxLength; zero or too large both become 1.
    if (length < 1 || length > kMaxLength) {
        length = 1;
        valid = false;
    }
    // The page field is checked only when paging exists, range 0 to 127.
    if (hasPaging) {
        page = ParseNumber(pageText, hex);
        if (page < 0 || page > 127) {
            page = 0;
            valid = false;
        }
    }
    return valid;
}

MemRwVisibility MemRwControls(int model, bool paging, bool save) {
    MemRwVisibility v;
    v.readFrom = save && SourceChoice(model);
    v.remap = Capabilities(model).remap;
    v.page = paging;
    return v;
}

MemRwVisibility MemRwControls(int model, const ChipMemory& memory, bool save) {
    return MemRwControls(model, memory.GetPagingFlag() != 0, save);
}

std::vector<uint8_t> ReadMemoryRange(ChipMemory& memory, int model, const MemCopyOptions& options) {
    // A negative length reads nothing; a longer one is cut to kMaxLength.
    const int32_t length = std::clamp(options.length, 0, MemRangeValues::kMaxLength);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    MappingScope scope(memory, model, options, true);
    for (int32_t i = 0; i < length; ++i) bytes[i] = memory.ReadByte(options.start + i);
    return bytes;
}

void WriteMemoryRange(ChipMemory& memory, int model, const MemCopyOptions& options,
                      const std::vector<uint8_t>& bytes) {
    MappingScope scope(memory, model, options, false);
    // At most kMaxLength bytes are written, whatever the vector's size.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(bytes.size(), MemRangeValues::kMaxLength));
    for (int32_t i = 0; i < n; ++i) memory.WriteByte(options.start + i, bytes[i]);
}

MemFileResult WriteMemoryFile(const std::vector<uint8_t>& bytes, const std::string& path) {
    MemFileResult r;
    if (!ReplaceFileContents(path, bytes.data(), bytes.size())) {
        r.result = MemFileResult::CannotCreate;
        return r;
    }
    r.length = static_cast<int32_t>(bytes.size());
    return r;
}

MemFileResult ReadMemoryFile(const MemCopyOptions& options, const std::string& path, std::vector<uint8_t>& bytes) {
    MemFileResult r;
    // The wanted length is kept within 1 to kMaxLength.
    const int32_t want = std::clamp(options.length, 1, MemRangeValues::kMaxLength);
    // One byte more tells whether the file goes on past the length.
    bytes.assign(static_cast<size_t>(want) + 1, 0);
    const int32_t n = ReadFilePart(path, 0, bytes.data(), want + 1);
    // An empty file is treated the same as one that cannot be opened.
    if (n < 1) {
        bytes.clear();
        r.result = MemFileResult::CannotOpen;
        return r;
    }
    // clamped is set only when the length was already the maximum and the file had more; a shorter
    // requested length is trimmed silently.
    r.clamped = n > want && want == MemRangeValues::kMaxLength;
    bytes.resize(static_cast<size_t>(std::min(n, want)));
    r.length = static_cast<int32_t>(bytes.size());
    return r;
}

MemFileResult SaveMemoryToFile(ChipMemory& memory, int model, const MemCopyOptions& options,
                               const std::string& path) {
    return WriteMemoryFile(ReadMemoryRange(memory, model, options), path);
}

MemFileResult LoadFileToMemory(ChipMemory& memory, int model, const MemCopyOptions& options,
                               const std::string& path) {
    std::vector<uint8_t> bytes;
    const MemFileResult r = ReadMemoryFile(options, path, bytes);
    // Memory is written only after the file was read successfully.
    if (r.result == MemFileResult::Done) WriteMemoryRange(memory, model, options, bytes);
    return r;
}

int32_t PresetLength(const std::string& path, bool* clamped) {
    // The whole size, so that a file of 2 GiB or more is too long like any other.
    const int64_t size = GetFileSize64(path);
    if (clamped) *clamped = size > MemRangeValues::kMaxLength;
    // An empty file still presets a length of 1; a size past the maximum becomes kMaxLength and
    // sets clamped.
    return static_cast<int32_t>(std::clamp<int64_t>(size, 1, MemRangeValues::kMaxLength));
}
