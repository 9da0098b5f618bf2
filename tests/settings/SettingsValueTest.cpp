// The dialog's value: what OK stores for a path edit, what it makes of a
// module's box and package, and the windows' settings read and written once.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "SettingsTestDoc.h"
#include "shell/settings/logic/SettingsValue.h"

namespace {

// Written gives what OK stores: a shown "..." the user did not set keeps the stored path, one the
// user set clears it, and any real text is written whatever was stored.
TEST(PathEditRule, WrittenValue) {
    struct Row {
        const char* shown;
        bool userSet;
        const char* stored;
        const char* written;
    } rows[] = {
        {"...", false, "a.rom", "a.rom"}, {"...", true, "a.rom", ""}, {"b.rom", false, "a.rom", "b.rom"},
        {"b.rom", true, "", "b.rom"},     {"...", false, "", ""},
    };
    for (const Row& r : rows) {
        PathEdit e;
        e.text = r.shown;
        e.userSet = r.userSet;
        EXPECT_EQ(e.Written(r.stored), r.written) << r.shown << r.userSet << r.stored;
    }
}

// PlaceModule returns whether the stored module is forced to change. An untouched box keeps
// inserted and name, even with another package shown. Ticking the box takes the shown package but
// counts as inserted only when the package is non-empty, and unticking keeps the name. A pick
// always forces and takes the picked package, with empty meaning none.
TEST(PlaceModule, BoxAndPackage) {
    struct Row {
        const char* what;
        bool inserted;
        const char* name;
        bool box;
        const char* package;
        bool picked;
        // After.
        bool forced, nowInserted;
        const char* nowName;
    } rows[] = {
        {"nothing changed", true, "Basic", true, "Basic", false, false, true, "Basic"},
        {"nothing changed, another package shown", true, "Basic", true, "Disk", false, false, true, "Basic"},
        {"put in", false, "", true, "Basic", false, true, true, "Basic"},
        {"put in with no package", false, "", true, "", false, true, false, ""},
        {"taken out keeps the package", true, "Basic", false, "Basic", false, true, false, "Basic"},
        {"picked again", true, "Basic", true, "Basic", true, true, true, "Basic"},
        {"picked another", false, "Basic", false, "Disk", true, true, false, "Disk"},
        {"picked none", true, "Basic", true, "", true, true, false, ""},
    };
    for (const Row& r : rows) {
        bool inserted = r.inserted;
        std::string name = r.name;
        EXPECT_EQ(PlaceModule(inserted, name, r.box, r.package, r.picked), r.forced) << r.what;
        EXPECT_EQ(inserted, r.nowInserted) << r.what;
        EXPECT_EQ(name, r.nowName) << r.what;
        // The same with the box and the package read into the fields first.
        bool read = r.box;
        std::string readName = r.package;
        EXPECT_EQ(PlaceReadModule(read, readName, r.inserted, r.name, r.picked), r.forced) << r.what;
        EXPECT_EQ(read, r.nowInserted) << r.what;
        EXPECT_EQ(readName, r.nowName) << r.what;
    }
}

// The default document gives Centronics port 0 in DirectLpt mode. Writing changes only the fields
// set, so show-info-on-enter-full-screen stays "true", and reading back yields an equal value.
TEST(ShellSettings, ReadAndWrittenOnce) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kSettingsXml));
    pugi::xml_node root = doc.document_element();
    ShellSettings v = ReadShellSettings(root);
    EXPECT_EQ(v.language, "English");
    EXPECT_TRUE(v.showPlaceBar);
    EXPECT_TRUE(v.infoOnFullScreen);
    EXPECT_EQ(v.centronicsPort, 0);
    EXPECT_EQ(v.mode, CentronicsMode::DirectLpt);

    v.language = "Slovak";
    v.showPlaceBar = false;
    WriteShellSettings(root, v);
    EXPECT_EQ(Value(root, "General", "language"), "Slovak");
    EXPECT_EQ(Value(root, "General", "show-place-bar-on-file-dialog"), "false");
    EXPECT_EQ(Value(root, "General", "show-info-on-enter-full-screen"), "true");
    EXPECT_TRUE(ReadShellSettings(root) == v);

    pugi::xml_document printer;
    // Port 'ims2' reads as 2 and mode 'file' as ToFile.
    ASSERT_TRUE(printer.load_string("<Orvik><Printer port='ims2' neg-data='true' mode='file' only-text='true'/></Orvik>"));
    const ShellSettings p = ReadShellSettings(printer.document_element());
    EXPECT_EQ(p.centronicsPort, 2);
    EXPECT_TRUE(p.negData);
    EXPECT_EQ(p.mode, CentronicsMode::ToFile);
    EXPECT_TRUE(p.onlyText);

    // A document without the General element gets none.
    pugi::xml_document bare;
    ASSERT_TRUE(bare.load_string("<Orvik/>"));
    // Writing does not create a missing General element, so the bare root stays empty.
    WriteShellSettings(bare.document_element(), v);
    EXPECT_FALSE(bare.document_element().first_child());
}

}  // namespace
