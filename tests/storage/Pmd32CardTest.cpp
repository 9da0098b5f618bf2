/*
 * Tests for the Pmd32 unit's card commands, sent over the link that the Pmd32Link fixture sets up.
 * SetUp builds a card folder inside the fixture's temporary dir, with images, an images.cfg
 * geometry table and two symlinks that lead outside the card. Helper methods wrap the
 * single-letter commands: 'H' mount, 'M' change folder, 'N' new image, 'K' current folder, 'G'
 * drive name, 'P' geometry and 'L' listing. Each test then checks the result byte the unit sends
 * back and the state on the host. Together the tests pin down the result codes and show that no
 * name, whatever its form, reaches a file outside the card.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "Pmd32Link.h"

namespace {

class Pmd32Card : public Pmd32Link {
protected:
    // The base SetUp runs first because it creates dir and unit, which are used below. The root is
    // set before Connect, so the link starts with the card already in place.
    void SetUp() override {
        Pmd32Link::SetUp();
        card = dir / "card";
        std::filesystem::create_directories(card + "/games/deep");
        // The file uses CRLF endings and has a '*' line that holds no geometry. .X18 leaves out
        // its third number, and the tests later see it as 2. NewImage refuses the .BAD line with
        // 99 by answering 11.
        TempFolder::WriteText(card + "/images.cfg",
                              "* geometry per extension\r\n.P32 80 36 2\r\n.X18 80 18\r\n.BAD 80 99\r\n");
        TempFolder::Write(card + "/games/disk.p32", Pattern(kImageSize, 21));
        TempFolder::Write(card + "/top.p32", Pattern(kImageSize, 22));
        TempFolder::Write(card + "/plain.dsk", Pattern(1024, 23));
        TempFolder::Write(dir / "outside.p32", Pattern(kImageSize, 24));
        std::filesystem::create_directory(dir / "outdir");
        TempFolder::Write(dir / "outdir/secret.p32", Pattern(kImageSize, 25));
        // These links sit inside the card but point at a file and a folder outside it. Every test
        // that uses them expects a refusal.
        ASSERT_EQ(symlink((dir / "outside.p32").c_str(), (card + "/link.p32").c_str()), 0);
        ASSERT_EQ(symlink((dir / "outdir").c_str(), (card + "/linkdir").c_str()), 0);
        unit->SetRoot(1, card);
        Connect();
    }
    // The command is 'H', drive and protect flag, followed by the name that WithString adds. The
    // reply is the single result byte, where 0 means mounted.
    uint8_t Mount(int drive, uint8_t protect, const std::string& name) {
        Command(WithString({'H', static_cast<uint8_t>(drive), protect}, name));
        return Result();
    }
    uint8_t ChangeDir(const std::string& name) {
        Command(WithString({'M'}, name));
        return Result();
    }
    uint8_t NewImage(const std::string& name) {
        Command(WithString({'N'}, name));
        return Result();
    }
    // The 'K' reply starts with 0x33 and then gives the folder's text. An empty text means the top
    // of the card.
    std::string CurrentDir() {
        Command({'K'});
        EXPECT_EQ(Recv(), 0x33);
        return Text();
    }
    // [writeProtect, name] of a drive, or "error n".
    std::string DriveName(int drive, uint8_t* protect = nullptr) {
        Command({'G', static_cast<uint8_t>(drive)});
        uint8_t r = Result();
        if (r != 0) return "error " + std::to_string(r);
        uint8_t wp = Recv();
        if (protect) *protect = wp;
        uint8_t n = Recv();
        std::vector<uint8_t> v = Recv(n);
        // The last byte is the XOR of the protect byte, the length and every name byte. For
        // example, wp 1 with the one-letter name "a" (0x61) gives 1 ^ 1 ^ 0x61 = 0x61.
        uint8_t x = wp ^ n;
        for (uint8_t b : v) x ^= b;
        EXPECT_EQ(Recv(), x);
        return std::string(v.begin(), v.end());
    }
    std::vector<uint8_t> Geometry(int drive) {
        Command({'P', static_cast<uint8_t>(drive)});
        EXPECT_EQ(Result(), 0);
        return Data(3);
    }
    std::vector<std::string> List() {
        std::vector<std::string> names;
        // Flag 0 starts the listing and flag 1 asks for the next name each time after that. An
        // empty text ends the list, and the cap of 50 keeps a list that never ends from looping
        // forever.
        for (uint8_t flag = 0;; flag = 1) {
            Command({'L', flag});
            EXPECT_EQ(Recv(), 0x33);
            std::string s = Text();
            if (s.empty() || names.size() > 50) break;
            names.push_back(s);
        }
        return names;
    }
    std::string card;
};

}  // namespace

// The root always ends in exactly one slash. A slash that is already there is not doubled, and
// backslashes become forward slashes.
TEST_F(Pmd32Card, RootGetsOneTrailingSlash) {
    EXPECT_EQ(unit->GetRoot(), card + "/");
    unit->SetRoot(1, card + "/");
    EXPECT_EQ(unit->GetRoot(), card + "/");
    unit->SetRoot(1, "C:\\card");
    EXPECT_EQ(unit->GetRoot(), "C:/card/");
}

TEST_F(Pmd32Card, ChangesDirectory) {
    EXPECT_EQ(CurrentDir(), "");
    // Each case runs on from the state the last one left. A failing change answers 6 and leaves
    // the folder as it was, whether it leaves the root, names a file or a missing folder, or goes
    // through a link.
    struct Case { const char* name; uint8_t result; const char* after; } cases[] = {
        {"..", 6, ""},          // at the top
        {"", 6, ""},
        {".", 0, ""},
        {"games", 0, "games"},
        {"deep", 0, "games/deep"},
        {".", 0, "games/deep"},
        {"..", 0, "games"},
        {"nothing", 6, "games"},
        {"disk.p32", 6, "games"},  // a file is no folder
        {"../..", 6, "games"},
        {"deep/../../..", 6, "games"},
        {"../linkdir", 6, "games"},
        {"..", 0, ""},
        {"linkdir", 6, ""},
        {"/games", 0, "games"},  // taken below the root, never from the host's top
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeDir(c.name), c.result) << c.name;
        EXPECT_EQ(CurrentDir(), c.after) << c.name;
    }
}

TEST_F(Pmd32Card, LongFolderPathsAreRefused) {
    std::string name(60, 'f');
    std::filesystem::create_directories(card + "/games/" + name);
    // "games/" plus 60 letters is 66 bytes, which is past the limit of 63 that
    // MountResultsFromImagesCfg shows, so the answer is 7 rather than 6.
    EXPECT_EQ(ChangeDir("games/" + name), 7);
    EXPECT_EQ(CurrentDir(), "");
}

TEST_F(Pmd32Card, MountsFromTheCard) {
    EXPECT_EQ(Mount(1, 1, "games/disk.p32"), 0);
    uint8_t wp = 0;
    EXPECT_EQ(DriveName(1, &wp), "games/disk.p32");
    EXPECT_EQ(wp, 1);
    EXPECT_EQ(Geometry(1), (std::vector<uint8_t>{80, 36, 2}));
    // Inside the folder the name loses the folder's prefix.
    ASSERT_EQ(ChangeDir("games"), 0);
    // The name is given relative to the current folder and keeps the slash after the prefix that
    // was cut off.
    EXPECT_EQ(DriveName(1), "/disk.p32");
    EXPECT_EQ(Mount(0, 0, "disk.p32"), 0);

    // The mounted image is readable through its drive bits (B = 10b).
    Command({'R', 0x80 | 2, 1});
    ASSERT_EQ(Result(), 0);
    std::vector<uint8_t> s = Data(128);
    std::vector<uint8_t> image = Pattern(kImageSize, 21);
    EXPECT_TRUE(std::equal(s.begin(), s.end(), image.begin() + Offset(1, 2)));

    // Length FFh sets the protection, length 0 unmounts.
    Command({'H', 1, 0, 0xFF});
    EXPECT_EQ(Result(), 0);
    DriveName(1, &wp);
    EXPECT_EQ(wp, 0);
    Command({'H', 1, 0, 0x00});
    EXPECT_EQ(Result(), 0);
    EXPECT_EQ(DriveName(1), "");
    EXPECT_EQ(Geometry(1), (std::vector<uint8_t>{0, 0, 0}));

    // Drives 4, 7 and 9 all answer 5, so only drives 0 to 3 are accepted by 'H', 'G' and 'P'.
    EXPECT_EQ(Mount(4, 0, "disk.p32"), 5);
    EXPECT_EQ(DriveName(7), "error 5");
    Command({'P', 9});
    EXPECT_EQ(Result(), 5);
}

TEST_F(Pmd32Card, MountRefusesEveryEscape) {
    // Each of these names leaves the card, goes through a link or names no file. All of them
    // answer 6 with the drive still empty.
    const char* names[] = {
        "../outside.p32", "games/../../outside.p32", "link.p32", "linkdir/secret.p32",
        "..\\outside.p32", "games/deep/../../../outside.p32", "missing.p32",
    };
    for (const char* name : names) {
        EXPECT_EQ(Mount(2, 0, name), 6) << name;
        EXPECT_EQ(DriveName(2), "") << name;
    }
    // An absolute host path is taken below the card's root.
    EXPECT_EQ(Mount(2, 0, dir / "outside.p32"), 6);
    EXPECT_EQ(DriveName(2), "");
}

TEST_F(Pmd32Card, MountResultsFromImagesCfg) {
    // The codes are 12 when images.cfg has no line for the extension, 11 for a bad line, 9 when
    // there is no images.cfg and 7 when the name is too long.
    EXPECT_EQ(Mount(0, 0, "plain.dsk"), 12);  // no line for .dsk
    EXPECT_EQ(DriveName(0), "");
    EXPECT_EQ(Mount(0, 0, std::string(70, 'x') + ".p32"), 7);
    ASSERT_EQ(ChangeDir("games"), 0);
    // The 53 letters plus ".p32" make 57 bytes, and "games/" brings the path to 63, which is still
    // allowed, so only the missing file answers 6. With 54 letters the path is 64 bytes and the
    // answer is 7.
    EXPECT_EQ(Mount(0, 0, std::string(53, 'x') + ".p32"), 6);  // "games/" + 57 = 63: only missing
    EXPECT_EQ(Mount(0, 0, std::string(54, 'x') + ".p32"), 7);  // 64
    TempFolder::WriteText(card + "/images.cfg", ".P32 80\n");
    // A line with only the track count is malformed, so the answer is 11.
    EXPECT_EQ(Mount(0, 0, "disk.p32"), 11);
    std::filesystem::remove(card + "/images.cfg");
    EXPECT_EQ(Mount(0, 0, "disk.p32"), 9);
}

// images.cfg is asked before the image file is looked for: a missing file,
// a folder or a file outside the card answers 12, 11 or 9 first when the
// extension has no good line.
TEST_F(Pmd32Card, MountAsksImagesCfgBeforeTheFile) {
    // Mounting top.p32 first fills the drive, so each case below also shows that a failed mount
    // empties it.
    ASSERT_EQ(Mount(1, 0, "top.p32"), 0);
    struct Case {
        const char* cfg;  // nullptr: no images.cfg
        const char* name;
        uint8_t expected;
    };
    const Case cases[] = {
        {".P32 80 36 2\n", "missing.dsk", 12},
        {".P32 80 36 2\n", "games.dsk", 12},
        {".P32 80 36 2\n", "../outside.dsk", 12},
        {".P32 80 36 2\n.DSK 80\n", "missing.dsk", 11},
        {".P32 80 36 2\n.DSK 80\n", "games/deep.dsk", 11},
        {nullptr, "missing.p32", 9},
        {nullptr, "games", 9},
        {".P32 80 36 2\n.DSK 40 9\n", "missing.dsk", 6},
        {".P32 80 36 2\n", "missing.p32", 6},
    };
    // These folders carry image extensions, which shows that the images.cfg answer also comes
    // before any check for a folder.
    std::filesystem::create_directory(card + "/games.dsk");
    std::filesystem::create_directory(card + "/games/deep.dsk");
    for (const Case& c : cases) {
        if (c.cfg)
            TempFolder::WriteText(card + "/images.cfg", c.cfg);
        else
            std::filesystem::remove(card + "/images.cfg");
        EXPECT_EQ(Mount(1, 0, c.name), c.expected) << c.name;
        EXPECT_EQ(DriveName(1), "") << "the drive is left empty";
    }
}

TEST_F(Pmd32Card, CreatesNewImagesOnly) {
    // A new image gets its size from the extension's geometry and is filled with 0xE5 bytes.
    EXPECT_EQ(NewImage("new.p32"), 0);
    std::vector<uint8_t> made = TempFolder::Read(card + "/new.p32");
    ASSERT_EQ(made.size(), static_cast<size_t>(kImageSize));
    EXPECT_EQ(std::count(made.begin(), made.end(), 0xE5), kImageSize);

    EXPECT_EQ(NewImage("games/x.x18"), 0);  // 80 x 18 x 128
    EXPECT_EQ(TempFolder::Read(card + "/games/x.x18").size(), 184320u);

    // Never over an existing file, mounted or not.
    ASSERT_EQ(Mount(0, 0, "top.p32"), 0);
    // An existing name answers 8 even while it is mounted, and both files keep their patterns.
    EXPECT_EQ(NewImage("top.p32"), 8);
    EXPECT_EQ(NewImage("games/disk.p32"), 8);
    EXPECT_EQ(TempFolder::Read(card + "/top.p32"), Pattern(kImageSize, 22));
    EXPECT_EQ(TempFolder::Read(card + "/games/disk.p32"), Pattern(kImageSize, 21));
    // link.p32 exists as a link, so the answer is 8 and the file outside the card keeps its
    // pattern.
    EXPECT_EQ(NewImage("link.p32"), 8);
    EXPECT_EQ(TempFolder::Read(dir / "outside.p32"), Pattern(kImageSize, 24));

    // A name that is empty, leaves the card, goes through a link or uses a folder that does not
    // exist answers 8. The extension and length checks answer 12, 11 or 7 as they do for a mount.
    struct Case { std::string name; uint8_t result; } cases[] = {
        {"", 8},
        {"../evil.p32", 8},
        {"games/../../evil.p32", 8},
        {"linkdir/evil.p32", 8},
        {"nofolder/evil.p32", 8},
        {"evil.dsk", 12},
        {"evil.bad", 11},
        {std::string(64, 'e') + ".p32", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(NewImage(c.name), c.result) << c.name;
    EXPECT_FALSE(TempFolder::Exists(dir / "evil.p32"));
    EXPECT_FALSE(TempFolder::Exists(dir / "outdir/evil.p32"));
    EXPECT_FALSE(TempFolder::Exists(card + "/evil.dsk"));
}

TEST_F(Pmd32Card, ListsTheCurrentFolder) {
    TempFolder::Write(card + "/.hidden.p32", {0});
    // Dot files are left out, folders are shown in brackets and names come back sorted. "[..]"
    // appears only below the top.
    std::vector<std::string> top = {"[games]", "images.cfg", "plain.dsk", "top.p32"};
    EXPECT_EQ(List(), top);
    ASSERT_EQ(ChangeDir("games"), 0);
    std::vector<std::string> games = {"[..]", "[deep]", "disk.p32"};
    EXPECT_EQ(List(), games);
    // Continuing after the end keeps answering [0].
    Command({'L', 1});
    EXPECT_EQ(Recv(), 0x33);
    EXPECT_EQ(Text(), "");
}

// Host names go over the wire as their UTF-8 bytes, and come back the same way.
TEST_F(Pmd32Card, NamesTravelAsTheirUtf8Bytes) {
    const std::string name = "hra\xC4\x8D.p32";  // "hrač.p32"
    TempFolder::Write(card + "/" + name, Pattern(kImageSize, 26));
    const std::vector<std::string> top = List();
    EXPECT_NE(std::find(top.begin(), top.end(), name), top.end());
    EXPECT_EQ(Mount(0, 0, name), 0);
    EXPECT_EQ(DriveName(0), name);
}

TEST_F(Pmd32Card, SectorLimitsFromTheGeometry) {
    TempFolder::Write(card + "/odd.x18", Pattern(184320, 30));
    ASSERT_EQ(Mount(0, 0, "odd.x18"), 0);
    EXPECT_EQ(Geometry(0), (std::vector<uint8_t>{80, 18, 2}));
    // The second byte counts sectors from 1, and 512 data bytes plus one more byte follow.
    // Starting at 16, four sectors would reach sector 19 of 18, so the answer is 4 and nothing is
    // written.
    std::vector<uint8_t> cmd = {'S', 16, 0};  // sectors 16..19 of 18
    cmd.resize(3 + 513, 0x44);
    Command(cmd);
    EXPECT_EQ(Result(), 4);
    EXPECT_EQ(TempFolder::Read(card + "/odd.x18"), Pattern(184320, 30));
    cmd[1] = 13;  // sectors 12..15
    Command(cmd);
    EXPECT_EQ(Result(), 0);
    std::vector<uint8_t> image = TempFolder::Read(card + "/odd.x18");
    ASSERT_EQ(image.size(), 184320u);
    // A start of 13 writes bytes 12*128 = 1536 to 2047. Byte 2048 must keep the old pattern.
    EXPECT_EQ(std::count(image.begin() + 12 * 128, image.begin() + 16 * 128, 0x44), 512);
    EXPECT_EQ(image[16 * 128], Pattern(184320, 30)[16 * 128]);
}

TEST_F(Pmd32Card, LongNamesFitTheLengthByte) {
    // A host path far longer than 255 bytes, mounted by the configuration.
    std::string deep = dir.Path();
    for (int i = 0; i < 3; ++i) deep += "/" + std::string(100, 'p');
    std::filesystem::create_directories(deep);
    TempFolder::Write(deep + "/d.p32", Pattern(kImageSize, 31));
    // MountImage takes a host path directly, outside the card's root. Only the 'G' reply has to
    // cut the name down to 255 bytes, the most its length byte can hold.
    ASSERT_EQ(unit->MountImage(3, deep + "/d.p32", 0), 0);
    std::string name = DriveName(3);
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name, (deep + "/d.p32").substr(0, 255));
}

TEST_F(Pmd32Card, MountFailureKeepsTheConfiguredPath) {
    std::filesystem::remove(card + "/images.cfg");
    std::string path = card + "/top.p32";
    // With no images.cfg the mount fails with 9 and no handle is open. The unit still keeps the
    // result, and MountFailureKeepsPath is true for both 9 and 12.
    int r = unit->MountImage(0, path, 0);
    EXPECT_EQ(r, 9);
    EXPECT_EQ(unit->Drive(0).handle, -1);
    EXPECT_EQ(unit->GetMountResult(0), 9);
    EXPECT_TRUE(Pmd32::MountFailureKeepsPath(r));
    TempFolder::WriteText(card + "/images.cfg", ".DCZ 80 36 2\n");
    r = unit->MountImage(0, path, 0);
    EXPECT_EQ(r, 12);
    EXPECT_TRUE(Pmd32::MountFailureKeepsPath(r));
}

// Without a card folder the extended commands answer as for a missing card:
// nothing of the host is listed, entered, mounted or created.
TEST_F(Pmd32Card, NoRootListsAndCreatesNothing) {
    // Working from inside the card means a name that fell back to the working folder would find
    // top.p32 there. The last line moves back to "/".
    ASSERT_EQ(chdir(card.c_str()), 0);  // a relative name must not reach the working folder
    unit->SetRoot(1, "");
    EXPECT_FALSE(unit->HasCard());
    EXPECT_EQ(unit->GetRoot(), "");
    EXPECT_EQ(List(), std::vector<std::string>{});
    struct Case { std::string name; uint8_t result; } dirs[] = {
        {"games", 6}, {"/", 6}, {"/etc", 6}, {"..", 6}, {"", 6}, {".", 0}};
    for (const Case& c : dirs) {
        EXPECT_EQ(ChangeDir(c.name), c.result) << c.name;
        EXPECT_EQ(CurrentDir(), "") << c.name;
    }
    struct Case2 { std::string name; uint8_t result; } mounts[] = {
        {"top.p32", 9}, {"/etc/passwd", 9}, {"games/disk.p32", 9}};
    for (const Case2& c : mounts) {
        EXPECT_EQ(Mount(0, 0, c.name), 9) << c.name;
        EXPECT_EQ(DriveName(0), "") << c.name;
    }
    // The card's entries are counted before the two NewImage calls so that any creation there
    // would show.
    const auto before = std::distance(std::filesystem::directory_iterator(card), {});
    EXPECT_EQ(NewImage("fresh.p32"), 9);
    EXPECT_EQ(NewImage("/tmp/fresh.p32"), 9);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(card), {}), before);
    EXPECT_FALSE(TempFolder::Exists("/fresh.p32"));
    EXPECT_FALSE(TempFolder::Exists("/tmp/fresh.p32"));
    ASSERT_EQ(chdir("/"), 0);
}

// A program on the host keeps switching links in the card between a file or
// folder inside and one outside while the unit mounts, reads, writes, lists and
// creates through them. Whatever the moment, nothing outside the card is read,
// written, listed or created.
TEST_F(Pmd32Card, LinksSwitchedDuringCommandsNeverLeadOutside) {
    TempFolder::Write(card + "/games/secret.p32", Pattern(kImageSize, 27));
    TempFolder::Write(dir / "outdir/only-outside.p32", {0});
    // The .TNY line gives new images of one sector, so each round's NewImage costs little.
    TempFolder::WriteText(card + "/images.cfg", ".P32 80 36 2\r\n.TNY 1 1 0\r\n");  // new images of one sector
    const std::string outsideFile = dir / "outside.p32", outsideSecret = dir / "outdir/secret.p32";
    struct stat before[2];
    ASSERT_EQ(stat(outsideFile.c_str(), &before[0]), 0);
    ASSERT_EQ(stat(outsideSecret.c_str(), &before[1]), 0);
    const auto outdirEntries = std::distance(std::filesystem::directory_iterator(dir / "outdir"), {});

    // Each switch puts a new link in place at once (renamed over the old one).
    std::atomic<bool> stop{false};
    // Odd passes point each link outside and even passes point it inside. The link is made under a
    // temporary name and then renamed over the old one, so a link is in place at every moment. The
    // inside targets are relative and resolve within the card folder.
    std::thread host([&] {
        const std::string fileLink = dir / "file-link", folderLink = dir / "folder-link";
        for (unsigned i = 0; !stop.load(); ++i) {
            const bool out = (i & 1) != 0;
            symlink(out ? outsideFile.c_str() : "top.p32", fileLink.c_str());
            rename(fileLink.c_str(), (card + "/sw.p32").c_str());
            symlink(out ? (dir / "outdir").c_str() : "games", folderLink.c_str());
            rename(folderLink.c_str(), (card + "/swdir").c_str());
        }
    });

    const std::vector<uint8_t> top = Pattern(kImageSize, 22), secret = Pattern(kImageSize, 27);
    int mounted = 0, outsideRead = 0, outsideListed = 0;
    // A read that fails is not counted. A sector that differs from the inside image counts as a
    // read from outside.
    auto readBack = [&](uint8_t driveBits, const std::vector<uint8_t>& inside) {
        Command({'R', driveBits, 1});
        if (Result() != 0) return;
        const std::vector<uint8_t> s = Data(128);
        if (!std::equal(s.begin(), s.end(), inside.begin() + Offset(1, 0))) ++outsideRead;
    };
    // At least four commands a round: two mounts, a change of folder, a new image.
    for (int round = 0; round < 3000; ++round) {
        // A mount can fail when the link points outside at that moment. Only successful mounts go
        // on to read and write.
        if (Mount(0, 0, "sw.p32") == 0) {
            ++mounted;
            readBack(0x00, top);
            std::vector<uint8_t> w = {'W', 0x00, 2};
            w.resize(3 + 128, static_cast<uint8_t>(round));
            Command(w);
            Result();
        }
        if (Mount(1, 0, "swdir/secret.p32") == 0) {
            ++mounted;
            readBack(0x80, secret);  // drive B
        }
        if (ChangeDir("swdir") == 0) {
            const std::vector<std::string> names = List();
            if (std::find(names.begin(), names.end(), "only-outside.p32") != names.end()) ++outsideListed;
            EXPECT_EQ(ChangeDir(".."), 0);
        }
        // The result is ignored. What matters is that outdir gains no file, which the last check
        // tests.
        NewImage("swdir/n" + std::to_string(round) + ".tny");
    }
    stop = true;
    host.join();
    // Both drives are unmounted before the host files are inspected.
    unit->Unmount(0);
    unit->Unmount(1);

    EXPECT_GT(mounted, 0) << "the links inside the card must still work";
    EXPECT_EQ(outsideRead, 0);
    EXPECT_EQ(outsideListed, 0);
    // Unchanged contents and modification times show that no write reached either file outside the
    // card.
    EXPECT_TRUE(TempFolder::Read(outsideFile) == Pattern(kImageSize, 24)) << "written outside";
    EXPECT_TRUE(TempFolder::Read(outsideSecret) == Pattern(kImageSize, 25)) << "written outside";
    struct stat after[2];
    ASSERT_EQ(stat(outsideFile.c_str(), &after[0]), 0);
    ASSERT_EQ(stat(outsideSecret.c_str(), &after[1]), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(after[i].st_mtim.tv_sec, before[i].st_mtim.tv_sec) << i;
        EXPECT_EQ(after[i].st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << i;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "outdir"), {}), outdirEntries)
        << "an image was created outside the card";
}
