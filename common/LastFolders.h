#pragma once
// Where the file dialogs of each kind of file start: the folder of the last
// file of that kind opened or saved, whatever window or command it went
// through. The last file of each kind is kept in the configuration
// (`LastFiles`), so that it holds across restarts. A configuration that has
// none yet for a kind names it by the file it keeps for the kind anyway:
// the tape browser's tape, the last snapshot, the recordings' folder, the
// memory window's files, a monitor ROM in use.
#include <string>
#include <vector>

enum class FileKind {
    Tape,
    Recording,
    Snapshot,
    MemoryFile,
    Picture,
    Wave,
    Rom,
    Listing,       // disassembly listings
    AreaList,      // the disassembler's lists of areas
    BasicText,     // BASIC programs as text, exported and imported
    RawBlock,      // a tape block's bytes exported alone
    TapeAddition,  // files added to a tape as blocks
    DiskImage,     // PMD-32 drive images
    RamDiskImage,  // RAM-disk module images
    Pmd30Image,
    KzdImage,
    PokeList,
};

// The last file of the kind (absolute) whose folder still exists: the one
// noted in the run, else the configuration's; "" when neither is there.
// For Rom it may be a folder (the ROM folder chosen last).
std::string LastFile(FileKind kind);
// The folder of LastFile, ending in '/'; "" when there is none.
std::string LastFolder(FileKind kind);
// Where a dialog of the kind starts that has no file of its own to show:
// LastFolder, else the user's files.
std::string StartFolder(FileKind kind);
// path (absolute, or stored relative to the program folder) was opened or
// saved as a file of the kind; a folder chosen for ROM images counts as well.
// Kept in the configuration; the recordings' folder also in `ActionRecording`.
void NoteFile(FileKind kind, const std::string& path);
// Forgets what the run noted (a new main window on its configuration); what
// the configuration keeps stays.
void ForgetNotedFiles();
// The element of `LastFiles` that keeps the kind's file.
const char* LastFileElement(FileKind kind);
// The monitor ROMs the configuration keeps (stored paths), the current
// model's first: the settings' reader knows where they stand, so the shell
// hands it over. Without one no ROM is kept.
using KeptRomsReader = std::vector<std::string> (*)();
void SetKeptRomsReader(KeptRomsReader reader);
