/*
 * Tests the language-text layer: splitting a key into kind, component and property, the IniFile
 * parser's rules, text lookups through the file opened with OpenLanguageFile, and checks on the
 * language files shipped in resources/Lang. The LangTest fixture points the application folder at
 * a temporary folder that holds Lang/Test.ini, and its TearDown closes the language file and
 * clears that folder so no global state carries over to the next test. The shipped-file checks
 * read from the source tree named by ORVIK_SOURCE_DIR.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestTempDir.h"
#include "common/IniFile.h"
#include "common/Lang.h"
#include "common/Paths.h"

namespace {

// A key is cut at its first two dots and any missing part is empty; for example ".x." gives an
// empty kind, component x and an empty property.
TEST(SplitLangKey, Table) {
    struct Case {
        const char* key;
        const char* kind;
        const char* component;
        const char* property;
    } cases[] = {
        {"label.LblName.Caption", "label", "LblName", "Caption"},
        {"listView.LvList.Column3", "listView", "LvList", "Column3"},
        {"err.A.B.C.Title", "err", "A", "B.C.Title"},  // further dots stay in Property
        {"form.FormMain", "form", "FormMain", ""},
        {"nodot", "nodot", "", ""},
        {"", "", "", ""},
        {".x.", "", "x", ""},
        {"a..b", "a", "", "b"},
    };
    for (const Case& c : cases) {
        LangKeyParts p = SplitLangKey(c.key);
        EXPECT_EQ(p.kind, c.kind) << c.key;
        EXPECT_EQ(p.component, c.component) << c.key;
        EXPECT_EQ(p.property, c.property) << c.key;
    }
}

TEST(IniFile, Conventions) {
    IniFile ini;
    ini.Parse(
        "\xEF\xBB\xBF; comment\r\n"
        "orphan=ignored\r\n"
        "[ Common ]\r\n"
        "Charset = 238 \r\n"
        "[FormMain]\n"
        "  Text.Key  =  spaced value  \n"
        "Empty=\n"
        "Quoted=\" padded \"\n"
        "Eq=a=b\n"
        "dup=first\n"
        "DUP=second\n"
        "noequals line\n"
        "[formmain]\n"
        "other=x\n");
    // [formmain] stays a separate third section although lookups ignore case, so reads of FormMain
    // find the first one.
    ASSERT_EQ(ini.Sections().size(), 3u);
    EXPECT_EQ(ini.Sections()[0].name, "Common");
    // Names match regardless of case, and "Charset = 238 " is trimmed before it is read as 238.
    EXPECT_EQ(ini.ReadInteger("COMMON", "charset", 0), 238);
    EXPECT_EQ(ini.ReadString("FORMMAIN", "text.key"), "spaced value");
    EXPECT_EQ(ini.ReadString("FormMain", "Empty", "def"), "");
    // The outer quotes are removed and the spaces inside them are kept.
    EXPECT_EQ(ini.ReadString("FormMain", "Quoted"), " padded ");
    EXPECT_EQ(ini.ReadString("FormMain", "Eq"), "a=b");
    // Of dup and DUP, which match the same name, the first in file order is returned.
    EXPECT_EQ(ini.ReadString("FormMain", "dup"), "first");
    EXPECT_EQ(ini.ReadString("FormMain", "missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("Nope", "x", "def"), "def");
    // An entry above every section header cannot be reached, not even with an empty section name.
    EXPECT_EQ(ini.ReadString("", "orphan", "def"), "def");
    // The six entries are Text.Key, Empty, Quoted, Eq, dup and DUP: both duplicates are stored and
    // the line without = is dropped.
    EXPECT_EQ(ini.Sections()[1].entries.size(), 6u);  // file order kept
    EXPECT_EQ(ini.Sections()[1].entries[0].key, "Text.Key");
    // "a=b" is not a number, so the default -7 comes back.
    EXPECT_EQ(ini.ReadInteger("FormMain", "Eq", -7), -7);
}

class LangTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetAppDir(dir.path());
        dir.write("Lang/Test.ini",
                  "[Common]\r\n"
                  "Charset=238\r\n"
                  "[FormTapeBrowser]\r\n"
                  "err.OpenTape.Title=Open\\tape\r\n"
                  "text.Twice=%1 and %1\r\n"
                  "text.Two=A %1 B %2 C %2\r\n"
                  "text.Plain=no placeholder\r\n"
                  "text.Utf8=\xC5\xA0\xC3\xADrka\r\n");
    }
    void TearDown() override {
        // Both globals are reset so that the next test starts with no language file and no
        // application folder.
        CloseLanguageFile();
        ClearAppDir();
    }
    TestTempDir dir;
};

TEST_F(LangTest, NothingLoadedGivesEmptyTexts) {
    CloseLanguageFile();
    // With no file open, LangIni is null, every text is empty and the charset is 0.
    EXPECT_EQ(LangIni(), nullptr);
    EXPECT_EQ(LangText("FormTapeBrowser", "err.OpenTape.Title"), "");
    EXPECT_EQ(LangTextArg("FormTapeBrowser", "text.Twice", "x"), "");
    EXPECT_EQ(LangCharset(), 0);
}

TEST_F(LangTest, Lookups) {
    EXPECT_EQ(LangFilePath("Test"), dir.path() + "Lang/Test.ini");
    OpenLanguageFile("Test");
    ASSERT_NE(LangIni(), nullptr);
    EXPECT_EQ(LangCharset(), 238);
    // A backslash in the file becomes a line break, so Open\tape reads as Open, a newline, then
    // tape.
    EXPECT_EQ(LangText("FormTapeBrowser", "err.OpenTape.Title"), "Open\ntape");
    EXPECT_EQ(LangText("formtapebrowser", "ERR.OPENTAPE.TITLE"), "Open\ntape");
    EXPECT_EQ(LangText("FormTapeBrowser", "text.Utf8"), "\xC5\xA0\xC3\xADrka");
    EXPECT_EQ(LangText("FormTapeBrowser", "missing.Key"), "");
    EXPECT_EQ(LangText("FormMain", "err.OpenTape.Title"), "");
    // Only the first %1 is replaced and the second stays raw.
    EXPECT_EQ(LangTextArg("FormTapeBrowser", "text.Twice", "x"), "x and %1");
    EXPECT_EQ(LangTextArg("FormTapeBrowser", "text.Plain", "x"), "no placeholder");
    EXPECT_EQ(LangTextArgs("FormTapeBrowser", "text.Two", "1", "2"), "A 1 B 2 C %2");
    // A "%2" brought in by the first argument is replaced like one of the text.
    EXPECT_EQ(LangTextArgs("FormTapeBrowser", "text.Two", "x%2", "y"), "A xy B %2 C %2");
}

TEST_F(LangTest, MissingFileActsAsEmpty) {
    OpenLanguageFile("Test");
    // Opening an unknown language replaces the open file with an empty one instead of leaving
    // none.
    OpenLanguageFile("NoSuchLanguage");  // replaces the open one
    ASSERT_NE(LangIni(), nullptr);
    EXPECT_EQ(LangText("FormTapeBrowser", "err.OpenTape.Title"), "");
    EXPECT_EQ(LangCharset(), 0);
}

TEST(EnglishLanguageFile, ShipsCommonAndTheRunTimeKeys) {
    IniFile ini;
    ASSERT_TRUE(ini.Load(std::string(ORVIK_SOURCE_DIR) + "/resources/Lang/English.ini"));
    // The English file must declare Charset 0 in its Common section.
    EXPECT_EQ(ini.ReadString("Common", "Charset", "missing"), "0");
    EXPECT_NE(ini.ReadString("FormSettings", "err.CreateMedium.Title"), "");
    EXPECT_NE(ini.ReadString("FormSettings", "err.CreateMedium.Message"), "");
}

// A text's arguments replace only the first "%1" and the first "%2": a
// placeholder written twice would show raw the second time. Every text of
// every shipped language file names each placeholder at most once.
TEST(ShippedLanguageFiles, NoTextRepeatsAPlaceholder) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(ORVIK_SOURCE_DIR) + "/resources/Lang")) {
        if (e.path().extension() != ".ini") continue;
        ++files;
        IniFile ini;
        ASSERT_TRUE(ini.Load(e.path().string()));
        for (const IniFile::Section& section : ini.Sections())
            for (const IniFile::Entry& entry : section.entries)
                for (char digit = '1'; digit <= '9'; ++digit) {
                    const std::string placeholder = {'%', digit};
                    const size_t first = entry.value.find(placeholder);
                    // The second search starts just after the first match, so it finds only a
                    // repeat of the placeholder.
                    EXPECT_TRUE(first == std::string::npos ||
                                entry.value.find(placeholder, first + 1) == std::string::npos)
                        << e.path().filename() << " [" << section.name << "] " << entry.key << ": "
                        << entry.value;
                }
    }
    // This keeps the test from passing vacuously when the folder has no .ini file.
    EXPECT_GT(files, 0);
}

}  // namespace
