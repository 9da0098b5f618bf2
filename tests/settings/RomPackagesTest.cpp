// ROM-module images, package file lists, list rows and package storage.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Paths.h"
#include "shell/settings/logic/RomPackages.h"

namespace {

// Adds the test's name to the folder name, so each test writes into a folder of its own.
class RomDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("orvik-rom-" + std::to_string(::getpid()) + "-" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        SetAppDir(dir.string());
    }
    void TearDown() override {
        ClearAppDir();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string File(const std::string& name, size_t size) {
        // Only the length matters to the checks; the temporary stream closes at the end of the
        // statement.
        std::ofstream(dir / name, std::ios::binary) << std::string(size, '\x55');
        return name;
    }
    // Reads the paths back through a one-package document and checks that the result equals
    // RomFileListOf on the same paths, so both ways of building a list must agree. The paths go
    // into the XML unescaped, so they must hold no markup characters.
    RomFileList Build(const std::vector<std::string>& paths) {
        std::string xml = "<Orvik><RomPackages><RomPackage name='p'>";
        for (const auto& p : paths) xml += "<RomFile>" + p + "</RomFile>";
        xml += "</RomPackage></RomPackages></Orvik>";
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        const RomFileList read = ReadMachineSettings(doc.document_element()).romPackages.packages.at(0).files;
        EXPECT_EQ(read, RomFileListOf(paths));
        return read;
    }
    std::filesystem::path dir;
    pugi::xml_document doc;
};

// CheckRomFile returns the size and sets a status. Status 0 is a .rmm file (any case) of whole
// kilobytes up to 32768 bytes. Status 2 is one that is not a multiple of 1024, is above 32768 or
// is empty, with its size still returned. Status 1 with size 0 is any other extension.
TEST_F(RomDir, CheckRomFileSizes) {
    struct Row {
        const char* name;
        size_t size;
        int32_t expectSize;
        int32_t status;
    } rows[] = {
        {"a.rmm", 1024, 1024, 0},   {"b.RMM", 1024, 1024, 0},   {"c.rmm", 32768, 32768, 0},
        {"d.rmm", 1536, 1536, 2},   {"e.rmm", 512, 512, 2},     {"f.rmm", 33792, 33792, 2},
        {"g.rom", 1024, 0, 1},      {"h.rmm", 0, 0, 2},
    };
    for (const Row& r : rows) {
        File(r.name, r.size);
        // Reset to -1 for each row, so a status left from the previous row cannot pass.
        int32_t status = -1;
        EXPECT_EQ(CheckRomFile((dir / r.name).string(), status), r.expectSize) << r.name;
        EXPECT_EQ(status, r.status) << r.name;
    }
    int32_t status = -1;
    EXPECT_EQ(CheckRomFile((dir / "missing.rmm").string(), status), 0);
    EXPECT_EQ(status, 1);
    std::filesystem::create_directory(dir / "folder.rmm");
    EXPECT_EQ(CheckRomFile((dir / "folder.rmm").string(), status), 0);
    EXPECT_EQ(status, 1);
}

// Each entry's status depends on where it starts: a16 at 0 and b16 at 16384 are 0, while the
// placeholder "-" starts at 32768 and gets status 3, with its size set to 1024 and its path kept.
TEST_F(RomDir, FileListStatuses) {
    File("a16.rmm", 16384);
    File("b16.rmm", 16384);
    RomFileList list = Build({"a16.rmm", "b16.rmm", "-"});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].status, 0);
    EXPECT_EQ(list[1].status, 0);
    EXPECT_EQ(list[2].status, 3);
    EXPECT_EQ(list[2].size, 1024);
    EXPECT_EQ(list[2].path, "-");

    // A missing file adds nothing; a bad size counts rounded up.
    File("odd.rmm", 1536);
    // odd.rmm gets status 2 for 1536 bytes; the missing file has size 0, so it moves nothing after
    // it.
    list = Build({"gone.rmm", "odd.rmm"});
    EXPECT_EQ(list[0].status, 1);
    EXPECT_EQ(list[0].size, 0);
    EXPECT_EQ(list[1].status, 2);

    // Beyond 64 KB status 4, beyond 256 KB status 5.
    File("c32.rmm", 32768);
    // Nine 32 KB files start at i * 32768: entry 1 at 32768 gives 3, entry 2 at 65536 gives 4, and
    // entry 8 at 262144 gives 5.
    std::vector<std::string> many(9, "c32.rmm");
    list = Build(many);
    EXPECT_EQ(list[0].status, 0);
    EXPECT_EQ(list[1].status, 3);
    EXPECT_EQ(list[2].status, 4);
    EXPECT_EQ(list[8].status, 5);
}

// Addresses are six hex digits followed by h: a16 at 0, the placeholder at 16384 (004000h) and b8
// at 17408 (004400h). Sizes are in kB, and the placeholder has no ROM column text.
TEST_F(RomDir, ListRows) {
    File("a16.rmm", 16384);
    File("b8.rmm", 8192);
    RomFileList list = Build({"a16.rmm", "-", "b8.rmm"});
    auto rows = RomFileRows(list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].address, "000000h");
    EXPECT_EQ(rows[1].address, "004000h");
    EXPECT_EQ(rows[2].address, "004400h");
    EXPECT_EQ(rows[0].size, "16");
    EXPECT_EQ(rows[1].size, "1");
    EXPECT_EQ(rows[2].size, "8");
    EXPECT_EQ(rows[1].romX, "");
    EXPECT_EQ(rows[2].romX, " - / 7");

    File("k8.rmm", 8192);
    File("k1.rmm", 1024);
    File("k2.rmm", 2048);
    // With k8, k1 and k2, the last entry starts at 9 kB and shows " 0 / -"; one more k1 moves it
    // to 10 kB and " 1 / 0".
    rows = RomFileRows(Build({"k8.rmm", "k1.rmm", "k2.rmm"}));
    EXPECT_EQ(rows[2].romX, " 0 / -");  // A = 9
    rows = RomFileRows(Build({"k8.rmm", "k1.rmm", "k1.rmm", "k2.rmm"}));
    EXPECT_EQ(rows[3].romX, " 1 / 0");  // A = 10

    // A missing file gets a blank address and size and icon 1, and takes no room, so a16 after it
    // still starts at 000000h.
    rows = RomFileRows(Build({"gone.rmm", "a16.rmm"}));
    EXPECT_EQ(rows[0].address, "");
    EXPECT_EQ(rows[0].size, "");
    EXPECT_EQ(rows[0].icon, 1);
    EXPECT_EQ(rows[1].address, "000000h");

    File("z.rmm", 0);
    rows = RomFileRows(Build({"z.rmm"}));
    EXPECT_EQ(rows[0].size, "???");
    EXPECT_EQ(rows[0].icon, 2);
}

// A file of 2 GB or more (its size held at 2^31 - 1) shows as 2097152 kB,
// and the rows after it lie beyond the 256 kB.
TEST(RomFileRows, LargestSizeInKilobytes) {
    // ROM_FILE holds path, size and status. 2147483647 / 1024 is 2097151.999, rounded up to
    // 2097152; the next entry then starts far past 256 kB, so its address stays blank.
    const auto rows = RomFileRows({ROM_FILE{"big.rmm", 0x7FFFFFFF, 2}, ROM_FILE{"k1.rmm", 1024, 5}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size, "2097152");
    EXPECT_EQ(rows[0].address, "000000h");
    EXPECT_EQ(rows[1].address, "");
}

// Status 0 has no tip, and statuses 1 and 2 have one keyed line each. Status 5 lists three limits
// as arguments (32 ROM, 64 CHTF RAOM, 256 KUVI RAOM), and status 4 has two lines.
TEST(RomFileTips, Lines) {
    EXPECT_TRUE(RomFileTip(0).empty());
    ASSERT_EQ(RomFileTip(1).size(), 1u);
    EXPECT_EQ(RomFileTip(1)[0].key, "err.LvRomFileList.FileNotFound");
    EXPECT_EQ(RomFileTip(2)[0].key, "err.LvRomFileList.BadSize");
    auto five = RomFileTip(5);
    ASSERT_EQ(five.size(), 3u);
    EXPECT_EQ(five[0].arg1, "32");
    EXPECT_EQ(five[0].arg2, "ROM");
    EXPECT_EQ(five[1].arg1, "64");
    EXPECT_EQ(five[1].arg2, "CHTF RAOM");
    EXPECT_EQ(five[2].arg1, "256");
    EXPECT_EQ(five[2].arg2, "KUVI RAOM");
    EXPECT_EQ(RomFileTip(4).size(), 2u);
}

// Holds a non-package Other element among the packages, 'Games' and 'games' differing only in
// case, 'Basic G' in use by Model-1's ROM module, and 'Disk' with no files, matching the RAOM
// module name 'DISK'.
const char* const kPackagesXml =
    "<Orvik><Model><Model-1><RomModule inserted='true' name='Basic G'/></Model-1><Model-Mato/>"
    "<Model-3><RomModule inserted='false' name=''/></Model-3></Model>"
    "<RomPackages><RomPackage name='Basic G'><RomFile>a.rmm</RomFile></RomPackage><Other/>"
    "<RomPackage name='Games'><RomFile>g.rmm</RomFile></RomPackage>"
    "<RomPackage name='games'/><RomPackage name='Disk'/></RomPackages>"
    "<Storages><RaomModule name='DISK'/></Storages></Orvik>";

std::vector<std::string> Names(const RomPackagesSettings& packages) {
    std::vector<std::string> names;
    for (const RomPackageSettings& p : packages.packages) names.push_back(p.name);
    return names;
}

// Reading keeps document order and skips Other; FindPackage ignores case and returns the last
// match, so "GAMES" finds position 2, not 1.
TEST(Packages, ListAndFind) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kPackagesXml));
    const RomPackagesSettings packages = ReadMachineSettings(doc.document_element()).romPackages;
    const std::vector<std::string> names = Names(packages);
    EXPECT_EQ(names, (std::vector<std::string>{"Basic G", "Games", "games", "Disk"}));
    EXPECT_EQ(FindPackage(names, "GAMES"), 2);  // the last match
    EXPECT_EQ(FindPackage(names, "none"), -1);
    EXPECT_EQ(packages.packages[1].files.at(0).path, "g.rmm");
    EXPECT_TRUE(packages.packages[3].files.empty());
}

// SavePackage trims the typed name and appends a new name as the last package. For a name already
// present in any case, it keeps the stored spelling and refills that package in place. A blank
// name returns "" and leaves the list as written.
TEST(Packages, SaveTrimsAndAppendsOrRefills) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kPackagesXml));
    pugi::xml_node root = doc.document_element();
    pugi::xml_node packages = root.child("RomPackages");
    MachineSettings v = ReadMachineSettings(root);
    RomFileList files{{"x.rmm", 1024, 0}, {"-", 1024, 0}};
    EXPECT_EQ(SavePackage(v.romPackages, "  New one ", files), "New one");
    WriteMachineSettings(root, v);
    pugi::xml_node last = packages.last_child();
    EXPECT_STREQ(last.attribute("name").value(), "New one");
    EXPECT_STREQ(last.first_child().text().get(), "x.rmm");
    EXPECT_STREQ(last.last_child().text().get(), "-");

    EXPECT_EQ(SavePackage(v.romPackages, "basic g", files), "Basic G");
    WriteMachineSettings(root, v);
    pugi::xml_node basic = packages.first_child();
    EXPECT_STREQ(basic.attribute("name").value(), "Basic G");
    EXPECT_STREQ(basic.first_child().text().get(), "x.rmm");
    EXPECT_STREQ(basic.next_sibling().name(), "Other");  // what is no package stays
    // The four packages read from the document plus "New one" make 5, so refilling "Basic G" added
    // none.
    EXPECT_EQ(Names(ReadMachineSettings(root).romPackages).size(), 5u);
    EXPECT_EQ(SavePackage(v.romPackages, "   ", files), "");
    EXPECT_TRUE(ReadMachineSettings(root).romPackages == v.romPackages);
}

// DeletePackage checks a blank name first, then a name in use by any model's ROM module, then
// whether the name exists at all.
TEST(Packages, Delete) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kPackagesXml));
    pugi::xml_node root = doc.document_element();
    MachineSettings v = ReadMachineSettings(root);
    EXPECT_EQ(DeletePackage(v, "  "), DeleteResult::Blank);
    // In use by a model's ROM module, in any letter case.
    EXPECT_EQ(DeletePackage(v, "basic G"), DeleteResult::InUse);
    EXPECT_EQ(DeletePackage(v, "Nothing"), DeleteResult::NotFound);
    // The typed name goes, not another position; the RAOM name is cleared.
    EXPECT_EQ(DeletePackage(v, " Disk "), DeleteResult::Deleted);
    WriteMachineSettings(root, v);
    EXPECT_EQ(Names(ReadMachineSettings(root).romPackages), (std::vector<std::string>{"Basic G", "Games", "games"}));
    EXPECT_STREQ(root.child("Storages").child("RaomModule").attribute("name").value(), "");
    // Of two names that differ in case only, the last goes.
    EXPECT_EQ(DeletePackage(v, "GAMES"), DeleteResult::Deleted);
    WriteMachineSettings(root, v);
    EXPECT_EQ(Names(ReadMachineSettings(root).romPackages), (std::vector<std::string>{"Basic G", "Games"}));
    EXPECT_TRUE(root.child("RomPackages").child("Other"));
}

// The rows show that save needs a non-blank name, at least one file, and, for an existing name,
// the edited flag. Delete needs an existing, unedited name and more than one package.
TEST(Packages, Buttons) {
    const std::vector<std::string> names{"Basic G", "Games"};
    struct Row {
        const char* typed;
        bool edited;
        size_t files;
        bool save, del;
    } rows[] = {
        {"New", false, 2, true, false}, {"New", false, 0, false, false}, {"games", false, 2, false, true},
        {"games", true, 2, true, false}, {"  ", false, 2, false, false},
    };
    for (const Row& r : rows) {
        PackageButtons b = PackageButtonsFor(r.typed, names, r.edited, r.files);
        EXPECT_EQ(b.save, r.save) << r.typed;
        EXPECT_EQ(b.del, r.del) << r.typed;
    }
    EXPECT_FALSE(PackageButtonsFor("Games", {"Games"}, false, 1).del);  // the only package
}

}  // namespace
