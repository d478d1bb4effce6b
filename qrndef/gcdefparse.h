// gcDefParse: the lexical dialect of the device definition file (quotes, braces and
// parentheses, "//" and ";" comments, backslash escape, commas, QRN3DEF/QRN4DEF line quotes).
#pragma once

#include "gctextparse.h"

class gcDefParse : public gcTextParse {
public:
    gcDefParse() = default;

    void allocateUserSpecialStrings() override;
    int isNewContextBegin(std::string s, bool firstOfLine) override;
    int isContextEnd(std::string s) override;
    int isComment(std::string s) override;
    int isQuote(std::string s) override;
    int isQuoteQuote(std::string s) override;
    int isLineQuote(std::string s) override;
    bool hasQuote(std::string line) override;
};
