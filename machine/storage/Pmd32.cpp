/*
 * Emulates the unit's side of a byte protocol carried by the interface's 8255: OnByteFromComputer
 * feeds each byte to Receive, whose state machine collects a command letter, its parameters, data
 * and checksum, while Tick, driven by CPU cycles, sends sync bytes, acknowledgements, results and
 * data back through SendByte. Execute runs an accepted command against the drives array, whose
 * open descriptors hold disk images, or against the host card folder reached through CardFolder.
 * The fields letter, buffer, transfer, count and checksum carry one command from receipt to
 * answer, so the two directions take turns. Nothing listens until AfterGpioReset installs the 8255
 * hooks.
 */
#include "machine/storage/Pmd32.h"

#include "common/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/pio/ChipPIO8255.h"
#include "machine/pio/IifGPIO.h"

namespace {

constexpr uint8_t kSync = 0xAA;
constexpr uint8_t kAccepted = 0x33;  // "3"
constexpr uint8_t kFormatFill = 0xE5;
constexpr int kSectorSize = 128;
constexpr size_t kMaxName = 255;     // one-byte length on the wire
constexpr size_t kPathLimit = 64;    // card paths must stay below this

// Letters of the extended card commands; without extraCommands Receive drops them and waits for a
// new sync.
bool IsExtended(uint8_t c) {
    return c == 'G' || c == 'H' || c == 'K' || c == 'L' || c == 'M' || c == 'N' || c == 'P';
}

// Commands that change the disk; the activity value adds 4 for them.
bool IsWriting(uint8_t c) { return c == 'F' || c == 'S' || c == 'T' || c == 'W'; }

// Card and image paths keep "/" only, so prefix comparisons and joins see one separator: a\b
// becomes a/b.
std::string Slashes(const std::string& path) {
    std::string s = path;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Loops until every byte is written, because pwrite may write fewer bytes than asked; an
// interrupted call is retried, and an error or a zero-byte write fails the whole request.
bool WriteAll(int fd, const uint8_t* data, size_t size, int64_t offset) {
    while (size > 0) {
        ssize_t w = pwrite(fd, data, size, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        size -= static_cast<size_t>(w);
        offset += w;
    }
    return true;
}

// Same loop for reading; a zero-byte read means the image ends before the sector does, so a sector
// past the file's end reads as a failure rather than as partial data.
bool ReadAll(int fd, uint8_t* data, size_t size, int64_t offset) {
    while (size > 0) {
        ssize_t r = pread(fd, data, size, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        data += r;
        size -= static_cast<size_t>(r);
        offset += r;
    }
    return true;
}

}  // namespace

// Registers BeforeGpioReset and AfterGpioReset as reset hooks on slot 0 of the interface, with
// this as their context; the unit stays deaf until the first reset runs the second.
Pmd32::Pmd32(IifGPIO& g) : gpio(g) {
    gpio.SetHook(0, 0, IifGPIO::ResetHook(
        [](void* o, int32_t c) { static_cast<Pmd32*>(o)->BeforeGpioReset(c); }, this));
    gpio.SetHook(0, 1, IifGPIO::ResetHook(
        [](void* o, int32_t c) { static_cast<Pmd32*>(o)->AfterGpioReset(c); }, this));
}

// Takes every hook down before closing files, so no 8255 or interface callback reaches a destroyed
// object.
Pmd32::~Pmd32() {
    gpio.SetHook(0, 0, IifGPIO::ResetHook());
    gpio.SetHook(0, 1, IifGPIO::ResetHook());
    Pio().SetOnControlWrite(ChipPIO8255::ControlHook());
    Pio().SetOutputHook(ChipPIO8255::kPortCUpper, ChipPIO8255::PortCHook());
    for (int i = 0; i < 4; ++i) Unmount(i);
    search.clear();
    searchOpen = false;
}

ChipPIO8255& Pmd32::Pio() { return gpio.pio; }

void Pmd32::SetRoot(uint8_t extra, const std::string& folder) {
    extraCommands = extra ? 1 : 0;
    // No folder: no card. The extended commands then answer as for a missing
    // card and never reach the host's folders.
    sdRoot = Slashes(folder);
    // The trailing slash lets sdRoot + relative form a host path directly: a folder given as
    // disk\pmd becomes disk/pmd/.
    if (!sdRoot.empty() && sdRoot.back() != '/') sdRoot += '/';
}

int Pmd32::ReadImagesCfg(const std::string& imagePath, ImageGeometry& geometry) const {
    if (!HasCard()) return kPmdCfgMissing;
    return ReadImagesCfgFile(CardFolder(sdRoot), imagePath, geometry);
}

// Unmounting first means any failure below leaves the drive empty. Without the extended commands
// every image gets a fixed 80 tracks, 36 sectors and 2 heads; otherwise images.cfg in the card's
// root decides by the image's extension.
int Pmd32::MountImage(int index, const std::string& path, uint8_t writeProtect) {
    if (index < 0 || index > 3) return kPmdBadDrive;
    Unmount(index);
    ImageGeometry g;
    if (extraCommands) {
        int r = ReadImagesCfg(path, g);
        if (r != kPmdOk) {
            mountResult[index] = r;
            return r;
        }
    } else {
        g.tracks = 80;
        g.sectors = 36;
        g.heads = 2;
    }
    return Attach(index, OpenRegularFile(path, O_RDWR), path, g, writeProtect);
}

int Pmd32::Attach(int index, int fd, const std::string& path, const ImageGeometry& g, uint8_t writeProtect) {
    DRIVES& d = drives[index];
    d.writeProtect = writeProtect ? 1 : 0;
    // A negative fd records kPmdNotFound and leaves the name and geometry as Unmount cleared them.
    if (fd < 0) {
        mountResult[index] = kPmdNotFound;
        return kPmdNotFound;
    }
    d.name = Slashes(path);
    d.handle = fd;
    d.tracks = g.tracks;
    d.sectors = g.sectors;
    d.heads = g.heads;
    mountResult[index] = kPmdOk;
    return kPmdOk;
}

// Out-of-range drives are ignored; the write-protect flag survives unmounting.
void Pmd32::Unmount(int index) {
    if (index < 0 || index > 3) return;
    DRIVES& d = drives[index];
    if (d.handle >= 0) close(d.handle);
    d.handle = -1;
    d.name.clear();
    d.tracks = d.sectors = d.heads = 0;
}

void Pmd32::SetWriteProtect(int index, uint8_t flag) {
    if (index < 0 || index > 3) return;
    drives[index].writeProtect = flag ? 1 : 0;
}

int Pmd32::GetMountResult(int index) const {
    return (index < 0 || index > 3) ? kPmdBadDrive : mountResult[index];
}

bool Pmd32::MountFailureKeepsPath(int result) {
    return result == kPmdOk || result == kPmdCfgMissing || result == kPmdCfgMalformed ||
           result == kPmdCfgNoLine;
}

// --- interface and 8255 hooks ---

void Pmd32::BeforeGpioReset(int32_t) {
    // Removes the port C hook, so no byte reaches Receive while the interface resets.
    Pio().SetOutputHook(ChipPIO8255::kPortCUpper, ChipPIO8255::PortCHook());
}

// Re-arms both 8255 hooks and returns the protocol to idle, with state 0 and the long idle
// countdown, so a reset also abandons any half-done command.
void Pmd32::AfterGpioReset(int32_t) {
    Pio().SetOnControlWrite(MakeClosure<&Pmd32::OnControlWord>(this));
    Pio().SetOutputHook(ChipPIO8255::kPortCUpper, MakeClosure<&Pmd32::OnByteFromComputer>(this));
    cycleAccumulator = 0;
    state = 0;
    countdown = kIdleCountdown;
    busy = 0;
    activity = 0;
}

void Pmd32::OnControlWord(uint8_t control) {
    // Bits 6 and 5 equal to binary 10 select mode 2 for port A; only then does the unit raise port
    // C pins 4 and 6, the two lines it pulses low, and enter state 1 to offer sync after 100
    // steps. Any other control word parks it in state 0.
    if ((control & 0x60) == 0x40) {
        Pio().SetInputPin(2, 4, 1);
        Pio().SetInputPin(2, 6, 1);
        state = 1;
        countdown = 100;
    } else {
        state = 0;
        countdown = kIdleCountdown;
    }
}

// Called for writes to port C's upper half; a byte is taken only while the computer holds port C
// pin 7 low, and pin 6 is pulsed low around reading port A. busy keeps Tick from sending
// meanwhile, and restoring the earlier value rather than clearing it keeps a flag set by an outer
// call.
void Pmd32::OnByteFromComputer(uint8_t, uint8_t) {
    uint8_t wasBusy = busy;
    busy = 1;
    ChipPIO8255& pio = Pio();
    if (pio.GetOutputPin(2, 7) == 0) {
        pio.SetInputPin(2, 6, 0);
        uint8_t value = pio.GetPortOutput(0);
        pio.SetInputPin(2, 6, 1);
        Receive(value);
    }
    busy = wasBusy;
}

// --- computer to unit ---

void Pmd32::Receive(uint8_t value) {
    // Parameters and data after the letter count into the checksum.
    if ((state >= 4 && state <= 7) || (state >= 13 && state <= 17) || state >= 19) checksum ^= value;
    // Each state consumes one byte and names the next: 1 waits for sync; 2 takes the letter
    // (another sync keeps it in 2) and picks the parameter path; 3 compares the checksum and goes
    // to 10 (accept) or 12 (error), both answered by Tick.
    switch (state) {
    case 1:
        if (value == kSync) state = 2;
        break;
    case 2:
        letter = value;
        checksum = value;
        if (value == kSync) break;
        if (IsExtended(value) && !extraCommands) {
            state = 1;
            break;
        }
        switch (value) {
        // Parameter paths: 3 none; 13 a two-byte address, plus a length for C and U; 4 a
        // drive/sector byte and a track; 6 a drive byte; 19 a listing index; 20 a length-prefixed
        // name.
        case '*': case '@': case 'B': case 'K': state = 3; break;
        case 'C': case 'J': case 'U': state = 13; break;
        case 'F': case 'Q': case 'R': case 'S': case 'T': case 'W': state = 4; break;
        case 'G': case 'H': case 'I': case 'P': state = 6; break;
        case 'L': state = 19; break;
        case 'M': case 'N': state = 20; break;
        default: state = 1; break;
        }
        break;
    case 3:
        // checksum is the letter XORed with every parameter and data byte: 'R' with parameter
        // bytes p and t must be followed by 'R' ^ p ^ t.
        state = (value == checksum) ? 10 : 12;
        break;
    case 4: {
        // The top two bits choose the drive with the bits swapped, 01 giving drive 2 and 10 drive
        // 1; the low six bits are the sector, 0 to 63.
        static const uint8_t kDriveMap[4] = {0, 2, 1, 3};
        drive = kDriveMap[value >> 6];
        sector = value & 0x3F;
        // A write to drive 2 shows activity 2 + 1 + 4 = 7.
        activity = drive + 1 + (IsWriting(letter) ? 4 : 0);
        state = 5;
        break;
    }
    case 5:
        track = value;
        // T and W take one 128-byte sector; S takes 4 × 128 + 1 = 513 bytes into buffer, of which
        // Execute writes the first 512.
        if (letter == 'T' || letter == 'W') {
            transfer = buffer;
            count = kSectorSize;
            state = 7;
        } else if (letter == 'S') {
            transfer = buffer;
            count = 4 * kSectorSize + 1;
            state = 7;
        } else {
            state = 3;
        }
        break;
    case 6:
        drive = value;
        // H follows the drive with a protect byte (state 22) and a name (state 20); the others
        // have nothing more.
        state = (letter == 'H') ? 22 : 3;
        break;
    case 7:
        *transfer++ = value;
        if (--count <= 0) state = 3;
        break;
    case 13:
        // The first byte is the high half.
        address = value << 8;
        state = 14;
        break;
    case 14:
        address |= value;
        // J takes only an address; C and U take a length as well.
        state = (letter == 'J') ? 3 : 15;
        break;
    case 15:
        length = value << 8;
        state = 16;
        break;
    case 16:
        length |= value;
        if (letter == 'C') {
            state = 3;
        } else {
            // U stores length bytes into ram from address; a zero length goes straight to the
            // checksum.
            count = length;
            state = (count > 0) ? 17 : 3;
        }
        break;
    case 17:
        // Bytes outside the 1024-byte ram are counted but dropped, and address keeps increasing.
        if (address >= 0 && address < static_cast<int32_t>(sizeof ram)) ram[address] = value;
        ++address;
        if (--count <= 0) state = 3;
        break;
    case 19:
        listNext = value;
        state = 3;
        break;
    case 20:
        // 0 and 0xFF are taken as markers with no bytes following and buffer[1] zeroed; otherwise
        // that many bytes follow into buffer + 1 and a terminating zero is added after them.
        buffer[0] = value;
        if (value == 0 || value == 0xFF) {
            buffer[1] = 0;
            state = 3;
        } else {
            transfer = buffer + 1;
            count = value;
            state = 21;
        }
        break;
    case 21:
        *transfer++ = value;
        if (--count <= 0) {
            *transfer = 0;
            state = 3;
        }
        break;
    case 22:
        // Kept apart from the drive; CmdMount uses it as the drive's protect flag.
        mountProtect = value;
        state = 20;
        break;
    default:
        break;  // idle or sending: the byte is dropped
    }
}

// --- unit to computer ---

bool Pmd32::SendByte(uint8_t value) {
    // Puts value on port A's input latch and pulses port C pin 4 low then high so the computer
    // notices it; the result is always true.
    ChipPIO8255& pio = Pio();
    pio.SetPortInput(0, value);
    pio.SetInputPin(2, 4, 0);
    pio.SetInputPin(2, 4, 1);
    return true;
}

// Starts sending from buffer in state 8; checksum restarts at zero because the result byte sent
// before the data does not count.
void Pmd32::BeginData(int32_t bytes) {
    transfer = buffer;
    count = bytes;
    checksum = 0;
    state = 8;
}

// One unit step every kTickCycles CPU cycles, with the surplus carried over: cycles adding up to
// 110 leave 8 toward the next step. Nothing is sent while a byte is being received or while
// countdown, counted in steps, has not run out; each byte sent then waits 2 steps unless a state
// sets a longer wait.
void Pmd32::Tick(int32_t, int32_t cycles) {
    cycleAccumulator += cycles;
    if (cycleAccumulator < kTickCycles) return;
    cycleAccumulator -= kTickCycles;
    if (busy) return;
    if (--countdown > 0) return;
    countdown = 2;

    // Sending happens only while the computer holds port C pin 5 low.
    if (Pio().GetOutputPin(2, 5) == 0) {
        switch (state) {
        // Offers sync while waiting for the computer's.
        case 1:
            SendByte(kSync);
            break;
        case 8: {
            uint8_t b = *transfer++;
            checksum ^= b;
            // After the last data byte, state 9 sends the XOR of all data bytes and the unit
            // returns to state 2 for the next letter.
            if (--count <= 0) state = 9;
            SendByte(b);
            break;
        }
        case 9:
            state = 2;
            SendByte(checksum);
            break;
        // Acknowledges an accepted command with "3"; the countdown set here delays the following
        // step, longest (8000 steps) before formatting and 20 for most drive and card letters.
        case 10:
            if (letter == 'F') {
                countdown = 8000;
            } else if (letter >= 'B' && letter <= 'W' && letter != 'D' && letter != 'E' &&
                       letter != 'I' && letter != 'O' && letter != 'V') {
                countdown = 20;
            }
            // For C the acknowledgement counts into the checksum, and length bytes of ram from
            // address (0xFF outside it) follow without a result byte.
            if (letter == 'C') {
                count = length;
                checksum = kAccepted;
                state = (count > 0) ? 18 : 9;
            } else {
                state = 11;
            }
            SendByte(kAccepted);
            break;
        case 11:
            // Execute sends the result byte itself and leaves state 2 or, when a command prepared
            // data, state 8.
            Execute();
            break;
        case 12:
            state = 2;
            SendByte(kPmdChecksumError);
            break;
        case 18: {
            uint8_t b = (address >= 0 && address < static_cast<int32_t>(sizeof ram)) ? ram[address]
                                                                                     : 0xFF;
            ++address;
            checksum ^= b;
            if (--count <= 0) state = 9;
            SendByte(b);
            break;
        }
        default:
            break;
        }
    }
    // Once the unit is idle again, the next step waits 100 steps and the activity indicator goes
    // out.
    if (state == 1 || state == 2) {
        countdown = 100;
        activity = 0;
    }
}

// --- commands ---

void Pmd32::Execute() {
    // Runs the accepted command and sends its first answer byte. State 2 is set first, so a
    // command that prepares no data then waits for the next letter; BeginData inside a command
    // switches to 8. A result of -1 marks commands that have no result byte.
    int result = kPmdOk;
    state = 2;
    switch (letter) {
    case 'B':
        // Boot reads sector 0 of track 0 on drive 0.
        drive = 0;
        track = 0;
        sector = 0;
        activity = 1;
        result = ReadSector();
        break;
    case 'Q':
    case 'R':
        result = ReadSector();
        break;
    case 'F':
        result = FormatTrack();
        break;
    case 'S':
        // S writes the aligned group of four sectors holding sector: sector 7 gives sector & 0x3C
        // = 4 and writes sectors 4 to 7.
        result = drives[drive & 3].writeProtect ? kPmdWriteProtected
                                                : WriteSectors(sector & 0x3C, 4, buffer);
        break;
    case 'T':
    case 'W':
        result = drives[drive & 3].writeProtect ? kPmdWriteProtected
                                                : WriteSectors(sector, 1, buffer);
        break;
    case 'G':
        result = CmdGetDrive();
        break;
    case 'H':
        result = CmdMount();
        break;
    case 'K':
        CmdCurrentDir();
        result = -1;
        break;
    case 'L':
        CmdList();
        result = -1;
        break;
    case 'M':
        result = CmdChangeDir();
        break;
    case 'N':
        result = CmdNewImage();
        break;
    case 'P':
        result = CmdGeometry();
        break;
    default:  // "*", "@", "I", "J", "U"
        break;
    }
    if (result >= 0) {
        SendByte(static_cast<uint8_t>(result));
    } else {
        // No result byte: the data start at once.
        uint8_t b = *transfer++;
        checksum ^= b;
        if (--count <= 0) state = 9;
        SendByte(b);
    }
}

// Byte offset of a sector on the current track; heads take no part in it. Track 2 with 36 sectors
// a track and sector 5 gives (2 × 36 + 5) × 128 = 9856. Tracks 0 skips the track check, the sector
// must be below the drive's count, and an empty drive gives -1.
int Pmd32::SectorOffset(const DRIVES& d, int sectorIndex, int64_t& offset) const {
    if (d.handle < 0) return -1;
    if (d.tracks != 0 && track >= d.tracks) return -1;
    if (sectorIndex < 0 || sectorIndex >= d.sectors) return -1;
    offset = (static_cast<int64_t>(track) * d.sectors + sectorIndex) * kSectorSize;
    return 0;
}

uint8_t Pmd32::ReadSector() {
    const DRIVES& d = drives[drive & 3];
    int64_t offset;
    if (SectorOffset(d, sector, offset) != 0) return kPmdReadFailed;
    if (!ReadAll(d.handle, buffer, kSectorSize, offset)) return kPmdReadFailed;
    // On success the sector follows the result byte as 128 data bytes.
    BeginData(kSectorSize);
    return kPmdOk;
}

uint8_t Pmd32::WriteSectors(int first, int sectorCount, const uint8_t* data) {
    const DRIVES& d = drives[drive & 3];
    int64_t offset, last;
    // Every sector written must exist, not only the first.
    if (SectorOffset(d, first, offset) != 0) return kPmdWriteFailed;
    if (SectorOffset(d, first + sectorCount - 1, last) != 0) return kPmdWriteFailed;
    // Discarded writes still pass the range checks, so they fail wherever a real write would.
    if (discardWrites) return kPmdOk;
    if (!WriteAll(d.handle, data, static_cast<size_t>(sectorCount) * kSectorSize, offset))
        return kPmdWriteFailed;
    return kPmdOk;
}

// Fills the current track's sectors with kFormatFill and writes them all; write protection is
// tested here because Execute does not test it for F. images.cfg allows at most 64 sectors, and 64
// × 128 bytes is the buffer's 8192.
uint8_t Pmd32::FormatTrack() {
    const DRIVES& d = drives[drive & 3];
    if (d.writeProtect) return kPmdWriteProtected;
    if (d.handle < 0 || d.sectors == 0) return kPmdWriteFailed;
    std::memset(buffer, kFormatFill, static_cast<size_t>(d.sectors) * kSectorSize);
    return WriteSectors(0, d.sectors, buffer);
}

std::string Pmd32::ReceivedString() const {
    // buffer[0] is the length Receive stored; the string stops at an earlier zero byte, and 0 or
    // 0xFF give an empty string.
    uint8_t n = buffer[0];
    if (n == 0 || n == 0xFF) return std::string();
    const char* s = reinterpret_cast<const char*>(buffer + 1);
    return std::string(s, strnlen(s, n));
}

bool Pmd32::CardPath(const std::string& name, std::string& relative, uint8_t& error) const {
    // The length limit applies to the raw joined text, before "." and ".." are resolved: a
    // 60-character folder and a 4-character name give 65 and fail with kPmdPathTooLong.
    // JoinCardPath must then keep the result inside the card and not empty.
    std::string raw = currentDir.empty() ? name : currentDir + "/" + name;
    if (raw.size() >= kPathLimit) {
        error = kPmdPathTooLong;
        return false;
    }
    if (!JoinCardPath(currentDir, name, relative) || relative.empty()) {
        error = kPmdNotFound;
        return false;
    }
    return true;
}

void Pmd32::SendName(const std::string& text, int at) {
    // Writes a length byte at buffer[at] and the text after it, cut to 255 bytes.
    size_t n = text.size() > kMaxName ? kMaxName : text.size();
    buffer[at] = static_cast<uint8_t>(n);
    std::memcpy(buffer + at + 1, text.data(), n);
}

// Answers with a protect byte, a name length and the image name, with sdRoot plus the current
// folder cut from its front when present; an empty drive answers two zero bytes.
uint8_t Pmd32::CmdGetDrive() {
    if (drive > 3) return kPmdBadDrive;
    const DRIVES& d = drives[drive];
    if (d.handle < 0) {
        buffer[0] = 0;
        buffer[1] = 0;
        BeginData(2);
        return kPmdOk;
    }
    std::string name = d.name;
    const std::string prefix = sdRoot + currentDir;
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    buffer[0] = d.writeProtect ? 1 : 0;
    SendName(name, 1);
    BeginData(2 + buffer[1]);
    return kPmdOk;
}

uint8_t Pmd32::CmdMount() {
    if (drive > 3) return kPmdBadDrive;
    // Length byte 0xFF only sets the drive's protect flag, 0 empties the drive, and anything else
    // mounts the received name relative to the current folder.
    if (buffer[0] == 0xFF) {
        drives[drive].writeProtect = mountProtect ? 1 : 0;
        return kPmdOk;
    }
    if (buffer[0] == 0) {
        Unmount(drive);
        return kPmdOk;
    }
    // The unit's order: the path's length, then images.cfg for the name's
    // extension, and only then the image file itself.
    const std::string name = ReceivedString();
    // The "/" counts as one character, as in CardPath.
    if ((currentDir.empty() ? name.size() : currentDir.size() + 1 + name.size()) >= kPathLimit)
        return kPmdPathTooLong;
    // Failures empty the drive and leave their code for GetMountResult.
    auto fail = [this](uint8_t result) {
        Unmount(drive);
        mountResult[drive] = result;
        return result;
    };
    // Without a card mounting finds no images.cfg.
    if (!HasCard()) return fail(kPmdCfgMissing);
    const CardFolder card(sdRoot);
    ImageGeometry g;
    // images.cfg is looked up by the name's extension before the path is resolved.
    const int cfg = ReadImagesCfgFile(card, name, g);
    if (cfg != kPmdOk) return fail(static_cast<uint8_t>(cfg));
    std::string relative;
    uint8_t error = kPmdNotFound;
    if (!CardPath(name, relative, error)) return fail(error);
    // The drive keeps the very file the walk found inside the card.
    Unmount(drive);
    return static_cast<uint8_t>(Attach(drive, card.OpenFile(relative, O_RDWR), sdRoot + relative, g, mountProtect));
}

void Pmd32::CmdCurrentDir() {
    // Sends the current folder, relative to the card, as a length-prefixed name.
    SendName(currentDir, 0);
    BeginData(1 + buffer[0]);
}

void Pmd32::CmdList() {
    // Index 0 starts a new listing of the current folder; each call then sends the next entry, and
    // once the entries run out it sends an empty name and closes the listing. A nonzero index only
    // continues, whatever its value.
    if (listNext == 0) {
        search.clear();
        if (HasCard()) search = ListCardFolder(CardFolder(sdRoot), currentDir, currentDir.empty());
        searchNext = 0;
        searchOpen = true;
    }
    if (searchOpen && searchNext < search.size()) {
        entry = search[searchNext++];
        SendName(entry, 0);
    } else {
        search.clear();
        searchOpen = false;
        entry.clear();
        buffer[0] = 0;
    }
    BeginData(1 + buffer[0]);
}

uint8_t Pmd32::CmdChangeDir() {
    std::string name = ReceivedString();
    if (name.empty()) return kPmdNotFound;
    // "." and ".." act on the text of currentDir: ".." drops the last part and fails at the top.
    // Other names must open as a folder inside the card, with links resolved by the walk, and the
    // resolved path is length-checked only after the folder is found.
    if (name == ".") return kPmdOk;
    if (name == "..") {
        if (currentDir.empty()) return kPmdNotFound;
        size_t slash = currentDir.rfind('/');
        currentDir = (slash == std::string::npos) ? std::string() : currentDir.substr(0, slash);
        return kPmdOk;
    }
    std::string relative;
    if (!HasCard() || !JoinCardPath(currentDir, name, relative)) return kPmdNotFound;
    const int folder = CardFolder(sdRoot).OpenFolder(relative);
    if (folder < 0) return kPmdNotFound;
    close(folder);
    if (relative.size() >= kPathLimit) return kPmdPathTooLong;
    currentDir = relative;
    return kPmdOk;
}

uint8_t Pmd32::CmdNewImage() {
    std::string name = ReceivedString();
    if (name.empty()) return kPmdNotCreated;
    std::string relative;
    uint8_t error = kPmdNotFound;
    // Errors from CardPath other than a path too long become kPmdNotCreated.
    if (!CardPath(name, relative, error)) return error == kPmdPathTooLong ? error : kPmdNotCreated;
    if (!HasCard()) return kPmdCfgMissing;
    const CardFolder card(sdRoot);
    ImageGeometry g;
    int r = ReadImagesCfgFile(card, relative, g);
    if (r != kPmdOk) return static_cast<uint8_t>(r);
    // Tracks 0 stands for 256; 80 tracks × 36 sectors × 128 bytes makes a 368640-byte image filled
    // with kFormatFill.
    int64_t tracks = g.tracks ? g.tracks : 256;
    int64_t size = tracks * g.sectors * kSectorSize;
    return CreateNewImageFile(card, relative, size, kFormatFill, discardWrites) ? kPmdOk : kPmdNotCreated;
}

uint8_t Pmd32::CmdGeometry() {
    if (drive > 3) return kPmdBadDrive;
    const DRIVES& d = drives[drive];
    bool mounted = d.handle >= 0;
    // Three bytes, tracks, sectors and heads, all zero for an empty drive.
    buffer[0] = mounted ? d.tracks : 0;
    buffer[1] = mounted ? d.sectors : 0;
    buffer[2] = mounted ? d.heads : 0;
    BeginData(3);
    return kPmdOk;
}
