// The configuration document: any file opens or is refused, and every reader
// of values, the recent-files list and the settings value take whatever the
// elements hold. The saver then takes the input as parsed, past the checks of
// loading and with a chain of elements up to 65,025 levels deep added: its text
// reads back to the same depth and grows with the document, not with the square
// of its depth.
#include <pugixml.hpp>

#include "common/Config.h"
#include "common/ConfigDocument.h"
#include "common/RecentFiles.h"
#include "fuzz/FuzzFile.h"
#include "machine/owner/MachineSettings.h"

namespace {

void Walk(pugi::xml_node node, int depth) {
    if (depth > 64) return;
    for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) {
            IsBlankText(e);
            continue;
        }
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
            ReadAttrInt(e, a.name(), 7);
            ReadAttrBool(e, a.name(), true);
            ReadAttrString(e, a.name());
        }
        ReadElementText(e);
        ReadChildInt(node, e.name(), -3);
        int left = 0, top = 0;
        ReadWindowPos(e, left, top, 300, 200, 1280, 1024);
        if (left < 0 || top < 0) fuzz::PropertyFailed("window position on the desktop");
        Walk(e, depth + 1);
    }
}

size_t CountNodes(pugi::xml_node top) {
    size_t count = 0;
    pugi::xml_node node = top.first_child();
    while (node) {
        ++count;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == top) node = pugi::xml_node();
        }
        if (node) node = node.next_sibling();
    }
    return count;
}

void SaveAnyDepth(const uint8_t* data, size_t size) {
    ConfigDocument doc;
    pugi::xml_document& d = doc.Document();
    if (!d.load_buffer(data, size, pugi::parse_full | pugi::parse_ws_pcdata, pugi::encoding_utf8)) return;
    pugi::xml_node at = d.document_element() ? d.document_element() : pugi::xml_node(d);
    const size_t chain = size ? size_t(data[size - 1]) * data[size - 1] : 0;
    for (size_t i = 0; i < chain && at; ++i) {
        at = at.append_child("a");
        if (i % 3 == 0) at.append_child(pugi::node_pcdata).set_value(" \n ");
    }
    const size_t depth = ConfigDocument::ElementDepth(d);
    const size_t nodes = CountNodes(d);
    const std::string text = doc.SavedText();
    if (text.size() > 8 * size + 140 * nodes + 100) fuzz::PropertyFailed("saved text grows with the document");
    pugi::xml_document back;
    if (!back.load_buffer(text.data(), text.size(), pugi::parse_full | pugi::parse_ws_pcdata, pugi::encoding_utf8))
        fuzz::PropertyFailed("saved text reads back");
    if (ConfigDocument::ElementDepth(back) != depth) fuzz::PropertyFailed("saved text keeps the depth");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    SaveAnyDepth(data, size);
    const std::string path = fuzz::WriteInput("Orvik.xml", data, size);
    // The version the document itself names, so that most inputs open.
    pugi::xml_document probe;
    probe.load_buffer(data, size);
    const std::string version = probe.document_element().attribute("version").value();
    ConfigDocument doc;
    if (doc.Open(path, version) != ConfigDocument::OpenOk) {
        ConfigRoot = pugi::xml_node();
        return 0;
    }
    ConfigRoot = doc.Root();
    Walk(ConfigRoot, 0);
    WriteMachineSettings(ConfigRoot, ReadMachineSettings(ConfigRoot, nullptr));
    AddRecentFile("/tmp/one.ptp");
    if (pugi::xml_node recent = ConfigSection("Recent")) {
        RemoveRecentFile(recent, 0);
        RemoveRecentFile(recent, 25);
    }
    doc.SavedText();
    doc.Deactivate();
    ConfigRoot = pugi::xml_node();
    return 0;
}
