/*
 * Checks the configuration file that the build places in the program folder. It must open with the
 * program's version, hold every element of a fixed tree with its default attributes and text, hold
 * no element outside that tree, and give the config readers the expected values. Tree() drives
 * both the presence test and the absence test. Walk turns a slash path into an element. Each test
 * opens the file in SetUp and points ConfigRoot at its root, so that ConfigSection and the Read
 * helpers see this document. TearDown clears ConfigRoot and deactivates the document.
 */
#include "common/Config.h"
#include "common/ConfigDocument.h"

#include "Version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One expected attribute of an element. A null value checks only that the attribute exists, as for
// Sound's out-type, whose value is checked separately in ReadersGetTheDocumentedValues.
struct Attr {
    const char* name;
    const char* value;   // nullptr: any value
};

// One expected element. An empty attrs list checks only that the element exists, and text ""
// requires the element's text to read as empty.
struct Element {
    const char* path;    // slash-separated from the root element
    std::vector<Attr> attrs;
    const char* text;    // expected element text, nullptr: not checked
};

// The configuration tree with the values a reader assumes when they are missing.
const std::vector<Element>& Tree()
{
    // Built once and shared by HoldsEverySectionWithItsDefaults and HoldsNothingBeyondTheTree. The
    // second test compares whole path strings against these entries, so any element added to the
    // shipped file needs its exact path listed here.
    static const std::vector<Element> tree = {
        {"General",
         {{"language", "English"},
          {"pause-on-focus-lost", "false"},
          {"show-hint-in-debugger", "false"},
          {"show-place-bar-on-file-dialog", "true"},
          {"show-info-on-enter-full-screen", "true"}},
         nullptr},
        {"Options", {{"x", "0"}, {"y", "0"}, {"page", "0"}}, nullptr},
        {"Screen",
         {{"x", "0"},
          {"y", "0"},
          {"size", "triple"},
          {"half-pass", "b50"},
          {"color-profile", "multicolor"},
          {"color-pallette", "defined"},
          {"attr00", "white"},
          {"attr01", "white"},
          {"attr10", "white"},
          {"attr11", "white"},
          {"video-cpu-interrupt", "false"}},
         nullptr},
        {"Model", {{"current", "Model-C2717"}}, nullptr},
        {"Model/Model-1", {}, nullptr},
        {"Model/Model-1/RomFile", {}, ""},
        {"Model/Model-1/RomModule", {{"inserted", "false"}, {"name", ""}}, nullptr},
        {"Model/Model-2", {}, nullptr},
        {"Model/Model-2/RomFile", {}, ""},
        {"Model/Model-2/RomModule", {{"inserted", "false"}, {"name", ""}}, nullptr},
        {"Model/Model-2A", {{"ram256k", "false"}}, nullptr},
        {"Model/Model-2A/RomFile", {}, ""},
        {"Model/Model-2A/RomModule", {{"inserted", "false"}, {"name", ""}}, nullptr},
        {"Model/Model-3", {{"compatibility-mode", "false"}, {"ram256k", "false"}}, nullptr},
        {"Model/Model-3/RomFile", {}, ""},
        {"Model/Model-3/RomModule", {{"inserted", "false"}, {"name", ""}}, nullptr},
        {"Model/Model-Mato", {}, nullptr},
        {"Model/Model-Mato/RomFile", {}, ""},
        {"Model/Model-Alfa", {}, nullptr},
        {"Model/Model-Alfa/RomFile", {}, ""},
        {"Model/Model-Alfa/RomModule", {{"inserted", "false"}, {"name", ""}}, nullptr},
        {"Model/Model-Alfa2", {}, nullptr},
        {"Model/Model-Alfa2/RomFile", {}, ""},
        {"Model/Model-Alfa2/RomModule", {{"inserted", "false"}, {"name", ""}}, nullptr},
        {"Model/Model-C2717", {}, nullptr},
        {"Model/Model-C2717/RomFile", {}, ""},
        {"Model/Model-C2717/RomModule", {{"inserted", "false"}, {"name", ""}}, nullptr},
        {"RomPackages", {}, nullptr},
        {"Sound",
         {{"out-type", nullptr},
          {"device-index", "-1"},
          {"volume-speaker", "90"},
          {"volume-tape", "50"},
          {"volume-sound-if", "90"},
          {"sound-if", "none"},
          {"mute", "false"}},
         nullptr},
        {"Controls", {}, nullptr},
        {"Controls/Keyboard", {{"change-zy", "false"}, {"use-numpad", "false"}, {"mato-ctrl", "false"}}, nullptr},
        {"Controls/Mouse", {{"type", "none"}, {"hide-cursor", "true"}}, nullptr},
        {"Controls/Joystick", {}, nullptr},
        {"Controls/Joystick/Gpio0",
         {{"connected", "false"}, {"type", "none"}, {"guid", ""}, {"left", "-1"}, {"right", "-1"},
          {"up", "-1"}, {"down", "-1"}, {"fire", "-1"}, {"pov", "-1"}, {"sensitivity", "60"}},
         nullptr},
        {"Controls/Joystick/Gpio1",
         {{"connected", "false"}, {"type", "none"}, {"guid", ""}, {"left", "-1"}, {"right", "-1"},
          {"up", "-1"}, {"down", "-1"}, {"fire", "-1"}, {"pov", "-1"}, {"sensitivity", "60"}},
         nullptr},
        {"Storages", {}, nullptr},
        {"Storages/RaomModule",
         {{"inserted", "false"}, {"name", ""}, {"hw-version", "chtf"}, {"write-protect", "false"}}, ""},
        {"Storages/KZD-1", {{"connected", "false"}, {"port", "gpio1"}, {"write-protect", "false"}}, ""},
        {"Storages/PMD-30", {{"connected", "false"}, {"write-protect", "false"}}, ""},
        {"Storages/PMD-32", {{"connected", "false"}, {"extra-commands", "false"}}, nullptr},
        {"Storages/PMD-32/DriveA", {{"write-protect", "false"}}, ""},
        {"Storages/PMD-32/DriveB", {{"write-protect", "false"}}, ""},
        {"Storages/PMD-32/DriveC", {{"write-protect", "false"}}, ""},
        {"Storages/PMD-32/DriveD", {{"write-protect", "false"}}, ""},
        {"Storages/PMD-32/SD-Root", {}, ""},
        {"Printer",
         {{"type", nullptr},
          {"on-lpt", "false"},
          {"port", nullptr},
          {"neg-data", "false"},
          {"mode", nullptr},
          {"only-text", "false"},
          {"lpt-port", "1,378"}},
         nullptr},
        {"Snapshot",
         {{"save-snapshot-compressed", "true"},
          {"save-snapshot-with-monitor", "false"},
          {"dont-run-snapshot-on-load", "false"}},
         ""},
        {"ActionRecording", {{"x", "0"}, {"y", "0"}}, ""},
        {"TapeBrowser",
         {{"x", "0"}, {"y", "0"}, {"height", "255"}, {"monitoring", "false"}, {"flash", "false"},
          {"auto-stop", "cursor"}},
         ""},
        {"Debugger",
         {{"x", "0"}, {"y", "0"}, {"radix", "hex"}, {"notation", nullptr}, {"highlight-color", "15714740"}},
         nullptr},
        {"Debugger/List", {{"source", "sp"}, {"type", nullptr}}, "0"},
        {"Debugger/BreakPoints", {}, nullptr},
        {"Debugger/BreakPoints/BP1", {{"active", "false"}}, "0"},
        {"Debugger/BreakPoints/BP2", {{"active", "false"}}, "0"},
        {"Debugger/BreakPoints/BP3", {{"active", "false"}}, "0"},
        {"Debugger/BreakPoints/BP4", {{"active", "false"}}, "0"},
        {"Debugger/BreakPoints/BP5", {{"active", "false"}}, "0"},
        {"Debugger/BreakPoints/BP6", {{"active", "false"}}, "0"},
        {"Poke", {{"x", "0"}, {"y", "0"}}, nullptr},
        {"MemReadWrite",
         {{"x", "0"}, {"y", "0"}, {"start", "0"}, {"length", "4096"}, {"source", nullptr},
          {"radix", nullptr}, {"remapping", "false"}},
         ""},
        {"Recent", {}, nullptr},
    };
    return tree;
}

// Descends from root one name at a time, using FindChildElement for each segment between slashes.
// For example, "Debugger/BreakPoints/BP6" takes three steps, and it yields a null node as soon as
// any step finds no child.
pugi::xml_node Walk(pugi::xml_node root, const std::string& path)
{
    pugi::xml_node node = root;
    std::size_t start = 0;
    // The loop test on node stops the descent after the first missing segment, so FindChildElement
    // is never handed a null node from an earlier miss.
    while (node && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        // When no slash remains, the substring runs to the end of the path and gives the last
        // name.
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = FindChildElement(node, name.c_str());
        // Breaking here is required, because start = npos + 1 would wrap to zero and restart the
        // walk from the path's first name.
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return node;
}

class ShippedConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file is opened with the project version text, and the test requires OpenOk, so a
        // missing file or a refused open stops every test here.
        ASSERT_EQ(doc.Open(std::string(ORVIK_PROGRAM_DIR) + "/Orvik.xml", ORVIK_VERSION_TEXT),
                  ConfigDocument::OpenOk)
            << "the build writes Orvik.xml with the project version into the program folder";
        // Every reader used below goes through ConfigRoot, so it must point into this document
        // before any test body runs.
        ConfigRoot = doc.Root();
    }
    void TearDown() override
    {
        // Cleared so that no later test reaches a node of this fixture's document through
        // ConfigRoot.
        ConfigRoot = pugi::xml_node();
        doc.Deactivate();   // never write the shipped file back
    }
    ConfigDocument doc;
};

TEST_F(ShippedConfig, VersionIsTheProgramVersion)
{
    // The root's version attribute must equal the program's version text.
    EXPECT_STREQ(doc.Root().attribute("version").value(), ORVIK_VERSION_TEXT);
    // The version text must not be empty, so the comparison above cannot pass with both sides
    // empty.
    EXPECT_STRNE(ORVIK_VERSION_TEXT, "");
}

TEST_F(ShippedConfig, HoldsEverySectionWithItsDefaults)
{
    // ASSERT stops at the first missing element, because the attribute and text checks that follow
    // would otherwise run on a null node.
    for (const Element& e : Tree()) {
        pugi::xml_node node = Walk(doc.Root(), e.path);
        ASSERT_TRUE(node) << "missing element " << e.path;
        for (const Attr& a : e.attrs) {
            pugi::xml_attribute attr = node.attribute(a.name);
            EXPECT_TRUE(attr) << e.path << " lacks " << a.name;
            // An absent attribute is already reported by the check above, so its value is compared
            // only when it is present and the entry gives an expected value.
            if (attr && a.value) {
                EXPECT_STREQ(attr.value(), a.value) << e.path << "/" << a.name;
            }
        }
        // Text is compared through ReadElementText, the same reader the program uses, so
        // whitespace handling matches what the program would see.
        if (e.text) {
            EXPECT_EQ(ReadElementText(node), e.text) << e.path;
        }
    }
}

TEST_F(ShippedConfig, HoldsNothingBeyondTheTree)
{
    // Every element of the file is listed, and the program's own lists start empty.
    std::vector<std::string> unknown;
    // Visits every descendant of the root and collects the path of each element that Tree() does
    // not list.
    struct Walker : pugi::xml_tree_walker {
        std::vector<std::string>* unknown;
        pugi::xml_node root;
        bool for_each(pugi::xml_node& node) override
        {
            // Text, comment and other non-element nodes are skipped, and returning true keeps the
            // traversal going.
            if (node.type() != pugi::node_element)
                return true;
            // The path is built by climbing parents up to the root and prefixing each name. For
            // example, BP3 gives "Debugger/BreakPoints/BP3", the same form Tree() uses.
            std::string path;
            for (pugi::xml_node n = node; n && n != root; n = n.parent())
                path = path.empty() ? std::string(n.name()) : std::string(n.name()) + "/" + path;
            bool listed = false;
            // A linear scan of the whole tree for each element; the first match settles the
            // result.
            for (const Element& e : Tree())
                listed = listed || path == e.path;
            if (!listed)
                unknown->push_back(path);
            return true;
        }
    } walker;
    walker.unknown = &unknown;
    walker.root = doc.Root();
    doc.Root().traverse(walker);
    // Google Test evaluates the streamed message only on failure, so front() is reached only when
    // the list is not empty. The message names the first unlisted path.
    EXPECT_TRUE(unknown.empty()) << unknown.front();
    // The recent-files list and the ROM packages list start empty. Model-Mato, unlike the other
    // models in the tree, must have no RomModule element.
    EXPECT_FALSE(FindChildElement(ConfigSection("Recent"), "RecentFile"));
    EXPECT_FALSE(FindChildElement(ConfigSection("RomPackages"), "RomPackage"));
    EXPECT_FALSE(Walk(doc.Root(), "Model/Model-Mato/RomModule"));
}

TEST_F(ShippedConfig, ReadersGetTheDocumentedValues)
{
    // Each fallback differs from the shipped value: 0 against 50 here, and the opposite boolean
    // below. A passing check therefore shows the value came from the file and not from the
    // reader's default.
    EXPECT_EQ(ReadAttrInt(ConfigSection("Sound"), "volume-tape", 0), 50);
    EXPECT_EQ(ReadAttrInt(ConfigSection("Sound"), "device-index", 0), -1);
    EXPECT_TRUE(ReadAttrBool(ConfigSection("General"), "show-place-bar-on-file-dialog", false));
    EXPECT_FALSE(ReadAttrBool(ConfigSection("General"), "pause-on-focus-lost", true));
    EXPECT_EQ(ReadAttrInt(ConfigSection("Debugger"), "highlight-color", 0), 15714740);
    // BP6's text "0" is read as an integer, and the fallback -1 would show that the element was
    // not found.
    EXPECT_EQ(ReadChildInt(Walk(doc.Root(), "Debugger/BreakPoints"), "BP6", -1), 0);
    EXPECT_EQ(ReadAttrInt(ConfigSection("MemReadWrite"), "length", 0), 4096);
    // Enumerations stored as a word fall to the reader's last case where the
    // table names no word for it.
    EXPECT_FALSE(AttrEquals(ConfigSection("Printer"), "type", "bt100"));
    EXPECT_FALSE(AttrEquals(ConfigSection("Printer"), "port", "ims2"));
    EXPECT_FALSE(AttrEquals(ConfigSection("Printer"), "port", "gpio1"));
    EXPECT_FALSE(AttrEquals(ConfigSection("Printer"), "mode", "normal"));
    EXPECT_FALSE(AttrEquals(ConfigSection("Printer"), "mode", "file"));
    EXPECT_FALSE(AttrEquals(ConfigSection("Debugger"), "notation", "z80"));
    EXPECT_FALSE(AttrEquals(FindChildElement(ConfigSection("Debugger"), "List"), "type", "dump"));
    EXPECT_FALSE(AttrEquals(FindChildElement(ConfigSection("Debugger"), "List"), "type", "ascii"));
    EXPECT_FALSE(AttrEquals(ConfigSection("MemReadWrite"), "source", "ram"));
    EXPECT_FALSE(AttrEquals(ConfigSection("MemReadWrite"), "radix", "hex"));
    // The tree leaves out-type's value open, so either of the two words is accepted.
    const std::string out = ReadAttrString(ConfigSection("Sound"), "out-type");
    EXPECT_TRUE(out == "waveout" || out == "dsound") << out;
}

// The language the shipped configuration names comes with the sources and
// lies in the program folder's Lang/, where the program looks first.
TEST_F(ShippedConfig, LanguageFileIsShipped)
{
    // ASSERT stops the test on an empty name, since the check below would otherwise look for a
    // file named only ".ini".
    const std::string language = ReadAttrString(ConfigSection("General"), "language");
    ASSERT_FALSE(language.empty()) << "General/language names no language";
    const std::string file = language + ".ini";
    // The file must exist in both places: the source tree's resources/Lang and the program
    // folder's Lang.
    for (const std::filesystem::path& folder : {std::filesystem::path(ORVIK_SOURCE_DIR) / "resources" / "Lang",
                                                std::filesystem::path(ORVIK_PROGRAM_DIR) / "Lang"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / file)) << "no language file " << (folder / file);
}

} // namespace
