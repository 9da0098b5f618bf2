/*
 * Holds the open configuration's root and the helpers that read and write its values. Lookups walk
 * only direct children and match names exactly. Writers create what is missing through
 * ChildForWrite and SetAttr, and the number and boolean readers fall back to the caller's default.
 * Element texts use an escape that can be undone: WriteElementText stores text either as it is or
 * percent-escaped with the escaped attribute set, and ReadElementText undoes the escape only when
 * that attribute reads true. Positions read from x and y are clamped onto the desktop by
 * ClampEdge.
 */
#include "common/Config.h"

#include "common/Paths.h"

#include <charconv>
#include <cstring>

// ConfigDocument::Deactivate clears this root when it points into the document being released.
pugi::xml_node ConfigRoot;

bool IsBlankText(pugi::xml_node node)
{
    if (node.type() != pugi::node_pcdata)
        return false;
    // A text node with no characters counts as blank.
    for (const char* p = node.value(); *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

pugi::xml_node FindChildElement(pugi::xml_node parent, const char* name)
{
    if (!parent || !name)
        return {};
    // Text, comments and other non-element children are passed over. The first match wins, so a
    // duplicated name leaves the later elements unread.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp(child.name(), name) == 0)
            return child;
    return {};
}

pugi::xml_node ConfigSection(const char* name)
{
    return FindChildElement(ConfigRoot, name);
}

pugi::xml_node ChildForWrite(pugi::xml_node parent, const char* name)
{
    if (!parent || parent.type() != pugi::node_element || !name || !*name)
        return {};
    // Reusing the existing child means repeated writes never add a second element of the same
    // name.
    if (pugi::xml_node found = FindChildElement(parent, name))
        return found;
    return parent.append_child(name);
}

pugi::xml_node ConfigSectionForWrite(const char* name)
{
    return ChildForWrite(ConfigRoot, name);
}

bool ParseConfigInt(const char* text, int& value)
{
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    int result = 0;
    // from_chars takes an optional "-" but no "+" or leading blanks. A number outside int's range
    // gives result_out_of_range, and ptr != end refuses trailing text such as "12a". value is
    // changed only on success.
    auto [ptr, ec] = std::from_chars(text, end, result, 10);
    if (ec != std::errc() || ptr != end)
        return false;
    value = result;
    return true;
}

namespace {

bool IsElement(pugi::xml_node element)
{
    return element && element.type() == pugi::node_element;
}

// The attribute's text; the empty text when it or the element is missing.
const char* AttrText(pugi::xml_node element, const char* name)
{
    // A literal empty text instead of null lets callers pass the result straight to strcmp or
    // std::string.
    if (!IsElement(element) || !name)
        return "";
    return element.attribute(name).value();
}

bool SetAttr(pugi::xml_node element, const char* name, const char* text)
{
    if (!IsElement(element) || !name || !*name)
        return false;
    pugi::xml_attribute attr = element.attribute(name);
    // A missing attribute is appended after the existing ones, so the order of the others does not
    // change.
    if (!attr)
        attr = element.append_attribute(name);
    return attr && attr.set_value(text);
}

} // namespace

int ReadAttrInt(pugi::xml_node element, const char* name, int def)
{
    int value = def;
    return ParseConfigInt(AttrText(element, name), value) ? value : def;
}

bool WriteAttrInt(pugi::xml_node element, const char* name, int value)
{
    return SetAttr(element, name, std::to_string(value).c_str());
}

bool ReadAttrBool(pugi::xml_node element, const char* name, bool def)
{
    const char* text = AttrText(element, name);
    if (std::strcmp(text, "true") == 0)
        return true;
    // Only the exact lower-case words count, so "True" or "1" give def.
    if (std::strcmp(text, "false") == 0)
        return false;
    return def;
}

bool WriteAttrBool(pugi::xml_node element, const char* name, int value)
{
    // Only 1 means true: WriteAttrBool(e, "a", 2) writes "false".
    return SetAttr(element, name, value == 1 ? "true" : "false");
}

bool AttrEquals(pugi::xml_node element, const char* name, const char* text)
{
    // A null text compares as the empty text, so it matches a missing attribute.
    return std::strcmp(AttrText(element, name), text ? text : "") == 0;
}

std::string ReadAttrString(pugi::xml_node element, const char* name)
{
    return AttrText(element, name);
}

bool WriteAttrString(pugi::xml_node element, const char* name, const std::string& text)
{
    return SetAttr(element, name, text.c_str());
}

int ReadChildInt(pugi::xml_node parent, const char* name, int def)
{
    pugi::xml_node child = FindChildElement(parent, name);
    int value = def;
    // child_value is the first text child's value, so "<n> 5</n>" fails to parse and gives def.
    return child && ParseConfigInt(child.child_value(), value) ? value : def;
}

namespace {

// Whether XML text can hold the character so that every reader reads it back
// as it was: the characters of XML 1.0 without the carriage return, which
// readers turn into a line feed.
bool HeldByXmlText(uint32_t code)
{
    // The carriage return (0xD), the surrogates 0xD800 to 0xDFFF, 0xFFFE and 0xFFFF are outside
    // these ranges and force escaping.
    return code == 0x9 || code == 0xA || (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
           code >= 0x10000;
}

bool HeldAsItIs(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        const size_t len = Utf8SequenceAt(text, i, code);
        // A length of 0 from Utf8SequenceAt is taken as bytes that are not UTF-8.
        if (len == 0 || !HeldByXmlText(code))
            return false;
        i += len;
    }
    return true;
}

std::string Escaped(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        size_t len = Utf8SequenceAt(text, i, code);
        // '%' is escaped although XML holds it, so that Unescaped can tell an escape from a
        // literal percent. "50%" is stored as "50%25", and a carriage return byte as "%0D".
        if (len > 0 && HeldByXmlText(code) && code != '%') {
            out.append(text, i, len);
        } else {
            // A byte that does not decode is escaped alone, and decoding resumes at the next byte,
            // so one bad byte does not swallow the characters after it.
            len = len > 0 ? len : 1;
            for (size_t k = i; k < i + len; ++k) {
                const auto byte = static_cast<unsigned char>(text[k]);
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            }
        }
        i += len;
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Unescaped(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        // A '%' is decoded only when followed by two hexadecimal digits, in either case; otherwise
        // it is kept as it is. p[2] is read only after p[1] proved to be a digit, so the end of
        // the text is never passed.
        const int high = *p == '%' ? HexDigit(p[1]) : -1;
        const int low = high >= 0 ? HexDigit(p[2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

// The element's text: its first text node, passing over the blanks that lay
// out the elements inside it (the saver indents those).
const char* OwnText(pugi::xml_node element)
{
    // structured is set when the element has child elements. Only then are blank text nodes
    // layout; in an element holding only text, "<p>  </p>" reads as two blanks.
    bool structured = false;
    for (pugi::xml_node child = element.first_child(); child && !structured; child = child.next_sibling())
        structured = child.type() == pugi::node_element;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            continue;
        const char* text = child.value();
        if (!structured || std::strspn(text, " \t\r\n") != std::strlen(text))
            return text;
    }
    return "";
}

} // namespace

std::string ReadElementText(pugi::xml_node element)
{
    if (!IsElement(element))
        return {};
    // Without escaped="true" the text is returned as it stands, percent signs included.
    if (ReadAttrBool(element, kEscapedAttr, false))
        return Unescaped(OwnText(element));
    return OwnText(element);
}

bool WriteElementText(pugi::xml_node element, const std::string& text)
{
    if (!IsElement(element))
        return false;
    // Removes every text and CDATA child but keeps child elements. The next sibling is taken
    // before the removal because removing the node ends the walk through it.
    for (pugi::xml_node child = element.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            element.remove_child(child);
        child = next;
    }
    const bool asItIs = HeldAsItIs(text);
    // The mark is removed when the new text needs no escaping, so a rewritten value does not keep
    // a stale mark. If setting the mark fails, nothing is written.
    if (asItIs)
        element.remove_attribute(kEscapedAttr);
    else if (!WriteAttrBool(element, kEscapedAttr, 1))
        return false;
    // The empty text is held as it is, so it leaves no text node and no mark.
    if (text.empty())
        return true;
    // Prepended so that it is the first text node, which OwnText returns.
    pugi::xml_node data = element.prepend_child(pugi::node_pcdata);
    return data && data.set_value((asItIs ? text : Escaped(text)).c_str());
}

bool WriteElementInt(pugi::xml_node element, int value)
{
    return WriteElementText(element, std::to_string(value));
}

namespace {

int ClampEdge(int pos, int size, int desktop)
{
    if (pos < 0)
        return 0;
    // 64-bit sum: a stored position near INT_MAX must not overflow.
    if (static_cast<long long>(pos) + size <= desktop)
        return pos;
    // When the window passes the edge it is moved back to touch it. With pos 1900, size 200 and
    // desktop 1920, the result is 1720. With size 2000 the edge is -80, which becomes 0.
    long long edge = static_cast<long long>(desktop) - size;
    return edge < 0 ? 0 : static_cast<int>(edge);
}

} // namespace

bool HasWindowPos(pugi::xml_node element)
{
    // A stored 0 cannot be told from a missing attribute; both mean no position.
    return ReadAttrInt(element, "x", 0) != 0 || ReadAttrInt(element, "y", 0) != 0;
}

void ReadWindowPos(pugi::xml_node element, int& left, int& top, int windowWidth, int windowHeight,
                   int desktopWidth, int desktopHeight)
{
    left = ClampEdge(ReadAttrInt(element, "x", 0), windowWidth, desktopWidth);
    top = ClampEdge(ReadAttrInt(element, "y", 0), windowHeight, desktopHeight);
}
