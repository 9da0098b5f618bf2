// Playback: the IN bytes chunk by chunk, and the snapshots a recording holds.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "common/Files.h"
#include "common/Rle.h"
#include "machine/recording/Recording.h"
#include "machine/recording/RecordingFormat.h"
#include "machine/snapshot/Snapshot.h"

using namespace prc_format;

// Reads the chunk header at filePosition, checks it against the block's end, unpacks the p bytes
// read into pending into packed, and sets position 0 and chunkLength to the raw length.
bool Recording::LoadNextChunk() {
    // Nothing after the last chunk of the file's last block: the recording
    // ends here, also when the block counted more chunks, or was cut short
    // (its length is then what the file holds of it).
    if (filePosition == blockEnd && playIndex >= blocks.size()) {
        StopPlayback();
        return false;
    }
    uint8_t h[kChunkHeader];
    // The counter must still expect a chunk and the whole six-byte header must lie inside the
    // block, so a header cut short fails.
    if (chunkCounter <= 0 || blockEnd - filePosition < kChunkHeader || !ReadAt(filePosition, h, kChunkHeader)) {
        Fail(ErrorRead);
        return false;
    }
    // Bytes 0–1, the instruction counter bits, are not checked in playback.
    const int32_t raw = Get16(h + 2);
    const int32_t p = Get16(h + 4);
    // p may not run past blockEnd, so a chunk cut by a crash fails instead of being read from
    // beyond the block.
    if (raw < 1 || raw > MaxChunkBytes || p < 1 || p > blockEnd - filePosition - kChunkHeader ||
        !ReadAt(filePosition + kChunkHeader, pending.data(), static_cast<size_t>(p))) {
        Fail(ErrorRead);
        return false;
    }
    uLongf unpacked = BufferSize;
    // The output space is BufferSize bytes, and the unpacked size must equal the stated raw length
    // exactly.
    if (uncompress(packed.data(), &unpacked, pending.data(), static_cast<uLong>(p)) != Z_OK ||
        unpacked != static_cast<uLongf>(raw)) {
        Fail(ErrorRead);
        return false;
    }
    filePosition += kChunkHeader + p;
    position = 0;
    chunkLength = raw;
    return true;
}

// Returns 0xFF outside playback, at its end or on failure. position -1 means that the next action
// block must be found first, with snapshot blocks skipped.
uint8_t Recording::ReadByte() {
    if (state != StatePlayingBack) return 0xFF;
    if (position == -1) {
        while (playIndex < blocks.size() && blocks[playIndex].Type != BlockActions) ++playIndex;
        if (playIndex >= blocks.size()) {
            StopPlayback();
            return 0xFF;
        }
        const PRC_BLOCK_ITEM& b = blocks[playIndex++];
        // A last block cut within its header.
        if (b.Length < kActionHeader) {
            Fail(ErrorRead);
            return 0xFF;
        }
        chunkCounter = static_cast<int32_t>(b.ChunkCount);
        filePosition = static_cast<int64_t>(b.FileOffset) + kActionHeader;
        blockEnd = static_cast<int64_t>(b.FileOffset) + b.Length;
        chunkLength = -1;
        position = 0;
    }
    if (chunkLength == -1 && !LoadNextChunk()) return 0xFF;
    const uint8_t value = packed[static_cast<size_t>(position++)];
    // For a block of two chunks of 3 and 5 bytes, bytes 1–3 come from the first chunk (counter 2
    // to 1, chunkLength -1) and bytes 4–8 from the second (counter 0, position -1, next block).
    if (position >= chunkLength) {
        --chunkCounter;
        if (chunkCounter > 0) {
            chunkLength = -1;
        } else {
            position = -1;
        }
    }
    return value;
}

void Recording::StopPlayback() {
    if (state != StatePlayingBack) return;
    state = StateClosed;
    CloseFile();
}

// Counts snapshot blocks only; an index at or past the count leaves 0 and "".
void Recording::GetSnapshot(int32_t index, int32_t& dataOffset, std::string& name) const {
    dataOffset = 0;
    name.clear();
    if (index < 0) return;
    int32_t n = 0;
    for (const PRC_BLOCK_ITEM& b : blocks) {
        if (!IsSnapshotType(b.Type)) continue;
        if (n++ == index) {
            dataOffset = b.DataOffset;
            name = b.SnapshotFileName;
            return;
        }
    }
}

bool Recording::GetSnapshotScreen(int32_t index, uint8_t* out) const {
    if (fd < 0 || !out) return false;
    int32_t dataOffset = 0;
    std::string name;
    GetSnapshot(index, dataOffset, name);
    if (name.empty()) return false;
    // For an embedded snapshot the block list holds the recording's own path as the name, and
    // offsets are read from the open file relative to dataOffset.
    const bool embedded = name == path;
    uint8_t header[snapshot::HeaderSize];
    const int result = embedded ? LoadSnapshotFromHandle(fd, dataOffset, header, nullptr, nullptr, nullptr)
                                : LoadSnapshot(name, 0, header, nullptr, nullptr, nullptr);
    if (result != SnapshotOk) return false;
    const int version = header[snapshot::OffVersion];
    const int64_t headerLength = Get16(header + snapshot::OffHeaderLength);
    auto bank = [&](int i) { return static_cast<int64_t>(Get16(header + snapshot::BankLengthOffset(i))); };
    // The screen is bank 3, after the header, the ROM (low 15 bits of its length) and banks 0–2.
    // From version 2, with paging not FFh and bit 40h set, it is bank 7, after banks 3–6.
    int64_t at = (embedded ? dataOffset : 0) + headerLength + (Get16(header + snapshot::OffRomLength) & 0x7FFF) +
                 bank(0) + bank(1) + bank(2);
    int64_t length = bank(3);
    const uint8_t paging = header[snapshot::OffPaging];
    if (version >= 2 && paging != 0xFF && (paging & 0x40)) {
        at += bank(3) + bank(4) + bank(5) + bank(6);
        length = bank(7);
    }
    if (length < 1 || length > ScreenBytes) return false;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (embedded) {
        if (!ReadAt(at, data.data(), data.size())) return false;
    } else if (at > INT32_MAX ||
               ReadFilePart(name, static_cast<int32_t>(at), data.data(), static_cast<int32_t>(length)) != length) {
        return false;
    }
    uint8_t screen[ScreenBytes];
    // The packed bank must unpack to exactly 16384 bytes; out is written only after that.
    if (RleDecompress(screen, ScreenBytes, data.data(), static_cast<int>(length)) != ScreenBytes) return false;
    std::memcpy(out, screen, ScreenBytes);
    return true;
}
