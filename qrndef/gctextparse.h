// gcTextParse: tokenizer that turns a text file into a content tree, driven by a list of
// special strings (brackets, comments, quotes, escape, line quotes) a derived class supplies.
#pragma once

#include "gctextcontent.h"
#include "gctextfile.h"

#include <array>
#include <memory>
#include <stack>
#include <string>
#include <string_view>
#include <vector>

// One special string of the tokenizer's dialect.
class gcTextParseSpecial {
public:
    enum Type { BlockOpen = 0, BlockClose = 1, LineComment = 2, Quote = 3, Escape = 4, Space = 5, LineQuote = 6 };

    gcTextParseSpecial(std::string special, int type, int kind)
        : m_special(std::move(special)), m_type(type), m_kind(kind)
    {
    }
    virtual ~gcTextParseSpecial() = default;

    bool isSpecial(const std::string& s, int type) const { return m_type == type && m_special == s; }
    int getKind() const { return m_kind; }
    int getType() const { return m_type; }
    const std::string& getSpecialString() const { return m_special; }
    bool isSpace() const { return m_type == Space; }
    bool isQuote() const { return m_type == Quote; }
    bool isQuoteQuote() const { return m_type == Escape; }
    bool isLineComment(const std::string& s) const { return isSpecial(s, LineComment); }
    bool isBlockOpen(const std::string& s) const { return isSpecial(s, BlockOpen); }
    bool isBlockClose(const std::string& s) const { return isSpecial(s, BlockClose); }

private:
    std::string m_special;
    int m_type;
    int m_kind;
};

class gcTextParse : public gcTextFile {
public:
    using SpecialList = std::vector<std::unique_ptr<gcTextParseSpecial>>;

    gcTextParse();
    ~gcTextParse() override;

    virtual void handleError(std::string text);
    virtual void handleLineChange(unsigned long line);
    virtual bool loadFile(std::string name);
    // The last error the last loadFile reported (empty after a clean load), for callers that show it.
    const std::string& getLastError() const { return m_lastError; }
    virtual gcTextContent* findKey(std::string key, gcTextPosition* position, gcTextContent* context, int mode);
    virtual gcTextContent* findKeyNoCaseSensitive(std::string key, gcTextPosition* position, gcTextContent* context,
                                                  int mode);
    virtual gcTextStringContent* isStringContent(gcTextContent* node);
    virtual gcTextBlockContent* isSubBlockContent(gcTextContent* node);
    virtual bool isStringContent(gcTextPosition* position);
    virtual bool isSubBlockContent(gcTextPosition* position);
    virtual gcTextStringContent* getStringContent(gcTextPosition* position);
    virtual gcTextBlockContent* getSubBlockContent(gcTextPosition* position);
    virtual gcTextStringContent* getNextStringContent(gcTextContent* node, gcTextPosition* position);
    virtual gcTextBlockContent* getNextSubBlockContent(gcTextContent* node, gcTextPosition* position);
    virtual gcTextBlockContent* getContext(std::string key, gcTextContent* context);
    virtual gcTextContent* findKeyRecursive(std::string key, gcTextContent* context, bool caseSensitive,
                                            gcTextPosition* position, int mode);
    virtual int isSpecial(std::string s, int type);
    virtual void allocateSpecialStrings();
    virtual void allocateFixedSpecialStrings();
    virtual void allocateUserSpecialStrings();
    virtual void addSpecial(std::unique_ptr<gcTextParseSpecial> special);
    virtual int isNewContextBegin(std::string s, bool firstOfLine);
    virtual int isContextEnd(std::string s);
    virtual int isComment(std::string s);
    virtual int isQuote(std::string s);
    virtual int isQuoteQuote(std::string s);
    virtual int isLineQuote(std::string s);
    virtual bool hasQuote(std::string line);
    virtual void cleanUp();
    virtual void destroySpecials();

    // The root when no block is open, else null.
    gcTextContent* getMainContext();
    const SpecialList* getSpecials() const { return m_specials.get(); }

    static void replace(std::string& text, std::string from, std::string to) { qrndef::replace(text, from, to); }
    static void toUpper(std::string& text) { qrndef::toUpper(text); }
    static bool compareStrings(std::string a, std::string b, bool caseSensitive, int mode)
    {
        return qrndef::compareStrings(std::move(a), std::move(b), caseSensitive, mode);
    }

private:
    // A word of the current line (its text lives until the next line is read). Quoted words never
    // act as specials.
    struct Token {
        std::string_view text;
        bool quoted = false;
        bool empty() const { return text.empty() && !quoted; }
    };
    // Where a word's text lies in m_tokenText.
    struct TokenSpan {
        size_t begin;
        size_t length;
        bool quoted;
    };
    // How splitLine sees a plain byte.
    enum ByteClass : unsigned char { WordByte = 0, WhiteByte = 1, SpecialByte = 2 };
    // How a byte of the line buffer was written: plain, inside quotes, or the opening-quote mark.
    enum Mark : unsigned char { Plain = 0, Literal = 1, QuoteMark = 2 };

    // Passes an error to handleError and keeps it as the last error.
    void reportError(std::string text);
    bool getNextToken(Token& token, bool& lastOfLine, bool& firstOfLine);
    bool parseOneToken(const Token& token, bool lastOfLine, bool firstOfLine);
    void addToken(const Token& token, bool lastOfLine, bool firstOfLine);
    void addContent(std::unique_ptr<gcTextContent> node);
    bool scramble();
    // Decides which specials splitLine sets apart by itself (see m_byteClass).
    void prepareSpecials();
    void replaceSpecialChars();
    void splitLine();
    bool nextLineToken(Token& token);
    gcTextContent* findKeyIn(const std::string& key, gcTextContent* context, bool caseSensitive,
                             gcTextPosition* position, int mode);

    // Holds the tree's nodes; declared before the root so it outlives them.
    gcTextArena m_arena;
    bool m_keepArenaBlocks = false; // set while loadFile drops the previous tree
    std::string m_lineBuffer;
    std::vector<unsigned char> m_lineMarks; // one Mark per byte of m_lineBuffer
    // Where a line is rebuilt; swapped with the line so their storage is reused.
    std::string m_scratchText;
    std::vector<unsigned char> m_scratchMarks;
    std::string m_rawLine;
    bool m_lineEscaped = false;
    Token m_lookAhead;
    std::string m_tokenText; // the words of the current line, one after the other
    std::vector<TokenSpan> m_lineTokens;
    size_t m_lineTokenIndex = 0;
    bool m_haveLineTokens = false;
    std::unique_ptr<SpecialList> m_specials;
    // Plain blanks, and the one-byte specials that splitLine sets apart without replaceSpecialChars
    // (when no longer special holds a blank or such a byte, the order of setting apart cannot matter).
    std::array<unsigned char, 256> m_byteClass{};
    bool m_singlesInSplit = false;
    char m_quoteChar = 0;
    unsigned long m_missingQuoteLine = 0;
    unsigned long m_overLongLine = 0;
    unsigned long m_nulLine = 0;
    bool m_syntaxError = false;
    std::string m_lastError;
    std::stack<gcTextContent*> m_contextStack;
    std::vector<unsigned long> m_openLines; // line of each open block, innermost last
    gcTextContent* m_currentContext = nullptr;
    std::unique_ptr<gcTextContent> m_root;
};
