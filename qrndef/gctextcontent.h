// Content tree of the text tokenizer: string nodes (words, quoted texts) and block nodes
// (bracketed groups) under one root.
#pragma once

#include "gctextarena.h"

#include <list>
#include <memory>
#include <optional>
#include <string>

class gcTextContent;
using gcTextContentList =
    std::list<std::unique_ptr<gcTextContent>, gcTextNodeAllocator<std::unique_ptr<gcTextContent>>>;

// A position in some node's children list. A default-made position is the null position,
// distinct from every position in a list (its end included).
struct gcTextPosition {
    const gcTextContentList* list = nullptr;
    gcTextContentList::const_iterator it;

    gcTextPosition() = default;
    gcTextPosition(const gcTextContentList* l, gcTextContentList::const_iterator i) : list(l), it(i) {}
    bool isNull() const { return list == nullptr; }
    bool atEnd() const { return list == nullptr || it == list->end(); }
    // The node at the position; null for the null position and at the end of the list.
    gcTextContent* node() const { return atEnd() ? nullptr : it->get(); }
};

class gcTextContent {
public:
    gcTextContent();
    virtual ~gcTextContent();
    gcTextContent(const gcTextContent&) = delete;
    gcTextContent& operator=(const gcTextContent&) = delete;

    // Nodes come from the arena in use on the thread (the parser's while it adds them), else the heap.
    static void* operator new(std::size_t size) { return gcTextArena::allocateTagged(size); }
    static void operator delete(void* p) noexcept { gcTextArena::deallocateTagged(p); }

    // Appends the node (taking it over) to the own children; parentList is the list the node
    // will live in, normally getChilds() of this node. Without an own list the node is dropped.
    virtual void addContent(std::unique_ptr<gcTextContent> node, gcTextContentList* parentList);
    virtual gcTextContentList* getChilds();
    virtual gcTextContentList* getParentChilds();
    virtual void removeChilds();
    virtual int getNumChilds();

    // Line of the file the node starts in (0 when not read from a file).
    unsigned long getLine() const { return m_line; }
    void setLine(unsigned long line) { m_line = line; }

protected:
    // A node made without a children list (a leaf) takes no children.
    explicit gcTextContent(bool withChilds);
    void releaseChilds();

    unsigned long m_line = 0;
    std::unique_ptr<gcTextContentList> m_childs;
    gcTextContentList* m_parentChilds = nullptr;
};

// A word or a quoted text.
class gcTextStringContent : public gcTextContent {
public:
    gcTextStringContent();

    virtual void setString(std::string text, bool quoted, bool lastOfLine, bool firstOfLine);
    virtual const std::string& getString() const;
    virtual bool isQuoted() const;
    virtual bool isLastOfLine() const;
    virtual bool isFirstOfLine() const;
    virtual double toDouble(bool& ok) const;
    virtual long toLong(bool& ok) const;
    virtual long toLongFromHex(bool& ok) const;

private:
    std::string m_text;
    bool m_lastOfLine = false;
    bool m_firstOfLine = false;
    bool m_quoted = false;
};

bool operator==(const gcTextStringContent& node, const char* text);
bool operator==(const char* text, const gcTextStringContent& node);
bool operator!=(const gcTextStringContent& node, const char* text);
bool operator!=(const char* text, const gcTextStringContent& node);

// A bracketed group; kind tells which bracket pair opened it.
class gcTextBlockContent : public gcTextContent {
public:
    explicit gcTextBlockContent(int kind = 0);
    virtual int getKind() const;

private:
    int m_kind;
};

namespace qrndef {
// Leading decimal number of a text (white space, optional sign, digits); 0 without one.
long leadingDecimal(const std::string& text);
// Hexadecimal number with optional "0x"/"0X" prefix; nullopt when no hex digit follows.
std::optional<long> leadingHex(const std::string& text);
// Replaces every occurrence of from, continuing after each inserted to.
void replace(std::string& text, const std::string& from, const std::string& to);
void toUpper(std::string& text);
// Mode 0: equal; mode 1: b occurs within a; other modes never match.
bool compareStrings(std::string a, std::string b, bool caseSensitive, int mode);
} // namespace qrndef
