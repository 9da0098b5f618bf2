// Rolling back to the last save point and compacting a recording.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "machine/recording/Recording.h"
#include "machine/recording/RecordingFormat.h"

using namespace prc_format;

namespace {
// Steady-clock milliseconds, used only to give the temporary file of Compact a name that differs
// from one call to the next; it is not wall time.
int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// Accepts only a file in the recording's folder named after it, with a dash, one or more digits
// and ".psn": for a recording "run.prc", "run.prc-3.psn" passes, while "run.prc-.psn" fails the
// length test and "run.prc-3a.psn" fails the digit loop.
bool Recording::IsOwnSnapshotFile(const std::string& fullPath) const {
    // Only the numbered files this recording names: <recording name>-<n>.psn.
    if (FolderOf(fullPath) != Folder()) return false;
    const std::string name = BaseName(fullPath);
    const std::string stem = BaseName(path) + "-";
    if (name.size() <= stem.size() + 4 || name.compare(0, stem.size(), stem) != 0) return false;
    if (name.compare(name.size() - 4, 4, ".psn") != 0) return false;
    for (size_t i = stem.size(); i < name.size() - 4; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The outputs are cleared first, so every early return gives 0, 0 and an empty name. Flush(1)
// writes the pending bytes and closes the open action block before the block list is cut.
std::string Recording::RollbackToLastSnapshot(int32_t& dataOffset, uint8_t& removed, std::string& name) {
    dataOffset = 0;
    removed = 0;
    name.clear();
    if (!IsRecording()) return name;
    Flush(1);
    if (!IsRecording() || blocks.empty()) return name;
    // With one block, the starting snapshot, nothing is dropped and that snapshot is returned.
    if (blocks.size() > 1) {
        // For [S0, A, S1] the trailing S1 goes (removed 1) and then A, leaving S0. For [S0, A]
        // only A goes. For [S0, A, S1, A] the last A goes and S1 is kept.
        if (IsSnapshotType(blocks.back().Type)) {
            const PRC_BLOCK_ITEM& last = blocks.back();
            // Only a numbered copy belonging to this recording is deleted; a snapshot file it
            // merely refers to stays.
            if (last.Type == BlockExternalSnapshot && IsOwnSnapshotFile(last.SnapshotFileName))
                ::unlink(last.SnapshotFileName.c_str());
            blocks.pop_back();
            --snapshotCount;
            removed = 1;
        }
        while (blocks.size() > 1 && !IsSnapshotType(blocks.back().Type)) blocks.pop_back();
        const PRC_BLOCK_ITEM& keep = blocks.back();
        const int64_t end = static_cast<int64_t>(keep.FileOffset) + keep.Length;
        // The file is cut just past the kept snapshot, and filePosition follows so the next writes
        // append there.
        if (::ftruncate(fd, end) != 0) {
            Fail(ErrorWrite);
            return name;
        }
        filePosition = end;
    }
    const PRC_BLOCK_ITEM& snap = blocks.back();
    dataOffset = snap.DataOffset;
    name = snap.SnapshotFileName;
    return name;
}

int32_t Recording::Compact() {
    if (!IsRecording()) return state;
    Flush(1);
    // Publish comes first, so an unpublished recording is already at path when the compacted copy
    // is renamed over it.
    if (!IsRecording() || !Publish()) return StateFailed;
    // For path "rec.prc" at 123456 ms the copy is "rec.prc123456.tmp".
    const std::string temp = path + std::to_string(MonotonicMs()) + ".tmp";
    const int out = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        Fail(ErrorWrite);
        return StateFailed;
    }
    struct stat st;
    // The copy takes the recording's permission bits so the rename keeps them; a failure here is
    // ignored.
    if (::fstat(fd, &st) == 0) (void)::fchmod(out, st.st_mode & 07777);
    // Moves count bytes in pieces of at most BufferSize through packed as a scratch buffer. The
    // inner loop retries short pwrites, and a zero or negative result fails.
    auto copy = [&](int64_t from, int64_t to, int64_t count) {
        while (count > 0) {
            const size_t piece = static_cast<size_t>(std::min<int64_t>(count, BufferSize));
            if (!ReadAt(from, packed.data(), piece)) {
                Fail(ErrorRead);
                return false;
            }
            const uint8_t* p = packed.data();
            size_t left = piece;
            int64_t at = to;
            while (left > 0) {
                const ssize_t n = ::pwrite(out, p, left, at);
                if (n <= 0) {
                    Fail(ErrorWrite);
                    return false;
                }
                p += n;
                at += n;
                left -= static_cast<size_t>(n);
            }
            from += static_cast<int64_t>(piece);
            to += static_cast<int64_t>(piece);
            count -= static_cast<int64_t>(piece);
        }
        return true;
    };
    int64_t written = 0;
    // written is the next free offset in the copy; the file header goes first.
    bool ok = copy(0, 0, kHeaderBytes);
    written = kHeaderBytes;
    bool first = true;
    for (const PRC_BLOCK_ITEM& b : blocks) {
        if (!ok) break;
        // Keeps the first snapshot block and every action block and drops later save points: [S0,
        // A1, S1, A2] becomes S0, A1, A2 written back to back.
        const bool keep = (first && IsSnapshotType(b.Type)) || b.Type == BlockActions;
        if (IsSnapshotType(b.Type)) first = false;
        if (!keep) continue;
        ok = copy(b.FileOffset, written, b.Length);
        written += b.Length;
    }
    // The data reaches the disk before the rename makes the copy the recording.
    if (ok && ::fsync(out) != 0) {
        Fail(ErrorWrite);
        ok = false;
    }
    // A close error counts only when nothing failed before, so the first error code stands.
    if (::close(out) != 0 && ok) {
        Fail(ErrorWrite);
        ok = false;
    }
    // Up to the rename the recording holds all the work and is never touched;
    // the rename puts the whole compacted copy in its place at once. A failure
    // leaves the recording as it was; a copy cut short by a failed read or
    // write is removed, a whole one whose rename failed stays beside it.
    if (!ok) {
        ::unlink(temp.c_str());
        return StateFailed;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        Fail(ErrorWrite);
        return StateFailed;
    }
    // Syncing the folder makes the rename itself durable; an empty folder means the current
    // directory.
    const std::string folder = Folder().empty() ? std::string(".") : Folder();
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    state = StateClosed;
    CloseFile();
    return 0;
}
