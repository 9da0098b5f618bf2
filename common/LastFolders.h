#pragma once
// Where the file dialogs of each kind of file start: the folder of the last
// file of that kind opened or saved, whatever window or command it went
// through. Until one is used in the run, the file the configuration keeps
// for the kind names it: the tape browser's tape, the last snapshot, the
// recordings' folder, the memory window's files, a monitor ROM in use.
#include <string>
#include <vector>

enum class FileKind { Tape, Recording, Snapshot, MemoryFile, Picture, Wave, Rom };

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
// The recordings' folder is kept in the configuration (`ActionRecording`).
void NoteFile(FileKind kind, const std::string& path);
// Forgets what the run noted (a new main window on its configuration).
void ForgetNotedFiles();
// The monitor ROMs the configuration keeps (stored paths), the current
// model's first: the settings' reader knows where they stand, so the shell
// hands it over. Without one no ROM is kept.
using KeptRomsReader = std::vector<std::string> (*)();
void SetKeptRomsReader(KeptRomsReader reader);
