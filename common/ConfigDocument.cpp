/*
 * Loads, checks and saves the configuration file as a pugixml document. Open reads the whole file
 * up to kMaxFileBytes and refuses it, in this order, when it is unreadable, blank, not XML, has a
 * foreign root element, nests deeper than kMaxDepth or has another version. Each refusal empties
 * the document, puts the reason in problem_ and returns a code; only success sets active_, and
 * Root hands out the document element only while active_ is set. Save writes a copy with its
 * layout stripped and indented afresh. Release saves an active document, then Deactivate clears
 * ConfigRoot when it points into this document.
 */
#include "common/ConfigDocument.h"

#include "common/Config.h"
#include "common/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// parse_ws_pcdata keeps text nodes that hold only blanks, so that blank values survive and
// StripLayout can decide which blanks are layout.
constexpr unsigned kParseOptions = pugi::parse_full | pugi::parse_ws_pcdata;
const char* const kIndent = "  ";

// Removes the white-space text between child nodes, so that the writer can
// indent afresh; the text of elements that hold only text stays as it is.
// Walks the tree without recursion, so any depth is safe.
void StripLayout(pugi::xml_node top)
{
    pugi::xml_node node = top;
    for (;;) {
        // Here any child that is not text marks the node as structured, comments included. A node
        // holding only text keeps its blanks.
        bool structured = false;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
                structured = true;
        if (structured)
            for (pugi::xml_node child = node.first_child(); child;) {
                pugi::xml_node next = child.next_sibling();
                if (IsBlankText(child))
                    node.remove_child(child);
                child = next;
            }
        // The next element in document order below top.
        pugi::xml_node next = node.first_child();
        while (next && next.type() != pugi::node_element)
            next = next.next_sibling();
        if (next) {
            node = next;
            continue;
        }
        for (;;) {
            // The walk stops on climbing back to top, so top's siblings are never touched.
            if (node == top)
                return;
            next = node.next_sibling();
            while (next && next.type() != pugi::node_element)
                next = next.next_sibling();
            if (next) {
                node = next;
                break;
            }
            node = node.parent();
        }
    }
}

// The 1-based line of a byte offset.
size_t LineAt(const std::string& text, size_t offset)
{
    // The offset is clamped, so an offset past the end gives the last line.
    if (offset > text.size())
        offset = text.size();
    size_t line = 1;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n')
            ++line;
    return line;
}

std::string Lowered(std::string s)
{
    // Only the first letter is lowered, so the description can follow "not XML at line N: "
    // mid-sentence.
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z')
        s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

// Why ReadWholeFile could not read path, in words.
std::string WhyUnreadable(const std::string& path)
{
    struct stat st{};
    // errno is read straight after stat, before any other call can change it.
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::string("missing")
                                                   : "cannot be read: " + std::string(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return "a folder, not a file";
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (st.st_size > off_t(ConfigDocument::kMaxFileBytes))
        return std::to_string(st.st_size) + " bytes long, more than the " +
               std::to_string(ConfigDocument::kMaxFileBytes >> 20) + " MiB a configuration may have";
    // The file is opened only to learn whether it can be read at all; the descriptor is closed at
    // once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "cannot be read: " + std::string(std::strerror(errno));
    ::close(fd);
    // Reached when every check passes and the read still failed.
    return "cannot be read whole";
}

} // namespace


ConfigDocument::~ConfigDocument()
{
    Release();
}

bool ConfigDocument::Release()
{
    // An inactive document counts as saved. Deactivate runs even when the save fails.
    const bool ok = !active_ || Save();
    Deactivate();
    return ok;
}

int ConfigDocument::Open(const std::string& fileName, const std::string& version)
{
    // Drops any earlier document and the ConfigRoot pointing into it first, so a failed Open
    // leaves nothing active.
    Deactivate();
    fileName_ = fileName;
    problem_.clear();
    std::string text;
    if (!ReadWholeFile(fileName, text, kMaxFileBytes)) {
        doc_.reset();
        problem_ = WhyUnreadable(fileName);
        return OpenUnreadable;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        doc_.reset();
        problem_ = text.empty() ? "empty" : "holds only blanks";
        return OpenUnreadable;
    }
    pugi::xml_parse_result result = doc_.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
    if (!result || !doc_.document_element()) {
        // A parse error reports the line of its offset. A parse that succeeded without a document
        // element reports the last line.
        problem_ = "not XML at line " + std::to_string(LineAt(text, result ? text.size() : size_t(result.offset))) +
                   ": " + Lowered(result ? "no document element" : result.description());
        doc_.reset();
        return OpenUnreadable;
    }
    const std::string root = doc_.document_element().name();
    if (root != kRootName) {
        problem_ = "another program's document: its root element is <" + root + ">, not <" + kRootName + ">";
        doc_.reset();
        return OpenUnreadable;
    }
    const size_t depth = ElementDepth(doc_);
    if (depth > size_t(kMaxDepth)) {
        problem_ = "elements nested " + std::to_string(depth) +
                   " levels deep, where no configuration of this program goes deeper than " +
                   std::to_string(kMaxDepth);
        doc_.reset();
        return OpenUnreadable;
    }
    const pugi::xml_attribute found = doc_.document_element().attribute("version");
    if (version != found.value()) {
        // A missing attribute is reported as "no version", not as an empty one.
        problem_ = (found ? "version \"" + std::string(found.value()) + "\"" : std::string("no version"));
        problem_ += ", where this program needs \"" + version + "\"";
        doc_.reset();
        return OpenVersionMismatch;
    }
    // Set only after every check has passed.
    active_ = true;
    return OpenOk;
}

void ConfigDocument::Deactivate()
{
    // ConfigRoot is cleared only when it is this document's element, so a root taken from another
    // document is left alone.
    if (ConfigRoot && ConfigRoot == doc_.document_element())
        ConfigRoot = pugi::xml_node();
    active_ = false;
    doc_.reset();
}

pugi::xml_node ConfigDocument::Root() const
{
    return active_ ? doc_.document_element() : pugi::xml_node();
}

std::string ConfigDocument::SavedText() const
{
    pugi::xml_document copy;
    // The document is copied, so stripping layout leaves the live document and its nodes
    // unchanged.
    copy.reset(doc_);
    StripLayout(copy);
    std::ostringstream out;
    // Indentation grows with the depth: past the deepest nesting a configuration has,
    // the text would grow with the square of it.
    const unsigned format = ElementDepth(copy) > size_t(kMaxDepth) ? pugi::format_raw : pugi::format_indent;
    copy.save(out, kIndent, format, pugi::encoding_utf8);
    return out.str();
}

size_t ConfigDocument::ElementDepth(pugi::xml_node top)
{
    // Children of top count as depth 1: under a document, <a><b/></a> gives 2.
    size_t deepest = 0;
    size_t depth = 0;
    pugi::xml_node node = top.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            deepest = std::max(deepest, depth + 1);
            if (node.first_child()) {
                node = node.first_child();
                ++depth;
                continue;
            }
        }
        // Climbs until a node has a next sibling, and stops at top so that only top's subtree is
        // measured.
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == top) {
                node = pugi::xml_node();
                break;
            }
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }
    return deepest;
}

bool ConfigDocument::Save()
{
    // Needs both an active document and the name it was opened from.
    if (!active_ || fileName_.empty())
        return false;
    return ReplaceFileContents(fileName_, SavedText());
}
