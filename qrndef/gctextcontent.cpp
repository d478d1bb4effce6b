#include "gctextcontent.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstring>

gcTextContent::gcTextContent() : gcTextContent(true) {}

gcTextContent::gcTextContent(bool withChilds) : m_childs(withChilds ? std::make_unique<gcTextContentList>() : nullptr)
{
}

gcTextContent::~gcTextContent() { releaseChilds(); }

void gcTextContent::addContent(std::unique_ptr<gcTextContent> node, gcTextContentList* parentList)
{
    if (!m_childs || !node)
        return;
    node->m_parentChilds = parentList;
    m_childs->push_back(std::move(node));
}

gcTextContentList* gcTextContent::getChilds() { return m_childs.get(); }

gcTextContentList* gcTextContent::getParentChilds() { return m_parentChilds; }

void gcTextContent::removeChilds() { releaseChilds(); }

void gcTextContent::releaseChilds()
{
    // Deep trees (long runs of nested blocks) are released iteratively, never by deep recursion.
    if (!m_childs)
        return;
    gcTextContentList pending;
    pending.splice(pending.end(), *m_childs);
    while (!pending.empty()) {
        std::unique_ptr<gcTextContent> node = std::move(pending.front());
        pending.pop_front();
        if (node->m_childs)
            pending.splice(pending.end(), *node->m_childs);
    }
}

int gcTextContent::getNumChilds() { return m_childs ? static_cast<int>(m_childs->size()) : 0; }

gcTextStringContent::gcTextStringContent() : gcTextContent(false) {}

void gcTextStringContent::setString(std::string text, bool quoted, bool lastOfLine, bool firstOfLine)
{
    m_text = std::move(text);
    m_quoted = quoted;
    m_lastOfLine = lastOfLine;
    m_firstOfLine = firstOfLine;
}

const std::string& gcTextStringContent::getString() const { return m_text; }

bool gcTextStringContent::isQuoted() const { return m_quoted; }

bool gcTextStringContent::isLastOfLine() const { return m_lastOfLine; }

bool gcTextStringContent::isFirstOfLine() const { return m_firstOfLine; }

double gcTextStringContent::toDouble(bool& ok) const
{
    ok = true;
    // Decimal only (no hexadecimal floats, no inf or nan words).
    const char* p = m_text.c_str();
    const char* end = p + m_text.size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p < end && *p == '+')
        ++p;
    double value = 0.0;
    if (std::from_chars(p, end, value, std::chars_format::fixed | std::chars_format::scientific).ec != std::errc())
        return 0.0;
    return value;
}

long gcTextStringContent::toLong(bool& ok) const
{
    ok = true;
    return qrndef::leadingDecimal(m_text);
}

long gcTextStringContent::toLongFromHex(bool& ok) const
{
    std::optional<long> v = qrndef::leadingHex(m_text);
    ok = v.has_value();
    return v.value_or(0);
}

bool operator==(const gcTextStringContent& node, const char* text)
{
    return text != nullptr && node.getString() == text;
}

bool operator==(const char* text, const gcTextStringContent& node) { return node == text; }

bool operator!=(const gcTextStringContent& node, const char* text) { return !(node == text); }

bool operator!=(const char* text, const gcTextStringContent& node) { return !(node == text); }

gcTextBlockContent::gcTextBlockContent(int kind) : m_kind(kind) {}

int gcTextBlockContent::getKind() const { return m_kind; }

namespace qrndef {

long leadingDecimal(const std::string& text)
{
    // strtol saturates instead of overflowing.
    return std::strtol(text.c_str(), nullptr, 10);
}

std::optional<long> leadingHex(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    unsigned long value = 0;
    bool any = false;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        unsigned digit = (c >= 'a') ? static_cast<unsigned>(c - 'a' + 10) : static_cast<unsigned>(c - '0');
        value = value * 16u + digit; // wraps like an unsigned conversion, never undefined
        any = true;
    }
    if (!any)
        return std::nullopt;
    return static_cast<long>(value);
}

void replace(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

void toUpper(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool compareStrings(std::string a, std::string b, bool caseSensitive, int mode)
{
    if (mode != 0 && mode != 1)
        return false;
    if (caseSensitive)
        return mode == 0 ? a == b : a.find(b) != std::string::npos;
    if (mode == 0) {
        // Equal ignoring case, without building upper-case copies.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    }
    toUpper(a);
    toUpper(b);
    return a.find(b) != std::string::npos;
}

} // namespace qrndef
