// The file format side of a recording: opening and checking a file, the
// block list, writing chunks and snapshot blocks.
#include "machine/recording/Recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/Files.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/recording/RecordingFormat.h"

using namespace prc_format;

namespace {
// The folder as one spelling, for comparing two folders.
std::string CanonicalFolder(const std::string& folder) {
    // When absolute or weakly_canonical fails, the folder is kept as written. Two differing
    // spellings of one folder then compare unequal, and the snapshot gets copied. An empty folder
    // means the current directory.
    std::error_code ec;
    const std::filesystem::path f = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    std::filesystem::path c = std::filesystem::weakly_canonical(std::filesystem::absolute(f, ec), ec);
    if (ec) return folder;
    return c.string();
}

bool FileExists(const std::string& p) {
    struct stat st;
    // lstat does not follow links, so a symbolic link counts as present whatever it points to; a
    // directory or device of that name does not.
    return ::lstat(p.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}
}  // namespace

bool Recording::IsBareFileName(const std::string& name) {
    // Accepts only one path component: not empty, at most MaxNameBytes, without either slash or a
    // NUL, and with no ".." anywhere, so "a..b" fails too, and not ".".
    if (name.empty() || name.size() > static_cast<size_t>(MaxNameBytes)) return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos) return false;
    if (name.find("..") != std::string::npos || name == ".") return false;
    return true;
}

Recording::Recording(const std::string& filePath, int32_t mode, ChipCpu8080* cpuRef) : path(filePath), cpu(cpuRef) {
    // A mode out of range fails before any file is opened.
    if (mode < ModeCreate || mode > ModePlayback) {
        Fail(ErrorRead);
        return;
    }
    if (mode == ModeCreate) {
        // O_EXCL never truncates an existing file; on EEXIST the recording goes to a replacement
        // file, which Publish later puts in the path's place.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            // Something of that name is there: the new recording is written beside it until
            // it holds its start, so that a failure keeps the old file whole.
            unpublished = std::make_unique<FileReplacement>();
            if (unpublished->Begin(path, true))
                fd = unpublished->Fd();
            else
                unpublished.reset();
        }
    } else {
        fd = OpenRegularFile(path, mode == ModePlayback ? O_RDONLY : O_RDWR);
    }
    if (fd < 0) {
        Fail(ErrorRead);
        return;
    }
    if (mode == ModeCreate) {
        // The signature and version 1; any further header bytes are zero.
        const uint8_t head[kHeaderBytes] = {'P', 'R', 'C', 1};
        if (!WriteAt(0, head, sizeof head)) {
            Fail(ErrorWrite);
            return;
        }
        filePosition = kHeaderBytes;
    } else {
        uint8_t head[kHeaderBytes];
        if (!ReadAt(0, head, sizeof head)) {
            Fail(ErrorRead);
            return;
        }
        // A wrong signature and a wrong version give different error codes.
        if (std::memcmp(head, "PRC", 3) != 0) {
            Fail(ErrorNotPrc);
            return;
        }
        if (head[3] != 1) {
            Fail(ErrorVersion);
            return;
        }
    }
    state = mode;
    if (mode == ModePlayback) position = -1;
    // Flush compresses pending into packed behind a chunk header; AddSnapshot reuses packed to
    // copy file pieces.
    pending.assign(BufferSize, 0);
    packed.assign(BufferSize, 0);
    if (mode == ModeCreate) return;

    // A new file has no blocks and has returned already.
    ReadBlockList();
    if (state == StateFailed) return;
    if (mode == ModeAppend) {
        // Appending needs the file to end on a snapshot block; new blocks are written right after
        // it.
        if (blocks.empty() || !IsSnapshotType(blocks.back().Type)) {
            Fail(ErrorNoSnapshotAtEnd);
            return;
        }
        const PRC_BLOCK_ITEM& last = blocks.back();
        filePosition = static_cast<int64_t>(last.FileOffset) + last.Length;
    } else {
        if (blocks.empty() || !IsSnapshotType(blocks.front().Type)) {
            Fail(ErrorRead);
            return;
        }
        // Playback must begin with a snapshot; index 1 is the block after it.
        playIndex = 1;
    }
}

Recording::~Recording() {
    // Close flushes and publishes a recording first, then playback stops, then the descriptor
    // closes or the unpublished temporary file goes.
    Close();
    StopPlayback();
    CloseFile();
}

void Recording::CloseFile() {
    if (unpublished)
        unpublished.reset();  // closes and removes the temporary file
    else if (fd >= 0)
        ::close(fd);
    // Cleared so a second CloseFile does nothing.
    fd = -1;
}

bool Recording::Publish() {
    // A recording written straight to its path has nothing to publish. Otherwise the temporary
    // file takes the path and its descriptor becomes fd; on failure fd stays negative and the
    // recording fails.
    if (!unpublished) return true;
    fd = unpublished->CommitOpen();
    unpublished.reset();
    if (fd >= 0) return true;
    Fail(ErrorWrite);
    return false;
}

void Recording::Fail(int32_t code) {
    errorCode = code;
    state = StateFailed;
}

bool Recording::WriteAt(int64_t offset, const void* data, size_t size) {
    // A write that would end beyond kMaxFileSize is refused before any byte is written.
    if (fd < 0 || offset < 0 || offset + static_cast<int64_t>(size) > kMaxFileSize) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, offset);
        // Short writes continue from where they stopped; an error or zero return gives up,
        // possibly after writing part of the data.
        if (n <= 0) return false;
        p += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool Recording::ReadAt(int64_t offset, void* data, size_t size) const {
    if (fd < 0 || offset < 0) return false;
    uint8_t* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, offset);
        // A zero return at the end of the file counts as failure, so a read past the end fails
        // instead of coming back short.
        if (n <= 0) return false;
        p += n;
        offset += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool Recording::WriteBlockHeader(int64_t offset, uint8_t type, uint32_t length, const uint32_t* chunkCount) {
    uint8_t h[kActionHeader];
    h[0] = type;
    Put32(h + 1, length);
    if (chunkCount) Put32(h + 5, *chunkCount);
    // The header is kBlockHeader bytes; with a chunk count its four bytes follow and kActionHeader
    // bytes are written. h is sized for the longer form.
    return WriteAt(offset, h, chunkCount ? kActionHeader : kBlockHeader);
}

std::string Recording::Folder() const { return FolderOf(path); }

// Walks the blocks from just past the file header, each length leading to the next. The blocks
// must cover the file exactly to its end, apart from the cut-short cases below.
void Recording::ReadBlockList() {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        Fail(ErrorRead);
        return;
    }
    const int64_t fileSize = st.st_size;
    if (fileSize > kMaxFileSize) {
        Fail(ErrorRead);
        return;
    }
    const std::string folder = Folder();
    int64_t offset = kHeaderBytes;
    while (offset < fileSize) {
        uint8_t h[kActionHeader];
        if (fileSize - offset < kBlockHeader || !ReadAt(offset, h, kBlockHeader)) {
            Fail(ErrorRead);
            return;
        }
        PRC_BLOCK_ITEM item;
        item.Type = h[0];
        // Kept in 64 bits so comparisons with fileSize cannot overflow.
        int64_t length = Get32(h + 1);
        item.FileOffset = static_cast<uint32_t>(offset);
        const int64_t minimum = item.Type == BlockActions ? kActionHeader : kBlockHeader;
        // Since every length is at least a header, offset always advances and the loop ends.
        if (length < minimum) {
            Fail(ErrorRead);
            return;
        }
        // A block that runs past the end of the file is the last one, cut
        // short (the program died while writing it): its length becomes what
        // the file holds of it. Played back, what there is of it plays; a
        // recording cut short is not continued, and a name cut short is none.
        if (length > fileSize - offset) {
            if (state != StatePlayingBack || item.Type == BlockExternalSnapshot) {
                Fail(ErrorRead);
                return;
            }
            length = fileSize - offset;
        }
        if (item.Type == BlockSnapshot) {
            item.SnapshotFileName = path;
            item.DataOffset = static_cast<int32_t>(offset + kBlockHeader);
            ++snapshotCount;
        } else if (item.Type == BlockExternalSnapshot) {
            const int64_t nameBytes = length - kBlockHeader;
            // The stored name includes its NUL: at least one character plus NUL, at most
            // MaxNameBytes plus NUL; e.g. "a.psn" takes 6 bytes.
            if (nameBytes < 2 || nameBytes > MaxNameBytes + 1) {
                Fail(ErrorRead);
                return;
            }
            std::string raw(static_cast<size_t>(nameBytes), '\0');
            if (!ReadAt(offset + kBlockHeader, raw.data(), raw.size()) || raw.back() != '\0') {
                Fail(ErrorRead);
                return;
            }
            raw.pop_back();
            // The name resolves only inside the recording's folder, and that file must exist now,
            // so a missing external snapshot stops the whole file from opening.
            if (!IsBareFileName(raw) || !FileExists(folder + raw)) {
                Fail(ErrorRead);
                return;
            }
            item.SnapshotFileName = folder + raw;
            ++snapshotCount;
        } else if (item.Type == BlockActions) {
            // Reached only in playback, after the length was trimmed to the file's end, so no
            // block follows.
            if (length < kActionHeader) {
                // Cut within its header: the playback fails when it gets there.
                item.Length = static_cast<int32_t>(length);
                blocks.push_back(std::move(item));
                return;
            }
            // Only the chunk count is still to be read, into h behind the kBlockHeader bytes read
            // above.
            if (!ReadAt(offset + kBlockHeader, h + kBlockHeader, 4)) {
                Fail(ErrorRead);
                return;
            }
            item.ChunkCount = Get32(h + kBlockHeader);
            if (item.ChunkCount == 0) {
                // A block whose header was never finished (the program died
                // before its first chunk, or a program that did not keep it up
                // to date): take the whole chunks that follow it up to the end
                // of the file, none or more.
                if (length != kActionHeader) {
                    Fail(ErrorRead);
                    return;
                }
                int64_t at = offset + kActionHeader;
                uint32_t count = 0;
                uint8_t c[kChunkHeader];
                // A chunk header holds the instruction count, the raw length at +2 and the packed
                // length at +4, as Flush writes them. A chunk counts while its raw length lies in
                // 1..MaxChunkBytes and its packed bytes fit in the file; e.g. a packed length of
                // 120 with 100 bytes left stops the walk.
                while (fileSize - at >= kChunkHeader && ReadAt(at, c, kChunkHeader)) {
                    const int32_t raw = Get16(c + 2);
                    const int32_t p = Get16(c + 4);
                    if (raw < 1 || raw > MaxChunkBytes || p < 1 || p > fileSize - at - kChunkHeader) break;
                    at += kChunkHeader + p;
                    ++count;
                }
                if (at != fileSize) {
                    // A chunk cut short after them: played back, it fails
                    // when it is reached; nothing else reads the rest.
                    if (state != StatePlayingBack) {
                        Fail(ErrorRead);
                        return;
                    }
                    // The cut-short chunk is counted so that playback reaches it and fails there.
                    ++count;
                    at = fileSize;
                }
                item.ChunkCount = count;
                // This block runs to the end of the file, so it is the last.
                item.Length = static_cast<int32_t>(at - offset);
                blocks.push_back(std::move(item));
                return;
            }
        }
        item.Length = static_cast<int32_t>(length);
        blocks.push_back(std::move(item));
        offset += length;
    }
}

// Writes the position pending bytes as one compressed chunk, opening an actions block first when
// none is open; with nothing pending only the optional CloseBlock runs. Publishing comes before
// the first write.
void Recording::Flush(uint8_t closeBlock) {
    if (!IsRecording()) return;
    if (position > 0) {
        if (!Publish()) return;
        // Zero means no open block, since offset 0 holds the file header. The block starts with a
        // chunk count of zero, so if the program dies before the rewrite below, ReadBlockList
        // counts the chunks itself.
        if (openBlockOffset == 0) {
            const uint32_t zero = 0;
            if (!WriteBlockHeader(filePosition, BlockActions, kActionHeader, &zero)) {
                Fail(ErrorWrite);
                return;
            }
            openBlockOffset = filePosition;
            chunkCounter = 0;
            PRC_BLOCK_ITEM item;
            item.Type = BlockActions;
            item.Length = kActionHeader;
            item.FileOffset = static_cast<uint32_t>(filePosition);
            blocks.push_back(std::move(item));
            filePosition += kActionHeader;
        }
        // Room for the chunk header stays free in front; a packed length must fit the header's 16
        // bits.
        uLongf packedLength = BufferSize - kChunkHeader;
        if (compress(packed.data() + kChunkHeader, &packedLength, pending.data(), static_cast<uLong>(position)) !=
                Z_OK ||
            packedLength > 0xFFFF) {
            Fail(ErrorWrite);
            return;
        }
        uint32_t instructions = 0;
        if (cpu) {
            // Only the low 16 bits of the instruction count are kept, and the counter restarts
            // with each chunk.
            instructions = cpu->InstructionCounter & 0xFFFF;
            cpu->InstructionCounter = 0;
        }
        Put16(packed.data(), instructions);
        Put16(packed.data() + 2, static_cast<uint32_t>(position));
        Put16(packed.data() + 4, static_cast<uint32_t>(packedLength));
        const size_t chunkBytes = kChunkHeader + packedLength;
        if (!WriteAt(filePosition, packed.data(), chunkBytes)) {
            Fail(ErrorWrite);
            return;
        }
        filePosition += static_cast<int64_t>(chunkBytes);
        position = 0;
        ++chunkCounter;
        // Keep the header covering every chunk written, so the file stays readable.
        const uint32_t count = static_cast<uint32_t>(chunkCounter);
        const uint32_t blockLength = static_cast<uint32_t>(filePosition - openBlockOffset);
        if (!WriteBlockHeader(openBlockOffset, BlockActions, blockLength, &count)) {
            Fail(ErrorWrite);
            return;
        }
        // The open actions block is the last list entry, kept equal to its header in the file.
        blocks.back().Length = static_cast<int32_t>(blockLength);
        blocks.back().ChunkCount = count;
    }
    if (closeBlock) CloseBlock();
}

void Recording::CloseBlock() {
    // Writes the final length and count, then clears openBlockOffset so that the next Flush opens
    // a new actions block.
    if (!IsRecording() || openBlockOffset == 0) return;
    const uint32_t count = static_cast<uint32_t>(chunkCounter);
    const uint32_t blockLength = static_cast<uint32_t>(filePosition - openBlockOffset);
    if (!WriteBlockHeader(openBlockOffset, BlockActions, blockLength, &count)) {
        Fail(ErrorWrite);
        return;
    }
    blocks.back().Length = static_cast<int32_t>(blockLength);
    blocks.back().ChunkCount = count;
    openBlockOffset = 0;
    chunkCounter = 0;
}

void Recording::Close() {
    // Publishes even when nothing was flushed, so an empty recording still takes the path. On
    // failure the state stays failed and the file stays open until CloseFile.
    if (!IsRecording()) return;
    Flush(1);
    if (state == StateFailed || !Publish()) return;
    state = StateClosed;
    CloseFile();
}

void Recording::Discard() {
    state = StateClosed;
    // An unpublished recording never reached the path, so only its temporary file goes; a
    // published one removes the file at path. Snapshot copies are removed either way.
    const bool published = !unpublished;
    CloseFile();
    if (published) ::unlink(path.c_str());
    for (const std::string& copy : ownCopies) ::unlink(copy.c_str());
    ownCopies.clear();
}

std::string Recording::NextSnapshotFileName() const {
    // E.g. path "rec.prc" after two snapshot blocks gives "rec.prc-2.psn"; the count includes
    // blocks read from the file, so names do not repeat.
    return path + "-" + std::to_string(snapshotCount) + ".psn";
}

void Recording::AddSnapshot(const std::string& file, uint8_t embedded, uint8_t deleteAfterEmbedding) {
    if (!IsRecording()) return;
    Flush(1);
    if (!IsRecording()) return;
    // After Flush has closed the actions block, a snapshot straight after another snapshot is
    // skipped without error.
    if (!blocks.empty() && IsSnapshotType(blocks.back().Type)) return;
    const int64_t start = filePosition;
    PRC_BLOCK_ITEM item;
    item.FileOffset = static_cast<uint32_t>(start);
    if (embedded) {
        const int32_t size = GetFileSizeByName(file);
        if (size < 0) {
            Fail(ErrorRead);
            return;
        }
        // The header goes first with the full length; the data follows in pieces of at most
        // BufferSize through packed, which Flush no longer needs.
        if (start + kBlockHeader + size > kMaxFileSize ||
            !WriteBlockHeader(start, BlockSnapshot, static_cast<uint32_t>(size + kBlockHeader), nullptr)) {
            Fail(ErrorWrite);
            return;
        }
        int32_t done = 0;
        while (done < size) {
            const int32_t piece = std::min(size - done, BufferSize);
            if (ReadFilePart(file, done, packed.data(), piece) != piece) {
                Fail(ErrorRead);
                break;
            }
            if (!WriteAt(start + kBlockHeader + done, packed.data(), static_cast<size_t>(piece))) {
                Fail(ErrorWrite);
                break;
            }
            done += piece;
        }
        if (state == StateFailed) {
            // A block cut short is not left at the end of the file.
            (void)::ftruncate(fd, start);
            return;
        }
        // The source is removed only after all its bytes were written.
        if (deleteAfterEmbedding) ::unlink(file.c_str());
        item.Type = BlockSnapshot;
        item.Length = size + kBlockHeader;
        item.SnapshotFileName = path;
        item.DataOffset = static_cast<int32_t>(start + kBlockHeader);
    } else {
        std::string source = file;
        // A file from another folder is copied into the recording's folder under the next snapshot
        // name and listed in ownCopies, so Discard removes it.
        if (CanonicalFolder(FolderOf(file)) != CanonicalFolder(Folder())) {
            // The block names a file in the recording's folder: bring it there.
            const int32_t size = GetFileSizeByName(file);
            std::vector<uint8_t> data(size > 0 ? static_cast<size_t>(size) : 0);
            if (size < 0 || ReadFilePart(file, 0, data.data(), size) != size) {
                Fail(ErrorRead);
                return;
            }
            source = NextSnapshotFileName();
            if (!ReplaceFileContents(source, data.data(), data.size())) {
                Fail(ErrorWrite);
                return;
            }
            ownCopies.push_back(source);
        }
        const std::string name = BaseName(source);
        // Refuses a name that ReadBlockList would refuse when reading it back, such as one too
        // long.
        if (!IsBareFileName(name)) {
            Fail(ErrorWrite);
            return;
        }
        // Header, name and NUL, with the header counted; e.g. "r-1.psn" gives kBlockHeader + 8.
        const uint32_t length = static_cast<uint32_t>(kBlockHeader + name.size() + 1);
        std::vector<uint8_t> block(length, 0);
        block[0] = BlockExternalSnapshot;
        Put32(block.data() + 1, length);
        std::memcpy(block.data() + kBlockHeader, name.data(), name.size());
        if (!WriteAt(start, block.data(), block.size())) {
            (void)::ftruncate(fd, start);
            Fail(ErrorWrite);
            return;
        }
        item.Type = BlockExternalSnapshot;
        item.Length = static_cast<int32_t>(length);
        item.SnapshotFileName = Folder() + name;
        item.DataOffset = 0;
    }
    // The next block starts right after this one, and the count moves on for the next copy's name.
    filePosition = start + item.Length;
    blocks.push_back(std::move(item));
    ++snapshotCount;
}

