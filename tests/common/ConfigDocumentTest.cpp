/*
 * Tests ConfigDocument, which opens a configuration file from disk, refuses it when it is
 * unreadable, too large, too deep, another program's or of another version, and saves the edited
 * tree back. Each test writes kSample into a fresh per-test directory; a test opens it with Open
 * and the expected version, reads or edits through Root() with the Config helpers, then calls Save
 * or Deactivate, since a document destroyed while active writes itself back. Other cases check the
 * Problem() text, re-indenting on save, kept permissions and symlinks, whole files after failed
 * writes, and the %XX escaping of file names whose bytes are not XML text.
 */
#include "common/Config.h"
#include "common/ConfigDocument.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <locale.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The version Open is asked for; kSample's root carries the same text, so it opens as OpenOk.
const char* const kVersion = "3.1.4.15";

// Mixes a tab, two-space indents and a comment, so the save tests can show re-indenting while the
// comment stays; the Snapshot text holds a blank.
const char* const kSample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- settings -->\n"
    "<Orvik version=\"3.1.4.15\">\n"
    "\t<General language=\"English\" pause-on-focus-lost=\"false\"/>\n"
    "  <Screen x=\"10\" y=\"20\" size=\"double\"/>\n"
    "  <Debugger radix=\"hex\"><List source=\"sp\">4096</List>\n"
    "    <BreakPoints><BP1 active=\"true\">256</BP1></BreakPoints></Debugger>\n"
    "  <Snapshot>snaps/a b.psn</Snapshot>\n"
    "  <Recent>\n"
    "    <RecentFile>tapes/x.ptp</RecentFile>\n"
    "    <RecentFile>/home/u/y.psn</RecentFile>\n"
    "  </Recent>\n"
    "</Orvik>\n";

// Reads the bytes exactly as stored, so comparisons with written text see every byte.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text)
{
    // trunc replaces any older content in full.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name in the path keep concurrent runs and tests from sharing
        // files; remove_all clears a directory left by an earlier run.
        dir = fs::temp_directory_path() /
              ("orvik-configdoc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "Orvik.xml";
        WriteFile(file, kSample);
    }
    void TearDown() override
    {
        // A test may have pointed ConfigRoot at its document; clearing it here keeps it from
        // outliving that document.
        ConfigRoot = pugi::xml_node();
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing when a test has already removed
        // dir.
        fs::remove_all(dir, ec);
    }

    // Counts the directory's entries to show a save left no temporary file beside the
    // configuration.
    int FilesInDir() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            (void)e;
            ++n;
        }
        return n;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(ConfigFile, OpensAndReadsSections)
{
    ConfigDocument doc;
    ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    EXPECT_TRUE(doc.Active());
    // The helpers read through ConfigRoot, so it is pointed at the opened document's root first.
    ConfigRoot = doc.Root();
    EXPECT_EQ(ReadAttrString(ConfigSection("General"), "language"), "English");
    EXPECT_EQ(ReadAttrInt(ConfigSection("Screen"), "y", 0), 20);
    EXPECT_TRUE(AttrEquals(ConfigSection("Screen"), "size", "double"));
    pugi::xml_node debugger = ConfigSection("Debugger");
    EXPECT_EQ(ReadChildInt(debugger, "List", 0), 4096);
    EXPECT_EQ(ReadChildInt(FindChildElement(debugger, "BreakPoints"), "BP1", 0), 256);
    EXPECT_EQ(ReadElementText(ConfigSection("Snapshot")), "snaps/a b.psn");
    // Missing values read as their defaults.
    EXPECT_EQ(ReadAttrInt(ConfigSection("Options"), "page", 0), 0);
    EXPECT_TRUE(ReadAttrBool(ConfigSection("General"), "show-place-bar-on-file-dialog", true));
    // Deactivate before the document leaves scope keeps the file from being written back, as
    // ReleaseSavesUnlessDeactivated shows.
    doc.Deactivate();
}

TEST_F(ConfigFile, KeepsWhiteSpaceBetweenElements)
{
    ConfigDocument doc;
    ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    pugi::xml_node recent = FindChildElement(doc.Root(), "Recent");
    ASSERT_TRUE(recent);
    ASSERT_TRUE(recent.first_child());
    // With white space kept, the first child of Recent is the newline-and-indent text node, and
    // the element comes after it.
    EXPECT_EQ(recent.first_child().type(), pugi::node_pcdata);
    EXPECT_EQ(recent.first_child().next_sibling().type(), pugi::node_element);
    doc.Deactivate();
}

TEST_F(ConfigFile, RefusesUnreadableOrOtherVersion)
{
    struct Case {
        const char* what;
        std::string text;
        int expected;
    };
    // The cut-short case takes the first 200 bytes of kSample, which end inside the document, so
    // the parse fails.
    const Case cases[] = {
        {"not XML", "this is not XML", ConfigDocument::OpenUnreadable},
        {"cut short", std::string(kSample).substr(0, 200), ConfigDocument::OpenUnreadable},
        {"empty", "", ConfigDocument::OpenUnreadable},
        {"other version", "<Orvik version=\"3.1.4.16\"><General/></Orvik>", ConfigDocument::OpenVersionMismatch},
        {"no version", "<Orvik><General/></Orvik>", ConfigDocument::OpenVersionMismatch},
        {"version with blank", "<Orvik version=\"3.1.4.15 \"/>", ConfigDocument::OpenVersionMismatch},
        // Another program's document is never taken (and so never written over at exit),
        // whatever version it names.
        {"another program's document", "<Whatever version=\"3.1.4.15\"/>", ConfigDocument::OpenUnreadable},
        {"root name in other case", "<orvik version=\"3.1.4.15\"/>", ConfigDocument::OpenUnreadable},
    };
    for (const Case& c : cases) {
        WriteFile(file, c.text);
        {
            ConfigDocument doc;
            EXPECT_EQ(doc.Open(file.string(), kVersion), c.expected) << c.what;
            EXPECT_EQ(doc.Active(), c.expected == ConfigDocument::OpenOk) << c.what;
            // A refused document exposes no root, so no helper can write into it.
            if (!doc.Active()) {
                EXPECT_FALSE(doc.Root()) << c.what;
            }
            doc.Deactivate();
        }
        // Nothing is written back.
        EXPECT_EQ(ReadFile(file), c.text) << c.what;
    }
    ConfigDocument doc;
    // A missing file is also OpenUnreadable, not a result of its own.
    EXPECT_EQ(doc.Open((dir / "missing.xml").string(), kVersion), ConfigDocument::OpenUnreadable);
}

// What Open found wrong, in words that name the fault.
TEST_F(ConfigFile, ProblemSaysWhatIsWrong)
{
    struct Case {
        const char* what;
        std::string text;
        std::string problem;
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"blanks", "  \n\t\n", "holds only blanks"},
        {"not XML", "this is not XML", "not XML at line 1: no document element found"},
        {"tags crossed on line 3", "<Orvik version=\"3.1.4.15\">\n  <General>\n  </Screen>\n</Orvik>\n",
         "not XML at line 3: start-end tags mismatch"},
        {"cut short on line 2", "<Orvik version=\"3.1.4.15\">\n  <General", "not XML at line 2: error parsing start element tag"},
        {"another program's", "<svg version=\"3.1.4.15\"/>", "another program's document: its root element is <svg>, not <Orvik>"},
        {"other version", "<Orvik version=\"3.1.4.16\"/>", "version \"3.1.4.16\", where this program needs \"3.1.4.15\""},
        {"no version", "<Orvik/>", "no version, where this program needs \"3.1.4.15\""},
        {"good", kSample, ""},
    };
    for (const Case& c : cases) {
        WriteFile(file, c.text);
        ConfigDocument doc;
        doc.Open(file.string(), kVersion);
        EXPECT_EQ(doc.Problem(), c.problem) << c.what;
        EXPECT_EQ(doc.FileName(), file.string()) << c.what;
        doc.Deactivate();
        // Problem survives Deactivate, so a caller can still report it afterwards.
        EXPECT_EQ(doc.Problem(), c.problem) << c.what << " (kept after Deactivate)";
    }
    ConfigDocument doc;
    doc.Open((dir / "missing.xml").string(), kVersion);
    EXPECT_EQ(doc.Problem(), "missing");
    // Opening a directory path is refused with its own wording.
    doc.Open(dir.string(), kVersion);
    EXPECT_EQ(doc.Problem(), "a folder, not a file");
}

// An Orvik document whose root holds a chain of elements, levels deep in all
// (the root counting as the first level).
std::string Nested(size_t levels)
{
    // Builds levels - 1 nested a elements inside the root; reserve allows 9 bytes per level, above
    // the 7 of "<a>" and "</a>".
    std::string text = "<Orvik version=\"3.1.4.15\">\n";
    text.reserve(text.size() + levels * 9);
    for (size_t i = 1; i < levels; ++i)
        text += "<a>";
    for (size_t i = 1; i < levels; ++i)
        text += "</a>";
    return text + "\n</Orvik>\n";
}

TEST_F(ConfigFile, DeepNestingIsRefusedAtLoadAndTheFileKept)
{
    struct Case {
        size_t levels;
        bool taken;
    };
    // The shipped configuration goes 4 levels deep (Orvik, Model, Model-1, RomFile).
    const Case cases[] = {{1, true}, {4, true}, {64, true}, {65, false}, {3000, false}, {300000, false}};
    for (const Case& c : cases) {
        const std::string text = Nested(c.levels);
        WriteFile(file, text);
        {
            ConfigDocument doc;
            const int opened = doc.Open(file.string(), kVersion);
            EXPECT_EQ(opened == ConfigDocument::OpenOk, c.taken) << c.levels;
            if (c.taken) {
                EXPECT_EQ(doc.Problem(), "") << c.levels;
                // ElementDepth counts the root as one level, matching the count Nested was given.
                EXPECT_EQ(ConfigDocument::ElementDepth(doc.Document()), c.levels);
            } else {
                EXPECT_EQ(opened, ConfigDocument::OpenUnreadable) << c.levels;
                EXPECT_EQ(doc.Problem(), "elements nested " + std::to_string(c.levels) +
                                             " levels deep, where no configuration of this program goes "
                                             "deeper than 64")
                    << c.levels;
                EXPECT_FALSE(doc.Root());
            }
        }
        if (!c.taken)
            EXPECT_EQ(ReadFile(file), text) << c.levels << ": a refused file is left as it was";
        else
            EXPECT_LT(ReadFile(file).size(), 2 * text.size() + c.levels * 2 * ConfigDocument::kMaxDepth);
    }
}

// The saver takes any document the program could build, at any depth: it never
// recurses, and its text grows with the document, not with the square of its depth.
TEST_F(ConfigFile, SaverTakesAnyDepthInTimeAndSpaceOfTheDocument)
{
    // Each pass builds a chain under Chain with extra elements, far past the load limit, to show
    // saving is not held to it.
    for (const size_t extra : {size_t(100), size_t(3000), size_t(300000)}) {
        ConfigDocument doc;
        ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
        pugi::xml_node at = doc.Root().append_child("Chain");
        for (size_t i = 1; i < extra; ++i) {
            at = at.append_child("a");
            // Each link gets a text child, alternating blank and "t", so the saver meets both
            // whitespace-only and real text at every depth.
            at.append_child(pugi::node_pcdata).set_value(i % 2 ? "  \n  " : "t");
        }
        const size_t depth = ConfigDocument::ElementDepth(doc.Document());
        // The root, Chain and extra - 1 links give extra + 1 levels.
        ASSERT_EQ(depth, extra + 1);
        const std::string text = doc.SavedText();
        // The bound of 16 bytes per level leaves room for tags and text, but not for indentation
        // that grows with depth.
        EXPECT_LT(text.size(), std::string(kSample).size() + extra * 16) << extra;
        pugi::xml_document back;
        // The saved text must parse back to the same depth.
        ASSERT_TRUE(back.load_string(text.c_str())) << extra;
        EXPECT_EQ(ConfigDocument::ElementDepth(back), depth) << extra;
        doc.Deactivate();
    }
}

TEST_F(ConfigFile, AFileLargerThanAnyConfigurationIsRefusedUnread)
{
    WriteFile(file, "");
    // resize_file makes the file one byte over kMaxFileBytes without writing content; 16777217 is
    // 16 MiB (16777216) plus that byte.
    fs::resize_file(file, ConfigDocument::kMaxFileBytes + 1);
    ConfigDocument doc;
    EXPECT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenUnreadable);
    EXPECT_EQ(doc.Problem(), "16777217 bytes long, more than the 16 MiB a configuration may have");
    // The oversize file keeps its size, so Open neither rewrote nor truncated it.
    EXPECT_EQ(fs::file_size(file), ConfigDocument::kMaxFileBytes + 1);
}

TEST_F(ConfigFile, ReleaseSavesUnlessDeactivated)
{
    {
        ConfigDocument doc;
        ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
        ConfigRoot = doc.Root();
        // No Deactivate here: the end of the block destroys doc, which saves 333 into the file.
        WriteAttrInt(ConfigSection("Screen"), "x", 333);
    }
    EXPECT_FALSE(ConfigRoot);   // released documents leave no dangling root
    {
        ConfigDocument doc;
        ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
        EXPECT_EQ(ReadAttrInt(FindChildElement(doc.Root(), "Screen"), "x", 0), 333);
        WriteAttrInt(FindChildElement(doc.Root(), "Screen"), "x", 444);
        // Deactivated, so 444 is dropped and the file keeps 333.
        doc.Deactivate();
    }
    ConfigDocument doc;
    ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    EXPECT_EQ(ReadAttrInt(FindChildElement(doc.Root(), "Screen"), "x", 0), 333);
    doc.Deactivate();
}

TEST_F(ConfigFile, SavesIndentedAndKeepsContent)
{
    ConfigDocument doc;
    ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    pugi::xml_node recent = FindChildElement(doc.Root(), "Recent");
    // The new RecentFile goes first, so the saved order must show it above the two read from the
    // file.
    recent.prepend_child("RecentFile").append_child(pugi::node_pcdata).set_value("new.ptp");
    ASSERT_TRUE(doc.Save());
    const std::string text = ReadFile(file);
    // rfind at position 0 checks that the declaration opens the file.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
    EXPECT_NE(text.find("<!-- settings -->"), std::string::npos);
    // The tab-indented General line must come out indented by two spaces.
    EXPECT_NE(text.find("\n  <General language=\"English\""), std::string::npos) << text;
    EXPECT_NE(text.find("\n  <Debugger radix=\"hex\">\n    <List source=\"sp\">4096</List>\n"
                        "    <BreakPoints>\n      <BP1 active=\"true\">256</BP1>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  <Recent>\n    <RecentFile>new.ptp</RecentFile>\n"
                        "    <RecentFile>tapes/x.ptp</RecentFile>\n"
                        "    <RecentFile>/home/u/y.psn</RecentFile>\n  </Recent>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<Snapshot>snaps/a b.psn</Snapshot>"), std::string::npos);
    EXPECT_EQ(FilesInDir(), 1);   // no temporary file left behind
    doc.Deactivate();

    // Saving what was loaded from a saved file changes nothing.
    ConfigDocument again;
    ASSERT_EQ(again.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    // A freshly loaded saved file gives back the same text, so a load and save round trip is
    // stable.
    EXPECT_EQ(again.SavedText(), text);
    again.Deactivate();
}

TEST_F(ConfigFile, SaveKeepsPermissionsAndLinks)
{
    fs::path real = dir / "real.xml";
    fs::rename(file, real);
    // The configuration name becomes a symlink to real.xml with mode 0640; saving must write
    // through the link and keep both the link and the mode.
    fs::create_symlink(real, file);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ConfigDocument doc;
    ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    WriteAttrInt(FindChildElement(doc.Root(), "Screen"), "x", 77);
    ASSERT_TRUE(doc.Save());
    doc.Deactivate();
    EXPECT_TRUE(fs::is_symlink(file));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(ReadFile(real).find("x=\"77\""), std::string::npos);
}

// A write that fails part way (here: the file-size limit) reports failure and
// leaves the old file whole.
TEST_F(ConfigFile, FailedSaveLeavesTheFileWhole)
{
    ConfigDocument doc;
    ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    // A 4000-byte value makes the saved text larger than the 1024-byte file-size limit set below.
    WriteAttrString(FindChildElement(doc.Root(), "General"), "language", std::string(4000, 'L'));

    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = doc.Save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    // The file still holds kSample byte for byte, and no temporary file remains.
    EXPECT_EQ(ReadFile(file), kSample);
    EXPECT_EQ(FilesInDir(), 1);
    doc.Deactivate();
}

TEST_F(ConfigFile, SaveIntoMissingFolderFails)
{
    ConfigDocument doc;
    ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    // With dir gone, Save has no folder to write into and must not recreate it.
    fs::remove_all(dir);
    EXPECT_FALSE(doc.Save());
    EXPECT_FALSE(fs::exists(dir));
    doc.Deactivate();
    // An empty file name is refused as well.
    EXPECT_FALSE(ReplaceFileContents("", "x"));
}

// Whether text is XML 1.0 character data as a conforming reader takes it:
// UTF-8 (decoded by the C library) of the characters of XML's Char
// production only, with no character references.
bool IsXmlCharacterData(const std::string& text)
{
    // Decoding goes through a C.UTF-8 locale set for this thread with uselocale, and the previous
    // one is restored after; without that locale the check fails.
    locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!utf8)
        return false;
    const locale_t before = ::uselocale(utf8);
    std::mbstate_t state{};
    // Any character reference fails the check at once, since the text must hold the characters
    // themselves.
    bool ok = text.find("&#") == std::string::npos;
    for (size_t i = 0; ok && i < text.size();) {
        wchar_t c = 0;
        const size_t n = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        // mbrtowc returns 0 for a null character, -1 for an invalid sequence and -2 for a sequence
        // cut off at the end; each ends the check as not XML text.
        if (n == 0 || n == size_t(-1) || n == size_t(-2)) {
            ok = false;
            break;
        }
        const auto u = static_cast<uint32_t>(c);
        // XML 1.0 Char: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and
        // U+10000 to U+10FFFF; surrogates and U+FFFE and U+FFFF fail.
        ok = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
             (u >= 0x10000 && u <= 0x10FFFF);
        i += n;
    }
    ::uselocale(before);
    ::freelocale(utf8);
    return ok;
}

// A file name of any bytes, as element text: a name that is UTF-8 of what XML
// text holds is stored as it always was; any other gets escaped="true" and
// its other bytes, and '%', as %XX. The file stays well-formed and reads back
// to the same bytes.
TEST_F(ConfigFile, FileNamesOfAnyBytesStayWellFormedAndReadBack)
{
    struct Case {
        std::string name;
        std::string stored;  // the element's text in the file; empty: the name as it is
    };
    // Names that are already valid XML text are stored unchanged, '%' included; names with any
    // other byte get escaped="true" with those bytes and every '%' as %XX, so "100%" becomes
    // "100%25" only in an escaped name.
    const Case cases[] = {
        {"tapes/hra.ptp", ""},
        {"/home/u/p\xC3\xA1ska.ptp", ""},              // UTF-8
        {"/t/\xF0\x9F\x98\x80.ptp", ""},               // beyond the BMP
        {"100%41 tab\there.psn", ""},                  // '%' and a tab in a name that is text
        {"two\nlines.psn", ""},
        {"/home/u/caf\xE9.psn", "/home/u/caf%E9.psn"},  // Latin-1
        {"p\xE1ska 100%.ptp", "p%E1ska 100%25.ptp"},
        {"ctl\x01\x1F\x7F.ptp", "ctl%01%1F\x7F.ptp"},  // C0 controls; DEL is a character of XML
        {"cr\r.ptp", "cr%0D.ptp"},                     // a reader would make it a line feed
        {"\xEF\xBF\xBE\xEF\xBF\xBF.ptp", "%EF%BF%BE%EF%BF%BF.ptp"},  // U+FFFE, U+FFFF
        {"\xED\xA0\x80.ptp", "%ED%A0%80.ptp"},         // a surrogate
        {"\xC0\xAF.ptp", "%C0%AF.ptp"},                // an overlong '/'
        {"\xE1 and \xC3\xA1", "%E1 and \xC3\xA1"},     // what is UTF-8 stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from kSample, so one case's saved text does not feed the next.
        WriteFile(file, kSample);
        ConfigDocument doc;
        ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
        ASSERT_TRUE(WriteElementText(FindChildElement(doc.Root(), "Snapshot"), c.name));
        ASSERT_TRUE(doc.Save());
        doc.Deactivate();
        const std::string text = ReadFile(file);
        // Whatever bytes the name holds, the saved file must be valid UTF-8 XML text.
        EXPECT_TRUE(IsXmlCharacterData(text)) << text;
        if (c.stored.empty()) {
            EXPECT_EQ(text.find("escaped"), std::string::npos) << text;
        } else {
            // The mark is an attribute on Snapshot, placed directly before the escaped text.
            EXPECT_NE(text.find(" escaped=\"true\">" + c.stored + "</Snapshot>"), std::string::npos) << text;
        }
        ConfigDocument again;
        ASSERT_EQ(again.Open(file.string(), kVersion), ConfigDocument::OpenOk);
        EXPECT_EQ(ReadElementText(FindChildElement(again.Root(), "Snapshot")), c.name);
        // The reopened document saves to the same text, so escaping is stable across load and
        // save.
        EXPECT_EQ(again.SavedText(), text);
        again.Deactivate();
    }
}

// A file of earlier versions reads as it did: without the mark, a text is the
// name, '%' and all; a plain name written over an escaped one drops the mark.
TEST_F(ConfigFile, TextsWithoutTheMarkReadAsTheyAre)
{
    std::string sample = kSample;
    // Makes the Snapshot text one with "%25" but no mark, and marks the first RecentFile escaped;
    // 13 and 23 are the lengths of the texts replaced.
    sample.replace(sample.find("snaps/a b.psn"), 13, "snaps/100%25.psn");
    sample.replace(sample.find("<RecentFile>tapes/x.ptp"), 23, "<RecentFile escaped=\"true\">tapes/x%FF.ptp");
    WriteFile(file, sample);
    ConfigDocument doc;
    ASSERT_EQ(doc.Open(file.string(), kVersion), ConfigDocument::OpenOk);
    pugi::xml_node snapshot = FindChildElement(doc.Root(), "Snapshot");
    pugi::xml_node recent = FindChildElement(FindChildElement(doc.Root(), "Recent"), "RecentFile");
    // Without the mark, "%25" stays three characters.
    EXPECT_EQ(ReadElementText(snapshot), "snaps/100%25.psn");
    // With the mark, %FF is decoded back into a single byte.
    EXPECT_EQ(ReadElementText(recent), "tapes/x\xFF.ptp");
    ASSERT_TRUE(WriteElementText(recent, "tapes/y.ptp"));
    ASSERT_TRUE(doc.Save());
    doc.Deactivate();
    const std::string text = ReadFile(file);
    // Writing a plain name over the escaped RecentFile drops the mark, and the unmarked Snapshot
    // is saved as it was read.
    EXPECT_NE(text.find("<Snapshot>snaps/100%25.psn</Snapshot>"), std::string::npos) << text;
    EXPECT_NE(text.find("<RecentFile>tapes/y.ptp</RecentFile>"), std::string::npos) << text;
}

} // namespace
