#include "gctextparse.h"

#include <array>
#include <cctype>

namespace {

// The blanks of the "C" locale: a file reads the same whatever the user's locale.
constexpr std::array<bool, 256> kWhite = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        t[c] = true;
    return t;
}();

bool isWhite(char c) { return kWhite[static_cast<unsigned char>(c)]; }

} // namespace

gcTextParse::gcTextParse() { allocateSpecialStrings(); }

gcTextParse::~gcTextParse() { gcTextParse::cleanUp(); }

void gcTextParse::handleError(std::string) {}

void gcTextParse::handleLineChange(unsigned long) {}

void gcTextParse::reportError(std::string text)
{
    m_lastError = text;
    handleError(std::move(text));
}

gcTextContent* gcTextParse::getMainContext() { return m_contextStack.empty() ? m_root.get() : nullptr; }

// ---- specials ----

void gcTextParse::allocateSpecialStrings()
{
    destroySpecials();
    m_specials = std::make_unique<SpecialList>();
    allocateFixedSpecialStrings();
    allocateUserSpecialStrings();
}

void gcTextParse::allocateFixedSpecialStrings()
{
    addSpecial(std::make_unique<gcTextParseSpecial>(" ", gcTextParseSpecial::Space, 1));
}

void gcTextParse::allocateUserSpecialStrings() {}

void gcTextParse::addSpecial(std::unique_ptr<gcTextParseSpecial> special)
{
    if (!m_specials || !special)
        return;
    if (special->isQuote() && !special->getSpecialString().empty())
        m_quoteChar = special->getSpecialString()[0];
    m_specials->push_back(std::move(special));
}

void gcTextParse::destroySpecials()
{
    m_specials.reset();
    m_quoteChar = 0;
}

int gcTextParse::isSpecial(std::string s, int type)
{
    if (!m_specials)
        return 0;
    for (const auto& special : *m_specials) {
        if (special->isSpecial(s, type))
            return special->getKind() != 0 ? special->getKind() : 1;
    }
    return 0;
}

int gcTextParse::isNewContextBegin(std::string s, bool)
{
    return isSpecial(std::move(s), gcTextParseSpecial::BlockOpen);
}

int gcTextParse::isContextEnd(std::string s) { return isSpecial(std::move(s), gcTextParseSpecial::BlockClose); }

int gcTextParse::isComment(std::string s) { return isSpecial(std::move(s), gcTextParseSpecial::LineComment); }

int gcTextParse::isQuote(std::string s) { return isSpecial(std::move(s), gcTextParseSpecial::Quote); }

int gcTextParse::isQuoteQuote(std::string s) { return isSpecial(std::move(s), gcTextParseSpecial::Escape); }

int gcTextParse::isLineQuote(std::string s) { return isSpecial(std::move(s), gcTextParseSpecial::LineQuote); }

bool gcTextParse::hasQuote(std::string line)
{
    if (!m_specials)
        return false;
    for (const auto& special : *m_specials) {
        if (special->isQuote() && !special->getSpecialString().empty() &&
            line.find(special->getSpecialString()) != std::string::npos)
            return true;
    }
    return false;
}

void gcTextParse::cleanUp()
{
    destroySpecials();
    while (!m_contextStack.empty())
        m_contextStack.pop();
    m_currentContext = nullptr;
    m_root.reset();
    if (m_keepArenaBlocks)
        m_arena.rewind();
    else
        m_arena.release();
    m_lineTokens.clear();
    m_tokenText.clear();
    m_lineTokenIndex = 0;
    m_haveLineTokens = false;
    m_missingQuoteLine = 0;
    m_overLongLine = 0;
    m_nulLine = 0;
    m_syntaxError = false;
    m_lastError.clear();
    m_openLines.clear();
    m_lineBuffer.clear();
    m_lineMarks.clear();
    m_rawLine.clear();
    m_lookAhead = Token{};
    m_lineEscaped = false;
}

// ---- loading ----

bool gcTextParse::loadFile(std::string name)
{
    // The previous tree's blocks carry the next one.
    m_keepArenaBlocks = true;
    cleanUp();
    m_keepArenaBlocks = false;
    allocateSpecialStrings();
    prepareSpecials();
    if (!tryOpenRead(name))
        return false;
    m_root = std::make_unique<gcTextContent>();
    m_currentContext = m_root.get();

    Token token;
    bool lastOfLine = false;
    bool firstOfLine = false;
    while (getNextToken(token, lastOfLine, firstOfLine)) {
        if (!parseOneToken(token, lastOfLine, firstOfLine))
            break;
    }
    if (m_overLongLine != 0) {
        reportError("parse error - line " + std::to_string(m_overLongLine) + " too long (more than " +
                    std::to_string(lineBufferSize - 2) + " characters)");
        return false;
    }
    if (m_nulLine != 0) {
        reportError("parse error - zero byte in line " + std::to_string(m_nulLine));
        return false;
    }
    if (m_missingQuoteLine != 0) {
        reportError("parse error - missing quote (first quote in line " + std::to_string(m_missingQuoteLine) + ")");
        return false;
    }
    if (!m_contextStack.empty()) {
        reportError("parse error - missing close block sequence (block opened in line " +
                    std::to_string(m_openLines.empty() ? 0 : m_openLines.back()) + ")");
        return false;
    }
    // A syntax error ends the parse: whatever follows it was never read.
    return !m_syntaxError;
}

bool gcTextParse::scramble()
{
    // Drops escapes and closing quotes; bytes inside quotes become literal, the opening quote
    // becomes a mark. Marks are kept beside the text, so every byte value stays as written.
    std::string& out = m_scratchText;
    std::vector<unsigned char>& marks = m_scratchMarks;
    // The result is never longer than the line.
    out.resize(m_lineBuffer.size());
    marks.resize(m_lineBuffer.size());
    size_t k = 0;
    bool inside = false;
    bool escaped = false;
    // The escape and quote answers for each byte value met in the line, asked once.
    constexpr unsigned char Unasked = 0, Other = 1, EscapeChar = 2, QuoteChar = 3;
    std::array<unsigned char, 256> kinds{};
    auto kindOf = [&](char c) {
        unsigned char& answer = kinds[static_cast<unsigned char>(c)];
        if (answer == Unasked) {
            const std::string one(1, c);
            answer = isQuoteQuote(one) ? EscapeChar : isQuote(one) ? QuoteChar : Other;
        }
        return answer;
    };
    for (char c : m_lineBuffer) {
        const unsigned char kind = escaped ? Other : kindOf(c);
        if (kind == EscapeChar) {
            escaped = true;
            continue;
        }
        if (kind == QuoteChar) {
            inside = !inside;
            if (inside) {
                out[k] = c;
                marks[k++] = QuoteMark;
            }
            continue;
        }
        out[k] = c;
        marks[k++] = inside ? Literal : Plain;
        escaped = false;
    }
    out.resize(k);
    marks.resize(k);
    m_lineBuffer.swap(out);
    m_lineMarks.swap(marks);
    return !inside;
}

void gcTextParse::prepareSpecials()
{
    m_singlesInSplit = false;
    for (size_t c = 0; c < m_byteClass.size(); ++c)
        m_byteClass[c] = isWhite(static_cast<char>(c)) ? WhiteByte : WordByte;
    if (!m_specials)
        return;
    std::array<bool, 256> single{};
    for (const auto& special : *m_specials) {
        const std::string& s = special->getSpecialString();
        if (special->isSpace() || s.size() != 1)
            continue;
        // A blank set apart would vanish as a word; replaceSpecialChars keeps that as it is.
        if (isWhite(s[0]))
            return;
        single[static_cast<unsigned char>(s[0])] = true;
    }
    for (const auto& special : *m_specials) {
        const std::string& s = special->getSpecialString();
        if (special->isSpace() || s.size() < 2)
            continue;
        for (char c : s) {
            if (c == ' ' || single[static_cast<unsigned char>(c)])
                return;
        }
    }
    for (size_t c = 0; c < single.size(); ++c) {
        if (single[c])
            m_byteClass[c] = SpecialByte;
    }
    m_singlesInSplit = true;
}

void gcTextParse::replaceSpecialChars()
{
    if (!m_specials)
        return;
    for (const auto& special : *m_specials) {
        const std::string& s = special->getSpecialString();
        if (special->isSpace() || s.empty() || (m_singlesInSplit && s.size() == 1))
            continue;
        if (m_lineBuffer.find(s) == std::string::npos)
            continue;
        std::string& out = m_scratchText;
        std::vector<unsigned char>& marks = m_scratchMarks;
        out.clear();
        marks.clear();
        // Copies the text up to each plain occurrence and sets the occurrence apart with blanks.
        size_t i = 0;
        for (size_t at = m_lineBuffer.find(s); at != std::string::npos; at = m_lineBuffer.find(s, at + 1)) {
            if (at < i)
                continue;
            bool plain = true;
            for (size_t k = 0; plain && k < s.size(); ++k)
                plain = m_lineMarks[at + k] == Plain;
            if (!plain)
                continue;
            out.append(m_lineBuffer, i, at - i);
            marks.insert(marks.end(), m_lineMarks.begin() + static_cast<std::ptrdiff_t>(i),
                         m_lineMarks.begin() + static_cast<std::ptrdiff_t>(at));
            out += ' ';
            out += s;
            out += ' ';
            marks.insert(marks.end(), s.size() + 2, Plain);
            i = at + s.size();
        }
        out.append(m_lineBuffer, i, std::string::npos);
        marks.insert(marks.end(), m_lineMarks.begin() + static_cast<std::ptrdiff_t>(i), m_lineMarks.end());
        m_lineBuffer.swap(out);
        m_lineMarks.swap(marks);
    }
}

void gcTextParse::splitLine()
{
    m_lineTokens.clear();
    m_tokenText.clear();
    m_lineTokenIndex = 0;
    m_haveLineTokens = true;
    const char* text = m_lineBuffer.data();
    const size_t n = m_lineBuffer.size();
    // Without quotes in the line every byte is plain.
    const unsigned char* marks = m_lineEscaped ? m_lineMarks.data() : nullptr;
    auto classOf = [&](size_t i) -> unsigned char {
        if (marks && marks[i] != Plain)
            return WordByte;
        return m_byteClass[static_cast<unsigned char>(text[i])];
    };
    size_t i = 0;
    while (i < n) {
        const unsigned char first = classOf(i);
        if (first == WhiteByte) {
            ++i;
            continue;
        }
        const size_t begin = m_tokenText.size();
        if (first == SpecialByte) {
            // A one-byte special is a word of its own.
            m_tokenText += text[i++];
            m_lineTokens.push_back({begin, 1, false});
            continue;
        }
        // A word runs to the next plain blank or special; a quote mark makes it quoted and is not
        // part of the text.
        bool quoted = false;
        size_t run = i;
        while (i < n && classOf(i) == WordByte) {
            if (marks && marks[i] == QuoteMark) {
                m_tokenText.append(text + run, i - run);
                quoted = true;
                run = i + 1;
            }
            ++i;
        }
        m_tokenText.append(text + run, i - run);
        m_lineTokens.push_back({begin, m_tokenText.size() - begin, quoted});
    }
}

bool gcTextParse::nextLineToken(Token& token)
{
    if (!m_haveLineTokens || m_lineTokenIndex >= m_lineTokens.size()) {
        token = Token{};
        return false;
    }
    const TokenSpan& span = m_lineTokens[m_lineTokenIndex++];
    token = Token{std::string_view(m_tokenText).substr(span.begin, span.length), span.quoted};
    return true;
}

bool gcTextParse::getNextToken(Token& token, bool& lastOfLine, bool& firstOfLine)
{
    lastOfLine = false;
    firstOfLine = false;
    token = std::move(m_lookAhead);
    m_lookAhead = Token{};
    while (token.empty()) {
        if (!readTextLine(m_lineBuffer)) {
            if (lastLineTooLong())
                m_overLongLine = getCurrentLine() + 1;
            if (lastLineHasNul())
                m_nulLine = getCurrentLine() + 1;
            return false;
        }
        m_rawLine = m_lineBuffer;
        m_lineMarks.assign(m_lineBuffer.size(), Plain);
        m_lineEscaped = false;
        if (hasQuote(m_lineBuffer)) {
            m_lineEscaped = true;
            if (!scramble()) {
                m_missingQuoteLine = getCurrentLine();
                return false;
            }
        }
        handleLineChange(getCurrentLine());
        replaceSpecialChars();
        splitLine();
        nextLineToken(token);
        if (!token.quoted && isComment(std::string(token.text))) {
            token = Token{};
            m_lineTokens.clear();
            m_haveLineTokens = false;
        }
        firstOfLine = true;
    }
    if (m_haveLineTokens) {
        nextLineToken(m_lookAhead);
        if (m_lookAhead.empty() || (!m_lookAhead.quoted && isComment(std::string(m_lookAhead.text)))) {
            m_lookAhead = Token{};
            lastOfLine = true;
        }
    }
    return true;
}

bool gcTextParse::parseOneToken(const Token& token, bool lastOfLine, bool firstOfLine)
{
    if (!m_currentContext)
        return false;
    if (!token.quoted && isLineQuote(std::string(token.text))) {
        size_t at = m_rawLine.find(token.text);
        if (at != std::string::npos) {
            Token rest{std::string_view(m_rawLine).substr(at), false};
            addToken(rest, true, firstOfLine);
        }
        m_lookAhead = Token{};
        m_lineTokens.clear();
        m_haveLineTokens = false;
        return true;
    }
    int kind = token.quoted ? 0 : isNewContextBegin(std::string(token.text), firstOfLine);
    if (kind != 0) {
        gcTextArena::Use use(m_arena);
        auto block = std::make_unique<gcTextBlockContent>(kind);
        block->setLine(getCurrentLine());
        gcTextContent* newContext = block.get();
        addContent(std::move(block));
        m_contextStack.push(m_currentContext);
        m_openLines.push_back(getCurrentLine());
        m_currentContext = newContext;
        return true;
    }
    int close = token.quoted ? 0 : isContextEnd(std::string(token.text));
    if (close == 0) {
        addToken(token, lastOfLine, firstOfLine);
        return true;
    }
    const std::string where = " (line " + std::to_string(getCurrentLine()) + ")";
    if (m_contextStack.empty()) {
        m_syntaxError = true;
        reportError("syntax error - unexpected context close [no parent context]" + where);
        return false;
    }
    auto* block = dynamic_cast<gcTextBlockContent*>(m_currentContext);
    if (block && block->getKind() != close) {
        m_syntaxError = true;
        reportError("syntax error - invqlid block-close sequence" + where);
        return false;
    }
    m_currentContext = m_contextStack.top();
    m_contextStack.pop();
    m_openLines.pop_back();
    return true;
}

void gcTextParse::addToken(const Token& token, bool lastOfLine, bool firstOfLine)
{
    if (token.empty())
        return;
    gcTextArena::Use use(m_arena);
    auto node = std::make_unique<gcTextStringContent>();
    node->setString(std::string(token.text), token.quoted, lastOfLine, firstOfLine);
    node->setLine(getCurrentLine());
    addContent(std::move(node));
}

void gcTextParse::addContent(std::unique_ptr<gcTextContent> node)
{
    if (m_currentContext)
        m_currentContext->addContent(std::move(node), m_currentContext->getChilds());
}

// ---- tree queries ----

gcTextContent* gcTextParse::findKey(std::string key, gcTextPosition* position, gcTextContent* context, int mode)
{
    if (position)
        *position = gcTextPosition{};
    if (!context)
        context = m_root.get();
    return findKeyRecursive(std::move(key), context, true, position, mode);
}

gcTextContent* gcTextParse::findKeyNoCaseSensitive(std::string key, gcTextPosition* position, gcTextContent* context,
                                                   int mode)
{
    if (position)
        *position = gcTextPosition{};
    if (!context)
        context = m_root.get();
    return findKeyRecursive(std::move(key), context, false, position, mode);
}

gcTextContent* gcTextParse::findKeyRecursive(std::string key, gcTextContent* context, bool caseSensitive,
                                             gcTextPosition* position, int mode)
{
    return findKeyIn(key, context, caseSensitive, position, mode);
}

gcTextContent* gcTextParse::findKeyIn(const std::string& key, gcTextContent* context, bool caseSensitive,
                                      gcTextPosition* position, int mode)
{
    if (position)
        *position = gcTextPosition{};
    if (!context || !context->getChilds())
        return nullptr;
    // Depth first, in file order; an explicit stack keeps deep nesting off the call stack.
    std::vector<gcTextPosition> stack;
    stack.emplace_back(context->getChilds(), context->getChilds()->cbegin());
    while (!stack.empty()) {
        gcTextPosition& top = stack.back();
        if (top.atEnd()) {
            stack.pop_back();
            continue;
        }
        gcTextPosition here = top;
        ++top.it;
        gcTextContent* node = here.node();
        if (auto* s = dynamic_cast<gcTextStringContent*>(node)) {
            if (compareStrings(s->getString(), key, caseSensitive, mode)) {
                if (position)
                    *position = here;
                return node;
            }
        } else if (node->getChilds() && !node->getChilds()->empty()) {
            stack.emplace_back(node->getChilds(), node->getChilds()->cbegin());
        }
    }
    return nullptr;
}

gcTextStringContent* gcTextParse::isStringContent(gcTextContent* node)
{
    return dynamic_cast<gcTextStringContent*>(node);
}

gcTextBlockContent* gcTextParse::isSubBlockContent(gcTextContent* node)
{
    return dynamic_cast<gcTextBlockContent*>(node);
}

bool gcTextParse::isStringContent(gcTextPosition* position) { return getStringContent(position) != nullptr; }

bool gcTextParse::isSubBlockContent(gcTextPosition* position) { return getSubBlockContent(position) != nullptr; }

gcTextStringContent* gcTextParse::getStringContent(gcTextPosition* position)
{
    return position ? isStringContent(position->node()) : nullptr;
}

gcTextBlockContent* gcTextParse::getSubBlockContent(gcTextPosition* position)
{
    return position ? isSubBlockContent(position->node()) : nullptr;
}

gcTextStringContent* gcTextParse::getNextStringContent(gcTextContent* node, gcTextPosition* position)
{
    if (!node || !position || position->atEnd())
        return nullptr;
    gcTextPosition next(position->list, std::next(position->it));
    gcTextStringContent* s = isStringContent(next.node());
    if (!s)
        return nullptr;
    *position = next;
    return s;
}

gcTextBlockContent* gcTextParse::getNextSubBlockContent(gcTextContent* node, gcTextPosition* position)
{
    if (!node || !position || position->atEnd())
        return nullptr;
    gcTextPosition next(position->list, std::next(position->it));
    gcTextBlockContent* b = isSubBlockContent(next.node());
    if (!b)
        return nullptr;
    *position = gcTextPosition(b->getChilds(), b->getChilds()->cbegin());
    return b;
}

gcTextBlockContent* gcTextParse::getContext(std::string key, gcTextContent* context)
{
    gcTextPosition position;
    gcTextContent* node = findKeyNoCaseSensitive(std::move(key), &position, context, 0);
    if (!node)
        return nullptr;
    return getNextSubBlockContent(node, &position);
}
