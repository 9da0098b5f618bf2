#include "common/Config.h"
#include "common/ConfigDocument.h"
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
    // The configuration written to its file as the program leaves, and read
    // back as it starts again: what the run noted is forgotten.
    void Restart() {
        ConfigDocument file;
        prog.write("Orvik.xml", "<Orvik version=\"t\"/>");
        ASSERT_EQ(file.Open(prog.file("Orvik.xml"), "t"), ConfigDocument::OpenOk);
        file.Document().reset(doc);
        file.Root().append_attribute("version") = "t";
        ASSERT_TRUE(file.Save());
        file.Deactivate();
        ForgetNotedFiles();
        doc.reset();
        ConfigRoot = pugi::xml_node();
        ConfigDocument again;
        ASSERT_EQ(again.Open(prog.file("Orvik.xml"), "t"), ConfigDocument::OpenOk);
        doc.reset(again.Document());
        again.Deactivate();
        ConfigRoot = doc.document_element();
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
    // The configuration keeps them for the next run.
    EXPECT_EQ(LastFolder(FileKind::Wave), prog.file("other/"));
    EXPECT_EQ(LastFolder(FileKind::Snapshot), prog.file("other/"));
}

TEST_F(LastFolders, EveryKindKeepsItsOwnFolderAcrossARestart) {
    LoadKept();
    const FileKind kinds[] = {
        FileKind::Tape,      FileKind::Recording, FileKind::Snapshot,     FileKind::MemoryFile, FileKind::Picture,
        FileKind::Wave,      FileKind::Rom,       FileKind::Listing,      FileKind::AreaList,   FileKind::BasicText,
        FileKind::RawBlock,  FileKind::TapeAddition, FileKind::DiskImage, FileKind::RamDiskImage,
        FileKind::Pmd30Image, FileKind::KzdImage,  FileKind::PokeList,
    };
    // Each in a folder of its own, some inside the program folder, some outside it.
    auto folder = [&](FileKind k) {
        const std::string name = "kind" + std::to_string(int(k)) + "/";
        return int(k) % 2 ? prog.file(name) : elsewhere.file(name);
    };
    for (FileKind k : kinds) {
        std::filesystem::create_directories(folder(k));
        NoteFile(k, folder(k) + "file.bin");
    }
    Restart();
    for (FileKind k : kinds) {
        EXPECT_EQ(LastFolder(k), folder(k)) << LastFileElement(k);
        EXPECT_EQ(LastFile(k), folder(k) + "file.bin") << LastFileElement(k);
    }
    // Inside the program folder it is stored relative to it, as every path.
    EXPECT_EQ(ReadElementText(FindChildElement(ConfigSection("LastFiles"), "Recording")), "kind1/file.bin");
    // What older configurations keep for the kinds stays as it was.
    EXPECT_EQ(ReadElementText(ConfigSection("TapeBrowser")), "tapes/game.ptp");
    EXPECT_EQ(ReadElementText(FindChildElement(ConfigSection("MemReadWrite"), "SaveFile")), "dumps/ram.bin");
    // A kept folder gone since: what the older places keep.
    std::filesystem::remove_all(folder(FileKind::Tape));
    EXPECT_EQ(LastFolder(FileKind::Tape), prog.file("tapes/"));
}

TEST_F(LastFolders, TheMemoryFilesFolderSurvivesTheConfigurationsLayout) {
    // As the program writes it: the saved file's element indented inside the
    // window's, which has no loaded file.
    Load("<Orvik>\n"
         "  <MemReadWrite x=\"0\" y=\"0\">\n"
         "    <SaveFile>dumps/ram.bin</SaveFile>\n"
         "  </MemReadWrite>\n"
         "</Orvik>\n");
    EXPECT_EQ(LastFolder(FileKind::MemoryFile), prog.file("dumps/"));
    EXPECT_EQ(ReadElementText(ConfigSection("MemReadWrite")), "");
    // With a loaded file, written before the saved file's element.
    Load("<Orvik>\n"
         "  <MemReadWrite x=\"0\" y=\"0\">other/in.bin<SaveFile>dumps/ram.bin</SaveFile>\n"
         "  </MemReadWrite>\n"
         "</Orvik>\n");
    EXPECT_EQ(ReadElementText(ConfigSection("MemReadWrite")), "other/in.bin");
    EXPECT_EQ(LastFolder(FileKind::MemoryFile), prog.file("other/"));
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
