#pragma once
// Host side of the PMD-32 memory card: a folder of the host that the emulated
// machine browses. Every name that comes from the emulated machine is resolved
// here and refused when it would leave the card's root folder.
#include <cstdint>
#include <string>
#include <vector>

// Geometry of a disk image.
struct ImageGeometry {
    uint8_t tracks = 0;   // 0 stands for 256
    uint8_t sectors = 0;
    uint8_t heads = 0;
};

// Result codes of the unit (one byte each, sent to the emulated machine).
constexpr uint8_t kPmdOk = 0;
constexpr uint8_t kPmdWriteProtected = 1;
constexpr uint8_t kPmdReadFailed = 3;
constexpr uint8_t kPmdWriteFailed = 4;
constexpr uint8_t kPmdBadDrive = 5;
constexpr uint8_t kPmdNotFound = 6;
constexpr uint8_t kPmdPathTooLong = 7;
constexpr uint8_t kPmdNotCreated = 8;
constexpr uint8_t kPmdCfgMissing = 9;
constexpr uint8_t kPmdCfgMalformed = 11;
constexpr uint8_t kPmdCfgNoLine = 12;
constexpr uint8_t kPmdChecksumError = 0x99;

// The extension of the last name of path including its dot (".P32"), or "".
std::string ImageExtension(const std::string& path);

// Looks up the line of an images.cfg text for the image's extension.
// Returns 0 with geometry, 11 for a malformed matching line, 12 for no line.
int ParseImagesCfg(const std::string& text, const std::string& imagePath, ImageGeometry& geometry);

// Reads the file cfgPath and looks up the image's extension in it; 9 when the
// file is missing or unreadable, else as ParseImagesCfg.
int ReadImagesCfgFile(const std::string& cfgPath, const std::string& imagePath, ImageGeometry& geometry);

// Joins name to the relative folder dir ("" at the top) and normalises the
// result: "/" and "\" separate, "." parts drop, ".." removes the part before.
// Returns false when the path climbs above the top. The result has no
// leading or trailing "/" ("" for the top itself).
bool JoinCardPath(const std::string& dir, const std::string& name, std::string& relative);

// The card's folder, held open while one command runs. Every name below it is
// reached by a walk from the folder's descriptor, one name at a time, without
// the system following any link: a symbolic link met on the way is read and
// followed by the walk itself, and only while it stays inside the card (a
// relative link that does not climb above the card's folder, or an absolute one
// into it). What the walk checks is what it opens, whatever a program on the
// host changes in the card meanwhile.
class CardFolder {
public:
    explicit CardFolder(const std::string& root);
    ~CardFolder();
    CardFolder(const CardFolder&) = delete;
    CardFolder& operator=(const CardFolder&) = delete;

    // False when the card's folder could not be opened.
    bool IsOpen() const { return rootFd_ >= 0; }
    // An existing regular file below the card's folder opened with the open(2)
    // flags (the open never waits, the descriptor blocks as usual); -1.
    int OpenFile(const std::string& relative, int flags) const;
    // An existing folder ("" is the card's folder itself), opened for reading; -1.
    int OpenFolder(const std::string& relative) const;
    // The folder holding the last name of relative, opened for reading, and that
    // name in last (itself not followed, whatever it is); -1 when the path has no
    // last name or its folder is not inside.
    int OpenParent(const std::string& relative, std::string& last) const;

private:
    enum class Goal { File, Folder, Parent };
    int Walk(const std::string& relative, Goal goal, int flags, std::string* last) const;
    // The part of an absolute link target below the card's folder; false when it
    // names something outside.
    bool Beneath(const std::string& target, std::string& rest) const;

    int rootFd_ = -1;
    std::vector<std::string> rootNames_;  // absolute names of the card's folder
};

// images.cfg in the card's folder, looked up for the image's extension: as
// ReadImagesCfgFile.
int ReadImagesCfgFile(const CardFolder& card, const std::string& imagePath, ImageGeometry& geometry);

// One listing of a card folder: the names the L command hands out, in order.
// Folders come as "[name]", files as their name. Skipped: hidden names
// (beginning with "."), symbolic links, anything but plain files and folders,
// read-only entries (no owner write permission), and names too long for a one-byte length.
// ".." is listed first unless atTop. Empty when the folder cannot be opened.
std::vector<std::string> ListCardFolder(const CardFolder& card, const std::string& relative, bool atTop);

// Creates a new image file below the card's folder filled with fill, never in
// place of an existing name (a symbolic link included). True when exactly size
// bytes were written; a file that could not be completed is removed again. With
// pretend only checks that it could be made: its folder inside, the name free.
bool CreateNewImageFile(const CardFolder& card, const std::string& relative, int64_t size, uint8_t fill,
                        bool pretend = false);
