#include "common/Config.h"
#include "common/LastFolders.h"
#include "common/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TestTempDir.h"

namespace {

// The kept monitor ROMs as the settings' reader hands them over.
std::vector<std::string> g_keptRoms;

class LastFolders : public ::testing::Test {
protected:
    TestTempDir prog, home, elsewhere;
    pugi::xml_document doc;

    void SetUp() override {
        SetAppDir(prog.path());
        SetUserFilesDir(home.path());
        ForgetNotedFiles();
        g_keptRoms.clear();
        SetKeptRomsReader([] { return g_keptRoms; });
        for (const char* d : {"tapes", "snaps", "recs", "dumps", "roms", "other"})
            std::filesystem::create_directories(prog.file(d));
        prog.write("roms/m1.rom", std::string(4096, '\xFF'));
    }
    void TearDown() override {
        ForgetNotedFiles();
        SetKeptRomsReader(nullptr);
        ConfigRoot = pugi::xml_node();
        SetUserFilesDir("");
        ClearAppDir();
    }
    void Load(const std::string& xml) {
        ASSERT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
        ConfigRoot = doc.document_element();
    }
    // A configuration that keeps a file of every kind it has a place for.
    void LoadKept() {
        g_keptRoms = {"roms/gone.rom", "roms/m1.rom"};  // the chosen model's first
        Load("<Orvik>"
             "<Snapshot>" + elsewhere.file("last.psn") + "</Snapshot>"
             "<ActionRecording x=\"0\" y=\"0\">recs</ActionRecording>"
             "<TapeBrowser>tapes/game.ptp</TapeBrowser>"
             "<MemReadWrite><SaveFile>dumps/ram.bin</SaveFile></MemReadWrite>"
             "</Orvik>");
    }
};

TEST_F(LastFolders, NothingKeptStartsInTheUsersFiles) {
    Load("<Orvik><Snapshot/><ActionRecording/>"
         "<TapeBrowser/><MemReadWrite/></Orvik>");
    for (FileKind k : {FileKind::Tape, FileKind::Recording, FileKind::Snapshot, FileKind::MemoryFile,
                       FileKind::Picture, FileKind::Wave, FileKind::Rom}) {
        EXPECT_EQ(LastFolder(k), "") << int(k);
        EXPECT_EQ(StartFolder(k), home.path()) << int(k);
    }
}

TEST_F(LastFolders, TheConfigurationsFileOfEachKindNamesItsFolder) {
    LoadKept();
    const struct {
        FileKind kind;
        std::string folder;
    } cases[] = {
        {FileKind::Tape, prog.file("tapes/")},           // the tape browser's tape
        {FileKind::Snapshot, elsewhere.path()},          // the last snapshot, outside the program folder
        {FileKind::Recording, prog.file("recs/")},       // the recordings' folder itself
        {FileKind::MemoryFile, prog.file("dumps/")},     // the saved file when none was loaded
        {FileKind::Rom, prog.file("roms/")},             // the current model's is missing: another model's in use
        {FileKind::Picture, ""},
        {FileKind::Wave, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LastFolder(c.kind), c.folder) << int(c.kind);
    EXPECT_EQ(LastFile(FileKind::Tape), prog.file("tapes/game.ptp"));
}

TEST_F(LastFolders, AFileNotedInTheRunWinsUntilItsFolderIsGone) {
    LoadKept();
    for (FileKind k : {FileKind::Tape, FileKind::Snapshot, FileKind::MemoryFile, FileKind::Picture, FileKind::Wave})
        NoteFile(k, "other/new.file");
    NoteFile(FileKind::Rom, prog.file("other"));  // a ROM folder chosen
    for (FileKind k : {FileKind::Tape, FileKind::Snapshot, FileKind::MemoryFile, FileKind::Picture, FileKind::Wave,
                       FileKind::Rom})
        EXPECT_EQ(LastFolder(k), prog.file("other/")) << int(k);
    EXPECT_EQ(LastFile(FileKind::Snapshot), prog.file("other/new.file"));

    std::filesystem::remove_all(prog.file("other"));
    EXPECT_EQ(LastFolder(FileKind::Tape), prog.file("tapes/"));  // the configuration's again
    EXPECT_EQ(LastFolder(FileKind::Picture), "");
    EXPECT_EQ(StartFolder(FileKind::Picture), home.path());

    ForgetNotedFiles();
    std::filesystem::create_directories(prog.file("other"));
    EXPECT_EQ(LastFolder(FileKind::Wave), "");
    EXPECT_EQ(LastFolder(FileKind::Snapshot), elsewhere.path());
}

TEST_F(LastFolders, ARecordingsFolderIsKeptInTheConfiguration) {
    LoadKept();
    pugi::xml_node element = ConfigSection("ActionRecording");
    const struct {
        std::string file;
        std::string stored;
    } cases[] = {
        {prog.file("other/a.prc"), "other/"},          // inside the program folder: relative
        {elsewhere.file("b.prc"), elsewhere.path()},   // outside: absolute
        {prog.file("c.prc"), "."},                     // the program folder itself
    };
    for (const auto& c : cases) {
        NoteFile(FileKind::Recording, c.file);
        EXPECT_EQ(ReadElementText(element), c.stored);
        EXPECT_EQ(ReadAttrString(element, "x"), "0");  // the window's place stays
        ForgetNotedFiles();
        EXPECT_EQ(std::filesystem::path(LastFolder(FileKind::Recording)).lexically_normal(),
                  std::filesystem::path(c.file).parent_path().lexically_normal() / "")
            << c.file;
    }
}

TEST_F(LastFolders, NoFileNotesNothing) {
    LoadKept();
    NoteFile(FileKind::Tape, "");
    NoteFile(FileKind::Tape, "...");
    EXPECT_EQ(LastFolder(FileKind::Tape), prog.file("tapes/"));
}

}  // namespace
