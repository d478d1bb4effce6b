#include "gcdefparse.h"

#include <array>
#include <string_view>

using namespace std::string_view_literals;

namespace {

struct SpecialRow {
    const char* text;
    int type;
    int kind;
};

// The dialect's specials in list order, after the tokenizer's fixed space.
constexpr std::array<SpecialRow, 11> defSpecials{{
    {"\"", gcTextParseSpecial::Quote, 1},
    {"{", gcTextParseSpecial::BlockOpen, 1},
    {"}", gcTextParseSpecial::BlockClose, 1},
    {"(", gcTextParseSpecial::BlockOpen, 2},
    {")", gcTextParseSpecial::BlockClose, 2},
    {"QRN3DEF", gcTextParseSpecial::LineQuote, 1},
    {"QRN4DEF", gcTextParseSpecial::LineQuote, 1},
    {"//", gcTextParseSpecial::LineComment, 1},
    {";", gcTextParseSpecial::LineComment, 1},
    {"\\", gcTextParseSpecial::Escape, 1},
    {",", 7, 1},
}};

} // namespace

void gcDefParse::allocateUserSpecialStrings()
{
    for (const SpecialRow& row : defSpecials)
        addSpecial(std::make_unique<gcTextParseSpecial>(row.text, row.type, row.kind));
}

int gcDefParse::isNewContextBegin(std::string s, bool)
{
    if (s == "{"sv)
        return 1;
    if (s == "("sv)
        return 2;
    return 0;
}

int gcDefParse::isContextEnd(std::string s)
{
    if (s == "}"sv)
        return 1;
    if (s == ")"sv)
        return 2;
    return 0;
}

int gcDefParse::isComment(std::string s) { return (s == "//"sv || s == ";"sv) ? 1 : 0; }

int gcDefParse::isQuote(std::string s) { return s == "\""sv ? 1 : 0; }

int gcDefParse::isQuoteQuote(std::string s) { return s == "\\"sv ? 1 : 0; }

int gcDefParse::isLineQuote(std::string s) { return (s == "QRN3DEF"sv || s == "QRN4DEF"sv) ? 1 : 0; }

bool gcDefParse::hasQuote(std::string line) { return line.find('"') != std::string::npos; }
