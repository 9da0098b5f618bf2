/*
 * Tests the card storage helpers: reading image geometry from images.cfg text and files, joining
 * names below the card's top, opening files and folders through a CardFolder that follows links
 * only while they stay inside the card, listing a folder as the card shows it, and creating blank
 * image files that never replace anything. The table tests run every case through the function
 * under test and tag each failure with the case's name or inputs. The link and listing tests build
 * real folders, links and FIFOs in temporary folders, so they exercise the host file system rather
 * than stubs.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "machine/storage/SdCard.h"
#include "TempFolder.h"

// The table pins the parser's results: 0 for a matching line, 12 when no line names the image's
// extension, 11 when the matching line's numbers are missing, unreadable or out of range. The
// passing and failing cases bound tracks to 1 to 256 (256 stored as 0), sectors to 1 to 64 and
// heads to 0 to 3, with 2 when heads is left out. A line starting with '*' is skipped, the
// extension match ignores case but must be exact (".P3" and ".P321" miss ".p32"), and the last
// number must be followed by a line end or a blank.
TEST(ImagesCfg, LinesForTheExtension) {
    struct Case {
        const char* name;
        const char* text;
        const char* image;
        int result;
        int tracks, sectors, heads;
    } cases[] = {
        {"plain", ".P32 80 36 2\r\n", "a.p32", 0, 80, 36, 2},
        {"case-insensitive", ".p32 80 36 1\n", "A.P32", 0, 80, 36, 1},
        {"heads optional", ".DCZ 77 26\n", "x.dcz", 0, 77, 26, 2},
        {"256 tracks stored as 0", ".BIG 256 64 3\n", "x.big", 0, 0, 64, 3},
        {"comment skipped", "*.P32 1 1 1\n.P32 40 9 0\n", "d.p32", 0, 40, 9, 0},
        {"second line, CR ends", ".AAA 1 1\r.P32 10 20 1\r", "d.p32", 0, 10, 20, 1},
        {"tabs separate", "\t.P32\t80\t18\n", "d.p32", 0, 80, 18, 2},
        {"blank lines", "\n\n   \n.P32 80 36\n", "d.p32", 0, 80, 36, 2},
        {"no line", ".DCZ 80 36 2\n", "d.p32", 12, 0, 0, 0},
        {"no extension", ".P32 80 36 2\n", "dir.p32/disk", 12, 0, 0, 0},
        {"prefix only", ".P3 80 36 2\n.P321 80 36 2\n", "d.p32", 12, 0, 0, 0},
        {"tracks 0", ".P32 0 36 2\n", "d.p32", 11, 0, 0, 0},
        {"tracks 257", ".P32 257 36 2\n", "d.p32", 11, 0, 0, 0},
        {"sectors 0", ".P32 80 0 2\n", "d.p32", 11, 0, 0, 0},
        {"sectors 65", ".P32 80 65 2\n", "d.p32", 11, 0, 0, 0},
        {"heads 4", ".P32 80 36 4\n", "d.p32", 11, 0, 0, 0},
        {"not a number", ".P32 80 x 2\n", "d.p32", 11, 0, 0, 0},
        {"cut short", ".P32 80", "d.p32", 11, 0, 0, 0},
        {"word only", ".P32", "d.p32", 11, 0, 0, 0},
        {"last line without line end", ".DCZ 1 1\n.P32 80 36 2", "d.p32", 11, 0, 0, 0},
        {"heads cut by the end", ".P32 80 36", "d.p32", 11, 0, 0, 0},
        {"blank after the last word", ".P32 80 36 2 ", "d.p32", 0, 80, 36, 2},
        {"empty text", "", "d.p32", 12, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ImageGeometry g;
        int r = ParseImagesCfg(c.text, c.image, g);
        EXPECT_EQ(r, c.result) << c.name;
        // Geometry is compared only on success; the cases make no claim about g after a failure.
        if (r == 0) {
            EXPECT_EQ(g.tracks, c.tracks) << c.name;
            EXPECT_EQ(g.sectors, c.sectors) << c.name;
            EXPECT_EQ(g.heads, c.heads) << c.name;
        }
    }
}

// A path that does not exist and a path that is a folder both give 9; once a readable file holds a
// matching line the same call gives 0.
TEST(ImagesCfg, MissingFileGives9) {
    TempFolder dir;
    ImageGeometry g;
    EXPECT_EQ(ReadImagesCfgFile(dir / "images.cfg", "a.p32", g), 9);
    std::filesystem::create_directory(dir / "folder.cfg");
    EXPECT_EQ(ReadImagesCfgFile(dir / "folder.cfg", "a.p32", g), 9);
    TempFolder::WriteText(dir / "images.cfg", ".P32 80 36 2\n");
    EXPECT_EQ(ReadImagesCfgFile(dir / "images.cfg", "a.p32", g), 0);
}

// The join drops "." and empty parts, reads a backslash as a separator and a leading slash as the
// top, and applies ".." to dir. For example, "games" + "../disk.p32" gives "disk.p32", while
// "games" + "../../x" climbs one level above the top and fails. "games" + ".." is accepted and
// gives "", the top itself.
TEST(CardPath, JoinStaysBelowTheTop) {
    struct Case { const char* dir; const char* name; bool ok; const char* result; } cases[] = {
        {"", "disk.p32", true, "disk.p32"},
        {"games", "disk.p32", true, "games/disk.p32"},
        {"games", "../disk.p32", true, "disk.p32"},
        {"", "a/./b//c", true, "a/b/c"},
        {"", "a\\b", true, "a/b"},
        {"", "/etc/passwd", true, "etc/passwd"},
        {"", "..", false, ""},
        {"", "../x", false, ""},
        {"games", "../../x", false, ""},
        {"", "a/../../x", false, ""},
        {"a", "..\\..\\x", false, ""},
        {"games", "..", true, ""},
    };
    for (const Case& c : cases) {
        std::string r;
        EXPECT_EQ(JoinCardPath(c.dir, c.name, r), c.ok) << c.dir << " + " << c.name;
        if (c.ok) {
            EXPECT_EQ(r, c.result) << c.dir << " + " << c.name;
        }
    }
}

namespace {

// Whether the descriptor is open; closes it.
bool Opened(int fd) {
    // A negative descriptor is a failed open. Closing the descriptor otherwise keeps the case loop
    // from holding one open per case.
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

// Names are walked from the card's folder; links are followed only while they
// stay inside it.
TEST(CardPath, SymbolicLinksOutOfTheRootAreRefused) {
    TempFolder outside, card;
    TempFolder::Write(outside / "secret.p32", {1});
    std::filesystem::create_directory(card / "games");
    std::filesystem::create_directory(card / "games/deep");
    TempFolder::Write(card / "games/disk.p32", {2});
    ASSERT_EQ(symlink((outside / "secret.p32").c_str(), (card / "link.p32").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (card / "out").c_str()), 0);
    ASSERT_EQ(symlink("games/disk.p32", (card / "inner.p32").c_str()), 0);
    ASSERT_EQ(symlink((card / "games/disk.p32").c_str(), (card / "absolute.p32").c_str()), 0);
    ASSERT_EQ(symlink("../disk.p32", (card / "games/deep/up.p32").c_str()), 0);
    ASSERT_EQ(symlink("games", (card / "gamesdir").c_str()), 0);
    ASSERT_EQ(symlink("../..", (card / "games/deep/top").c_str()), 0);
    // A relative link that leaves the card's folder upward and then comes down into a folder of
    // the outside one's name. It is expected to be refused for the climb alone.
    const std::string climb = "../" + std::filesystem::path(outside.Path()).filename().string() + "/secret.p32";
    ASSERT_EQ(symlink(climb.c_str(), (card / "climb.p32").c_str()), 0);
    // Two links that name each other: the open has to fail rather than follow them without end.
    ASSERT_EQ(symlink("loop2", (card / "loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (card / "loop2").c_str()), 0);
    // A FIFO with an image's extension is expected to open neither as a file nor as a folder.
    mkfifo((card / "pipe.p32").c_str(), 0666);

    // The trailing slash on the card's path must not stop the folder from opening.
    CardFolder c(card.Path() + "/");
    ASSERT_TRUE(c.IsOpen());
    struct Case { const char* relative; bool file, folder; } cases[] = {
        {"games/disk.p32", true, false},
        {"inner.p32", true, false},              // a relative link inside
        {"absolute.p32", true, false},           // an absolute link into the card
        {"games/deep/up.p32", true, false},      // a link climbing, but not out
        {"gamesdir/disk.p32", true, false},      // through a folder link inside
        {"games/deep/top/games/disk.p32", true, false},
        {"", false, true},
        {"games", false, true},
        {"gamesdir", false, true},
        {"games/deep/top", false, true},         // the card's folder itself
        {"link.p32", false, false},
        {"out/secret.p32", false, false},
        {"out", false, false},
        {"climb.p32", false, false},             // climbs above the card's folder
        {"loop1", false, false},
        {"pipe.p32", false, false},
        {"missing.p32", false, false},
        {"games/disk.p32/x", false, false},
    };
    for (const Case& k : cases) {
        // Each name is tried both ways, and at most one way succeeds. The empty name opens the
        // card's folder as a folder.
        EXPECT_EQ(Opened(c.OpenFile(k.relative, O_RDONLY)), k.file) << k.relative;
        EXPECT_EQ(Opened(c.OpenFolder(k.relative)), k.folder) << k.relative;
    }
    // The folder of a new name: its last name is never followed.
    std::string last;
    // OpenParent opens the folder that holds the last name and hands that name back in last. Only
    // the folders on the way are checked, so "link.p32", a link out, still succeeds. "out/new.p32"
    // fails because its folder lies through a link out, and "" fails because it has no last name.
    EXPECT_TRUE(Opened(c.OpenParent("games/new.p32", last)));
    EXPECT_EQ(last, "new.p32");
    EXPECT_TRUE(Opened(c.OpenParent("gamesdir/new.p32", last)));
    EXPECT_TRUE(Opened(c.OpenParent("link.p32", last)));
    EXPECT_EQ(last, "link.p32");
    EXPECT_FALSE(Opened(c.OpenParent("out/new.p32", last)));
    EXPECT_FALSE(Opened(c.OpenParent("none/new.p32", last)));
    EXPECT_FALSE(Opened(c.OpenParent("", last)));
    // A missing folder and an empty path both leave the CardFolder unopened.
    EXPECT_FALSE(CardFolder(card / "missing").IsOpen());
    EXPECT_FALSE(CardFolder("").IsOpen());
}

// The expected listing puts bracketed folders first, then files, each sorted. It leaves out dot
// names, the read-only file, links (to files or to folders), FIFOs, and folders too long to show.
// The "games" listing holds only "[..]". A link to an outside folder lists as empty.
TEST(CardFolder, ListingSkipsWhatTheCardDoesNotShow) {
    TempFolder card, outside;
    std::filesystem::create_directory(card / "games");
    // 253 characters plus the two brackets makes 255 and is listed; the 254-character name makes
    // 256 and is not.
    std::filesystem::create_directory(card / std::string(253, 'd'));  // "[" + 253 + "]" fits
    std::filesystem::create_directory(card / std::string(254, 'e'));  // 256 with brackets: too long
    TempFolder::Write(card / "b.p32", {0});
    TempFolder::Write(card / "a.p32", {0});
    TempFolder::Write(card / ".hidden", {0});
    TempFolder::Write(card / "ro.p32", {0});
    // Mode 0444 makes the file read-only, and the expected listings leave it out.
    chmod((card / "ro.p32").c_str(), 0444);
    symlink((outside.Path()).c_str(), (card / "linkdir").c_str());
    symlink((card / "a.p32").c_str(), (card / "link.p32").c_str());
    mkfifo((card / "pipe").c_str(), 0666);

    const CardFolder c(card.Path());
    std::vector<std::string> expected = {"[" + std::string(253, 'd') + "]", "[games]", "a.p32", "b.p32"};
    EXPECT_EQ(ListCardFolder(c, "", true), expected);
    std::vector<std::string> sub = ListCardFolder(c, "games", false);
    EXPECT_EQ(sub, std::vector<std::string>{"[..]"});
    EXPECT_EQ(ListCardFolder(c, "linkdir", false), std::vector<std::string>{});
}

TEST(CardFolder, NewImageNeverReplacesAFile) {
    TempFolder card, outside;
    const CardFolder c(card.Path());
    std::string path = card / "new.p32";
    // 368640 bytes is 2880 blocks of 128, every byte set to 0xE5.
    ASSERT_TRUE(CreateNewImageFile(c, "new.p32", 368640, 0xE5));
    std::vector<uint8_t> data = TempFolder::Read(path);
    ASSERT_EQ(data.size(), 368640u);
    for (uint8_t b : data) ASSERT_EQ(b, 0xE5);
    TempFolder::Write(path, {1, 2, 3});
    EXPECT_FALSE(CreateNewImageFile(c, "new.p32", 368640, 0xE5));
    EXPECT_EQ(TempFolder::Read(path), (std::vector<uint8_t>{1, 2, 3}));
    // 100 is not a multiple of 128, so the call fails before any file is made.
    EXPECT_FALSE(CreateNewImageFile(c, "odd.p32", 100, 0xE5));  // not whole 128-byte blocks
    EXPECT_FALSE(TempFolder::Exists(card / "odd.p32"));
    // A link of that name, even a dangling one, is never written through.
    ASSERT_EQ(symlink((outside / "made.p32").c_str(), (card / "dangling.p32").c_str()), 0);
    EXPECT_FALSE(CreateNewImageFile(c, "dangling.p32", 368640, 0xE5));
    EXPECT_FALSE(TempFolder::Exists(outside / "made.p32"));
    // Pretending checks the same and creates nothing.
    EXPECT_TRUE(CreateNewImageFile(c, "pretend.p32", 368640, 0xE5, true));
    EXPECT_FALSE(TempFolder::Exists(card / "pretend.p32"));
    EXPECT_FALSE(CreateNewImageFile(c, "new.p32", 368640, 0xE5, true));
    // The two entries counted are new.p32 and the dangling link; pretend.p32 must not be among
    // them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(card.Path()), {}), 2) << "no temporary file is left";
}
