#include "tools/tape/TapeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "common/Files.h"

namespace {

// A tape file read front to back through one buffer: the reader's positions
// only grow, so each byte is read from the file once, whatever the number
// of blocks.
class TapeSource {
public:
    explicit TapeSource(const std::string& path) : fd(OpenRegularFile(path, O_RDONLY)) {
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= 0) {
            fileSize = static_cast<uint64_t>(st.st_size);
            size = static_cast<uint32_t>(std::min<uint64_t>(fileSize, UINT32_MAX));
            opened = true;
        }
    }
    ~TapeSource() {
        if (fd >= 0) ::close(fd);
    }
    TapeSource(const TapeSource&) = delete;
    TapeSource& operator=(const TapeSource&) = delete;

    bool Opened() const { return opened; }
    uint64_t FileSize() const { return fileSize; }
    uint32_t Size() const { return size; }

    // The count bytes at pos (count up to a whole body and its header
    // part); *got tells how many there are before the end of the file.
    // Null when the file cannot be read.
    const uint8_t* At(uint32_t pos, uint32_t count, uint32_t* got) {
        const uint32_t wanted = pos < size ? std::min(count, size - pos) : 0;
        if (pos < start || pos - start + wanted > filled) {
            if (!Fill(pos)) return nullptr;
        }
        *got = std::min(wanted, filled - (pos - start));
        return buffer.data() + (pos - start);
    }

private:
    static constexpr uint32_t kBuffer = 1u << 20;

    bool Fill(uint32_t pos) {
        if (buffer.empty()) buffer.resize(kBuffer);
        start = pos;
        filled = 0;
        const uint32_t want = pos < size ? std::min(kBuffer, size - pos) : 0;
        while (filled < want) {
            const ssize_t n = ::pread(fd, buffer.data() + filled, want - filled, static_cast<off_t>(pos) + filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            filled += static_cast<uint32_t>(n);
        }
        return true;
    }

    int fd;
    bool opened = false;
    uint64_t fileSize = 0;
    uint32_t size = 0;  // fileSize, at most UINT32_MAX (a larger file is not read)
    std::vector<uint8_t> buffer;
    uint32_t start = 0;   // file offset of buffer[0]
    uint32_t filled = 0;  // bytes of the file in the buffer
};

// A tape image in memory, read as the file it would be.
class ImageSource {
public:
    explicit ImageSource(const std::vector<uint8_t>& image) : image(image) {}
    uint32_t Size() const { return static_cast<uint32_t>(image.size()); }
    const uint8_t* At(uint32_t pos, uint32_t count, uint32_t* got) const {
        *got = pos < Size() ? std::min(count, Size() - pos) : 0;
        return image.data() + std::min<size_t>(pos, image.size());
    }

private:
    const std::vector<uint8_t>& image;
};

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutWord(std::vector<uint8_t>& out, uint32_t w) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

// 16 x FFh, 16 x 00h, 16 x 55h.
bool IsHeaderPart(const uint8_t* p) {
    for (int i = 0; i < 16; ++i)
        if (p[i] != 0xFF || p[16 + i] != 0x00 || p[32 + i] != 0x55) return false;
    return true;
}

// A bare header part, or a PTP record of 63 bytes holding one.
bool StartsWithHeaderPart(const std::vector<uint8_t>& data) {
    if (data.size() >= 63 && IsHeaderPart(data.data())) return true;
    return data.size() >= 67 && Word(data.data()) == 63 && IsHeaderPart(data.data() + 2);
}

void TakeHeader(TapeBlock& block, const uint8_t* part) {
    block.SetHeaderBytes(part + TapeBlock::kSyncLength);
    uint8_t sum = 0;
    Checksum8(part + TapeBlock::kSyncLength, 14, &sum);
    block.headSumBad = sum != block.headSum;
}

void PutSync(std::vector<uint8_t>& out) {
    out.insert(out.end(), 16, 0xFF);
    out.insert(out.end(), 16, 0x00);
    out.insert(out.end(), 16, 0x55);
}

TapeFileError Error(TapeFileError::Code code, const std::string& path, int limit = 0) {
    TapeFileError e;
    e.code = code;
    e.path = path;
    e.limit = limit;
    return e;
}

}  // namespace

bool Checksum8(const uint8_t* bytes, size_t n, uint8_t* sum) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + bytes[i]);
    if (sum) *sum = s;
    return s == bytes[n];
}

namespace {

// The reader proper, on a file or on an image in memory (Source::At as
// TapeSource::At); r.size is set, the rest of r is filled in.
template <class Source>
void ReadBlocks(Source& file, const std::string& path, TapeReadResult& r) {
    const uint32_t size = r.size;
    if (size < 65) return;
    uint32_t pos = 0;
    size_t read = 0;  // blocks read, empty records included
    while (pos < size - 2) {
        TapeBlock block;
        const uint32_t p = pos;
        uint32_t n = 0;
        const uint8_t* window = file.At(p, 67, &n);
        if (!window) break;
        uint32_t w = Word(window);
        bool header = false;
        if (n >= 63 && IsHeaderPart(window)) {
            r.pmd = true;
            TakeHeader(block, window);
            block.headOffset = static_cast<int32_t>(p);
            block.bodyOffset = static_cast<int32_t>(p + 63);
            header = true;
        } else if (w == 63 && n == 67 && IsHeaderPart(window + 2)) {
            TakeHeader(block, window + 2);
            block.headOffset = static_cast<int32_t>(p + 2);
            block.bodyOffset = static_cast<int32_t>(p + 67);
            w = Word(window + 65);
            header = true;
        }
        uint32_t next = pos;
        if (header) {
            const uint32_t b = static_cast<uint32_t>(block.bodyOffset);
            const uint32_t need = uint32_t(block.length) + 2;
            if (need <= size - b && (r.pmd || need == w)) {
                uint32_t got = 0;
                const uint8_t* body = file.At(b, need, &got);
                if (!body || got != need) break;
                block.foundLength = -1;
                block.bodySumBad = !Checksum8(body, block.length + size_t(1), &block.bodySum);
                next = b + need;
            } else if (r.pmd) {
                block.lengthBad = true;
                block.foundLength = static_cast<int32_t>(size - b) - 2;
                next = size;
            } else {
                block.lengthBad = true;
                block.foundLength = static_cast<int32_t>(w) - 2;
                next = b + w;
            }
        } else {
            if (r.pmd) {
                if (size - p > 0xFFFF) break;
                block.length = static_cast<uint16_t>(size - p);
                block.bodyOffset = static_cast<int32_t>(p);
                next = size;
            } else {
                // A record needs its count and w bytes after it.
                if (w > size - p - 2) break;
                block.length = static_cast<uint16_t>(w);
                block.bodyOffset = static_cast<int32_t>(p + 2);
                next = p + 2 + w;
            }
            block.type = 0;
            block.headOffset = 0;
            block.foundLength = -1;
        }
        if (read >= kMaxTapeBlocks) {
            r.tooManyBlocks = true;
            break;
        }
        ++read;
        // A record of count 0 holds nothing to play: it is passed over, not
        // listed (a file of zero bytes is all empty records, and no tape). A
        // header part is listed whatever its type and length.
        if (!header && block.length == 0) {
            pos = next;
            continue;
        }
        block.source = path;
        r.blocks.push_back(std::move(block));
        pos = next;
    }
    r.bad = pos != size;
    r.end = pos;
}

}  // namespace

TapeReadResult ReadTapeFile(const std::string& path) {
    TapeReadResult r;
    TapeSource file(path);
    if (!file.Opened()) return r;
    r.opened = true;
    r.size = file.Size();
    // No tape is larger: a larger file is refused before a byte is read.
    if (file.FileSize() > kMaxTapeFileSize) {
        r.tooLarge = true;
        return r;
    }
    ReadBlocks(file, path, r);
    return r;
}

TapeFileError TapeReadProblem(const std::string& path, const TapeReadResult& read) {
    if (!read.opened) return Error(TapeFileError::FileUnreadable, path);
    if (read.blocks.empty()) return Error(TapeFileError::NoTape, path);
    if (read.tooManyBlocks) return Error(TapeFileError::TooManyBlocks, path, static_cast<int>(kMaxTapeBlocks));
    // A last block that runs past the end is listed with its state picture.
    if (read.bad && read.end < read.size && read.size - read.end > 2)
        return Error(TapeFileError::TapeReadInPart, path, static_cast<int>(read.end));
    return {};
}

TapeFileError ReadBlockBody(const TapeBlock& block, std::vector<uint8_t>& out) {
    const int32_t count = block.BodyCount();
    out.assign(static_cast<size_t>(count), 0);
    if (count == 0) return {};
    const int32_t n = ReadFilePart(block.source, block.bodyOffset, out.data(), count);
    const bool addedHeader = block.added && block.IsHeader();
    // An added header block's source ends before its sum byte; a block whose
    // body was found short is kept with what is there.
    const int32_t needed = block.lengthBad ? 0 : addedHeader ? count - 1 : count;
    if (n < 0 || n < needed) return Error(TapeFileError::SourceUnreadable, block.source);
    if (block.repairSum || addedHeader) out[static_cast<size_t>(count) - 1] = block.bodySum;
    return {};
}

namespace {

// Whether the image reads back as the list it was built from: the same
// number of blocks, each of the same kind, header bytes and length, with its
// body where it was written (so its body bytes are the same). Else the
// source of the first block that reads back otherwise.
TapeFileError ReadsBackAsWritten(const TapeBlockList& list, const std::vector<uint8_t>& image,
                                 const std::vector<uint32_t>& bodyAt) {
    if (list.empty()) return {};
    ImageSource source(image);
    TapeReadResult r;
    r.opened = true;
    r.size = static_cast<uint32_t>(image.size());
    ReadBlocks(source, std::string(), r);
    for (size_t i = 0; i < list.size(); ++i) {
        const TapeBlock& a = list[i];
        const bool same = i < r.blocks.size() && r.blocks[i].IsHeader() == a.IsHeader() &&
                          r.blocks[i].length == a.length && !r.blocks[i].lengthBad &&
                          static_cast<uint32_t>(r.blocks[i].bodyOffset) == bodyAt[i] &&
                          (!a.IsHeader() || r.blocks[i].HeaderBytes() == a.HeaderBytes());
        if (!same) return Error(TapeFileError::ReadsBackOtherwise, a.source);
    }
    if (r.blocks.size() != list.size() || r.bad || r.tooManyBlocks)
        return Error(TapeFileError::ReadsBackOtherwise, list.empty() ? std::string() : list.back().source);
    return {};
}

}  // namespace

TapeFileError BuildTapeImage(const TapeBlockList& list, TapeLayout layout, std::vector<uint8_t>& out) {
    out.clear();
    if (list.size() > kMaxTapeBlocks)
        return Error(TapeFileError::TooManyBlocksToWrite, std::string(), static_cast<int>(kMaxTapeBlocks));
    bool afterHeadless = false;
    std::vector<uint8_t> body;
    std::vector<uint32_t> bodyAt;
    for (const TapeBlock& block : list) {
        // A PMD file's headless block runs to the end of the file: nothing
        // after it would read back as a block of its own.
        if (layout == TapeLayout::Pmd && afterHeadless) return Error(TapeFileError::PmdAfterHeadless, block.source);
        if (layout == TapeLayout::Ptp && block.BodyCount() > 0xFFFF)
            return Error(TapeFileError::BlockTooLong, block.source);
        // No record of a tape file holds an empty block: a count of 0 is
        // passed over, and a PMD file has no place for it.
        if (!block.IsHeader() && block.length == 0) return Error(TapeFileError::EmptyBlock, block.source);
        if (TapeFileError e = ReadBlockBody(block, body)) return e;
        if (block.IsHeader()) {
            if (layout == TapeLayout::Ptp) PutWord(out, 63);
            PutSync(out);
            const auto h = block.HeaderBytes();
            out.insert(out.end(), h.begin(), h.end());
        } else {
            // After a header block the reader looks for a header part first:
            // data that begin with one would not read back as headless data.
            if (layout == TapeLayout::Pmd && !out.empty() && StartsWithHeaderPart(body))
                return Error(TapeFileError::PmdHeadlessAsHeader, block.source);
            afterHeadless = true;
        }
        if (layout == TapeLayout::Ptp) PutWord(out, static_cast<uint32_t>(body.size()));
        bodyAt.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    // The reader takes a shorter file for no tape at all.
    if (!list.empty() && out.size() < 65)
        return Error(TapeFileError::TapeTooShort, std::string(), static_cast<int>(out.size()));
    return ReadsBackAsWritten(list, out, bodyAt);
}

TapeFileError WriteTapeFile(const std::string& target, const TapeBlockList& list, TapeLayout layout) {
    std::vector<uint8_t> image;
    if (TapeFileError e = BuildTapeImage(list, layout, image)) {
        if (e.code == TapeFileError::TooManyBlocksToWrite || e.code == TapeFileError::TapeTooShort) e.path = target;
        return e;
    }
    if (!ReplaceFileContents(target, image.data(), image.size()))
        return Error(TapeFileError::WriteFailed, target);
    return {};
}

TapeFileError ExportRawBlock(const TapeBlock& block, const std::string& target) {
    std::vector<uint8_t> body;
    if (TapeFileError e = ReadBlockBody(block, body)) return e;
    if (!ReplaceFileContents(target, body.data(), body.size()))
        return Error(TapeFileError::WriteFailed, target);
    return {};
}

TapeFileError CheckFileForBlock(const std::string& path, bool asHeader, int32_t* size) {
    const int32_t s = GetFileSizeByName(path);
    uint8_t probe;
    if (s < 0 || ReadFilePart(path, 0, &probe, 0) < 0) return Error(TapeFileError::FileUnreadable, path);
    if (s == 0) return Error(TapeFileError::FileEmpty, path);
    const int32_t limit = asHeader ? kMaxHeaderFile : kMaxHeadlessFile;
    if (s > limit) return Error(TapeFileError::FileTooLong, path, limit);
    if (size) *size = s;
    return {};
}

TapeFileError MakeHeadlessBlock(const std::string& path, TapeBlock& out) {
    int32_t size = 0;
    if (TapeFileError e = CheckFileForBlock(path, false, &size)) return e;
    out = TapeBlock();
    out.length = static_cast<uint16_t>(size);
    out.added = true;
    out.source = path;
    return {};
}

TapeFileError MakeHeaderBlock(const std::string& path, const TapeHeaderFields& fields, TapeBlock& out) {
    int32_t size = 0;
    if (TapeFileError e = CheckFileForBlock(path, true, &size)) return e;
    std::vector<uint8_t> data(static_cast<size_t>(size) + 1);
    if (ReadFilePart(path, 0, data.data(), size) != size) return Error(TapeFileError::FileUnreadable, path);
    TapeBlock b;
    b.length = static_cast<uint16_t>(size - 1);
    b.ApplyFields(fields);
    b.RecomputeHeadSum();
    Checksum8(data.data(), static_cast<size_t>(size), &b.bodySum);
    b.added = true;
    b.source = path;
    out = std::move(b);
    return {};
}

bool BlockToHeadless(TapeBlock& block) {
    if (!block.IsHeader()) return false;
    if (block.length == 0xFFFF) return false;
    const uint16_t length = static_cast<uint16_t>(block.length + 1);
    block.number = 0;
    block.type = 0;
    block.start = 0;
    block.name.fill(0);
    block.headSum = 0;
    block.bodySum = 0;
    block.headOffset = 0;
    block.headSumBad = block.bodySumBad = block.repairSum = block.added = false;
    block.lengthBad = false;
    block.foundLength = -1;
    block.length = length;
    return true;
}

TapeFileError BlockToHeader(TapeBlock& block, const TapeHeaderFields& fields) {
    if (block.IsHeader() || block.length == 0) return Error(TapeFileError::FileEmpty, block.source);
    const int32_t n = block.length;
    std::vector<uint8_t> data(static_cast<size_t>(n) + 1);
    if (ReadFilePart(block.source, block.bodyOffset, data.data(), n) != n)
        return Error(TapeFileError::SourceUnreadable, block.source);
    block.length = static_cast<uint16_t>(n - 1);
    block.ApplyFields(fields);
    if (block.type == 0) block.type = '?';
    block.RecomputeHeadSum();
    Checksum8(data.data(), static_cast<size_t>(n), &block.bodySum);
    block.headSumBad = block.bodySumBad = block.repairSum = false;
    block.lengthBad = false;
    block.added = true;
    block.foundLength = -1;
    return {};
}

void RepairBlockSum(TapeBlock& block) {
    block.bodySumBad = false;
    block.repairSum = true;
}

TapeFileError AppendRecordedBlock(const std::string& path, const std::vector<uint8_t>& recorded) {
    std::vector<uint8_t> image;
    bool pmd = false;
    const int32_t size = GetFileSizeByName(path);
    if (size > 0) {
        image.resize(static_cast<size_t>(size));
        if (ReadFilePart(path, 0, image.data(), size) != size) return Error(TapeFileError::WriteFailed, path);
        const TapeReadResult r = ReadTapeFile(path);
        pmd = r.pmd;
        if (pmd && !r.blocks.empty() && !r.blocks.back().IsHeader())
            return Error(TapeFileError::PmdAfterHeadless, path);
    }
    const bool headerRecord = recorded.size() >= 67 && Word(recorded.data()) == 63 && IsHeaderPart(recorded.data() + 2);
    if (!pmd) {
        image.insert(image.end(), recorded.begin(), recorded.end());
    } else if (headerRecord) {
        image.insert(image.end(), recorded.begin() + 2, recorded.begin() + 65);
        image.insert(image.end(), recorded.begin() + 67, recorded.end());
    } else if (recorded.size() >= 2) {
        image.insert(image.end(), recorded.begin() + 2, recorded.end());
    }
    if (!ReplaceFileContents(path, image.data(), image.size())) return Error(TapeFileError::WriteFailed, path);
    return {};
}
