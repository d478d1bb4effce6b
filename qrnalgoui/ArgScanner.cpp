#include "ArgScanner.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool endsNumber(char c) { return c == ' ' || c == '\t' || c == '\0'; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Stores the low bits of value by the width code; false when the destination
// cannot take them.
bool storeInteger(const ScanDest& dest, uint32_t value, uint8_t flags)
{
    if (dest.kind() != ScanDest::Kind::Integer && !(dest.kind() == ScanDest::Kind::Char && (flags & 0x7F) == 1))
        return false;
    switch (flags & 0x7F) {
    case 1:
        if (dest.size() != 1)
            return false;
        *static_cast<uint8_t*>(dest.ptr()) = static_cast<uint8_t>(value);
        return true;
    case 0:
    case 2:
        if (dest.size() != 2)
            return false;
        *static_cast<uint16_t*>(dest.ptr()) = static_cast<uint16_t>(value);
        return true;
    case 4:
        if (dest.size() != 4)
            return false;
        *static_cast<uint32_t*>(dest.ptr()) = value;
        return true;
    default:
        return false;
    }
}

// Sign, then digits of the base up to the end of the token.
const char* convertInteger(const ScanDest& dest, const char* pos, uint8_t flags, uint32_t base)
{
    const char* p = pos;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        if (flags & kScanUnsigned)
            return nullptr;
        negative = *p == '-';
        ++p;
    }
    if (endsNumber(*p))
        return nullptr;
    uint32_t value = 0;
    for (; !endsNumber(*p); ++p) {
        int digit = base == 16 ? hexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        if (digit < 0)
            return nullptr;
        value = value * base + static_cast<uint32_t>(digit);
    }
    if (negative)
        value = 0u - value;
    if (!storeInteger(dest, value, flags))
        return nullptr;
    return p;
}

bool isForwardSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
bool isBackSpace(char c) { return isForwardSpace(c) || c == '\n' || c == ','; }

// Reads the modifiers after a '%'; returns the conversion letter's position.
const char* readModifiers(const char* f, uint8_t& flags)
{
    flags = 0;
    for (;; ++f) {
        switch (*f) {
        case 'b':
            flags = static_cast<uint8_t>((flags & kScanUnsigned) | 1);
            break;
        case 'h':
            flags = static_cast<uint8_t>((flags & kScanUnsigned) | 2);
            break;
        case 'l':
            flags = static_cast<uint8_t>((flags & kScanUnsigned) | 4);
            break;
        case 'u':
            flags |= kScanUnsigned;
            break;
        case '.':
            break;
        default:
            if (*f >= '0' && *f <= '9')
                break;
            return f;
        }
    }
}

bool isConversionLetter(char c)
{
    switch (c) {
    case 'd':
    case 'D':
    case 'x':
    case 'X':
    case 'f':
    case 's':
    case 'S':
    case 'c':
    case 'C':
        return true;
    default:
        return false;
    }
}

enum class Step { Stored, Failed, TooLong };

Step convert(char letter, const ScanDest& dest, const char*& t, uint8_t flags)
{
    const char* next = nullptr;
    switch (letter) {
    case 'D':
        flags |= kScanUnsigned;
        [[fallthrough]];
    case 'd':
        next = put_integer(dest, t, flags);
        break;
    case 'x':
    case 'X':
        next = put_hex(dest, t, flags);
        break;
    case 'f':
        next = put_float(dest, t, flags);
        break;
    case 's':
    case 'S':
        next = put_str(dest, t);
        if (next == nullptr)
            return dest.kind() == ScanDest::Kind::Word ? Step::TooLong : Step::Failed;
        break;
    default:
        next = put_char(dest, t);
        break;
    }
    if (next == nullptr)
        return Step::Failed;
    t = next;
    return Step::Stored;
}

std::size_t integerWidth(uint8_t flags)
{
    switch (flags & 0x7F) {
    case 1:
        return 1;
    case 4:
        return 4;
    default:
        return 2;
    }
}

bool destinationFits(char letter, const ScanDest& dest, uint8_t flags)
{
    switch (letter) {
    case 'f':
        return dest.kind() == ScanDest::Kind::Float;
    case 's':
    case 'S':
        return dest.kind() == ScanDest::Kind::Word;
    case 'c':
    case 'C':
        return dest.kind() == ScanDest::Kind::Char || (dest.kind() == ScanDest::Kind::Integer && dest.size() == 1);
    default:
        return dest.kind() == ScanDest::Kind::Integer && dest.size() == integerWidth(flags);
    }
}

// The shared scan loop; comments are honoured unless q4 is set.
int scan(const char* text, const char* format, std::span<const ScanDest> dests, bool q4, ScanReport& report)
{
    const char* t = text;
    const char* f = format;
    std::size_t next = 0;
    int count = 0;
    auto finish = [&](ScanReport::End end, int result) {
        report.end = end;
        report.count = count;
        report.textPos = static_cast<std::size_t>(t - text);
        return result;
    };
    for (;;) {
        while (*t == ' ')
            ++t;
        while (*f == ' ')
            ++f;
        if (*f == '\0')
            return finish(ScanReport::End::FormatDone, count);
        if (*t == '\0')
            return finish(ScanReport::End::TextEnded, -1);
        if (!q4 && (*t == ';' || (t[0] == '/' && t[1] == '/'))) {
            while (*t != '\n' && *t != '\0')
                ++t;
        }
        if (*f == '%') {
            uint8_t flags = 0;
            const char* letter = readModifiers(f + 1, flags);
            if (isConversionLetter(*letter)) {
                if (next >= dests.size() || !destinationFits(*letter, dests[next], flags))
                    return finish(ScanReport::End::BadDestination, -1);
                switch (convert(*letter, dests[next], t, flags)) {
                case Step::Stored:
                    break;
                case Step::TooLong:
                    return finish(ScanReport::End::WordTooLong, count);
                case Step::Failed:
                    return finish(ScanReport::End::ConversionFailed, count);
                }
                ++count;
                ++next;
                f = letter + 1;
                continue;
            }
        }
        if (*t != *f)
            return finish(ScanReport::End::LiteralMismatch, -1);
        ++t;
        ++f;
    }
}

// The file token reader's stream.
FILE* Lex_Fp = nullptr;

} // namespace

const char* put_integer(const ScanDest& dest, const char* pos, uint8_t flags)
{
    if (pos[0] == '0' && (pos[1] == 'x' || pos[1] == 'X'))
        return put_hex(dest, pos + 2, flags);
    return convertInteger(dest, pos, flags, 10);
}

const char* put_hex(const ScanDest& dest, const char* pos, uint8_t flags)
{
    return convertInteger(dest, pos, flags, 16);
}

const char* put_float(const ScanDest& dest, const char* pos, uint8_t flags)
{
    if (dest.kind() != ScanDest::Kind::Float)
        return nullptr;
    const char* p = pos;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        if (flags & kScanUnsigned)
            return nullptr;
        negative = *p == '-';
        ++p;
    }
    if (endsNumber(*p))
        return nullptr;
    volatile float value = 0.0f; // rounded to single precision at every step
    float scale = 0.0f;
    bool point = false;
    for (; !endsNumber(*p); ++p) {
        if (*p == '.') {
            if (point)
                return nullptr;
            point = true;
            scale = 0.1f;
            continue;
        }
        if (*p < '0' || *p > '9')
            return nullptr;
        float digit = static_cast<float>(*p - '0');
        if (!point) {
            value = value * 10.0f + digit;
        } else {
            value = value + digit * scale;
            scale = scale * 0.1f;
        }
    }
    float result = value;
    if (negative)
        result = result * -1.0f;
    *static_cast<float*>(dest.ptr()) = result;
    return p;
}

const char* put_str(const ScanDest& dest, const char* pos)
{
    if (dest.kind() != ScanDest::Kind::Word || dest.size() == 0)
        return nullptr;
    std::size_t n = 0;
    while (pos[n] != ' ' && pos[n] != '\t' && pos[n] != '\n' && pos[n] != '\0')
        ++n;
    if (n >= dest.size())
        return nullptr;
    char* out = static_cast<char*>(dest.ptr());
    std::memcpy(out, pos, n);
    out[n] = '\0';
    return pos + n;
}

const char* put_char(const ScanDest& dest, const char* pos)
{
    // At the end of the text there is no character to take (a comment can
    // leave the scan standing there).
    if (dest.size() != 1 || *pos == '\0')
        return nullptr;
    *static_cast<char*>(dest.ptr()) = *pos;
    return pos + 1;
}

int ScanText(const char* text, const char* format, std::span<const ScanDest> dests, ScanReport* report)
{
    ScanReport local;
    ScanReport& r = report != nullptr ? *report : local;
    if (text == nullptr || format == nullptr) {
        r = ScanReport{ScanReport::End::TextEnded, 0, 0};
        return -1;
    }
    return scan(text, format, dests, false, r);
}

const char* ScanTextQ4(short& count, const char* text, const char* format, std::span<const ScanDest> dests)
{
    count = 0;
    if (text == nullptr || format == nullptr) {
        count = -1;
        return text;
    }
    ScanReport r;
    int result = scan(text, format, dests, true, r);
    count = static_cast<short>(result);
    switch (r.end) {
    case ScanReport::End::FormatDone: {
        const char* stop = text + r.textPos;
        while (*stop == ' ')
            ++stop;
        return stop;
    }
    case ScanReport::End::ConversionFailed:
    case ScanReport::End::WordTooLong:
        return nullptr;
    case ScanReport::End::BadDestination:
    case ScanReport::End::LiteralMismatch:
    case ScanReport::End::TextEnded:
    default:
        count = -1;
        return text + r.textPos;
    }
}

short CutAttachedArguments(char* dest, std::size_t capacity, char* text, short n)
{
    if (dest == nullptr || text == nullptr || n < 1)
        return -1;
    // Count the items of the first line; a "//" ends it.
    char* p = text;
    int items = 0;
    for (;;) {
        while (isForwardSpace(*p) || *p == ',')
            ++p;
        bool comment = false;
        while (*p != '\0' && *p != '\n' && !isForwardSpace(*p) && *p != ',') {
            if (p[0] == '/' && p[1] == '/') {
                comment = true;
                break;
            }
            ++p;
        }
        if (comment || *p == '\0' || *p == '\n')
            break;
        ++items;
    }
    if (items <= n)
        return -1;
    // Walk back over n items to the separator in front of them.
    char* q = p - 1;
    for (short i = 0; i < n; ++i) {
        while (q > text && isBackSpace(*q))
            --q;
        while (q > text && !isBackSpace(*q))
            --q;
    }
    if (q <= text || !isBackSpace(*q))
        return -1;
    std::size_t tail = std::strlen(q); // a comment travels with the cut-off part
    if (tail + 1 > capacity || tail < 3)
        return -1;
    if (p[0] == '/' && p[1] == '/')
        *p = '\n';
    std::memcpy(dest, q, tail + 1);
    q[0] = ' ';
    q[1] = '\n';
    q[2] = '\0';
    return static_cast<short>(items - n);
}

FILE* FOpen(const char* name, const char* mode, const char* dir)
{
    if (name == nullptr || mode == nullptr)
        return nullptr;
    std::string path;
    if (name[0] != '\0' && (name[1] == ':' || name[0] == '/' || dir == nullptr || dir[0] == '\0')) {
        path = name;
    } else {
        path = dir;
        if (path.back() != '/' && path.back() != '\\')
            path += '/';
        path += name;
    }
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return std::fopen(path.c_str(), mode);
}

int OpenLex(const char* name, const char* dir)
{
    CloseLex();
    Lex_Fp = FOpen(name, "rb", dir);
    return Lex_Fp != nullptr ? 1 : 0;
}

void CloseLex()
{
    if (Lex_Fp != nullptr)
        std::fclose(Lex_Fp);
    Lex_Fp = nullptr;
}

short IsZeichen(short* c)
{
    unsigned char low = static_cast<unsigned char>(*c & 0xFF);
    if (low >= 'A' && low <= 'Z')
        return 1;
    if (low >= 'a' && low <= 'z') {
        *c = static_cast<short>((*c & ~0xFF) | (low - 'a' + 'A'));
        return 1;
    }
    return 0;
}

short GetNextChar(char* out, short mode)
{
    if (Lex_Fp == nullptr) {
        *out = 0;
        return -1;
    }
    int c = std::fgetc(Lex_Fp);
    if (c == EOF) {
        *out = 0;
        return -1;
    }
    short code = static_cast<short>(c);
    if (IsZeichen(&code)) {
        *out = static_cast<char>(code);
        return 1;
    }
    auto lineComment = [&]() -> short {
        int d;
        while ((d = std::fgetc(Lex_Fp)) != EOF && d != '\n') {
        }
        *out = d == EOF ? 0 : '\n';
        return d == EOF ? -1 : 0;
    };
    switch (c) {
    case ' ':
    case '\t':
        *out = ' ';
        return 0;
    case '\n':
    case '\r':
        *out = '\n';
        return 0;
    case 2:
    case 3:
    case '*':
    case ',':
    case '=':
        *out = static_cast<char>(c);
        return 0;
    case '#':
    case ';':
        if (mode == 2) {
            *out = static_cast<char>(c);
            return 0;
        }
        return lineComment();
    case '/': {
        if (mode == 2) {
            *out = '/';
            return 0;
        }
        int d = std::fgetc(Lex_Fp);
        if (d == EOF) {
            *out = 0;
            return -1;
        }
        if (d == '/')
            return lineComment();
        if (d == '*') {
            int prev = 0;
            while ((d = std::fgetc(Lex_Fp)) != EOF) {
                if (prev == '*' && d == '/') {
                    *out = ' ';
                    return 0;
                }
                prev = d;
            }
            *out = 0;
            return -1;
        }
        std::ungetc(d, Lex_Fp);
        *out = '/';
        return 1;
    }
    default:
        break;
    }
    *out = static_cast<char>(c);
    if ((c >= 33 && c <= 127) || c == 0x8E || c == 0x99 || c == 0x9A || c == 0xE1)
        return 1;
    return 0;
}

short GetTokenNext(char* buf, short size, short mode, short cont, fpos_t start, fpos_t* end)
{
    if (Lex_Fp == nullptr) {
        if (buf != nullptr)
            buf[0] = static_cast<char>(0xFD);
        return -1;
    }
    if (cont == 0)
        std::fsetpos(Lex_Fp, &start);
    auto done = [&](short result) {
        if (end != nullptr)
            std::fgetpos(Lex_Fp, end);
        return result;
    };
    if (size < 1 || buf == nullptr) {
        if (buf != nullptr && size >= 1)
            buf[0] = 0;
        return done(-2);
    }
    short length = 0;
    for (;;) {
        char c = 0;
        short kind = GetNextChar(&c, mode);
        if (kind < 0) {
            buf[length] = 0;
            return done(length > 0 ? 1 : -1);
        }
        if (kind == 0) {
            if (length == 0) {
                if (c == ' ')
                    continue;
                buf[0] = c;
                buf[1 < size ? 1 : 0] = 0;
                if (size < 2) {
                    buf[0] = 0;
                    return done(-2);
                }
                return done(0);
            }
            std::ungetc(static_cast<unsigned char>(c), Lex_Fp);
            buf[length] = 0;
            return done(1);
        }
        buf[length++] = c;
        if (length >= size - 1) {
            // No room for another character and the zero byte: consume the rest.
            buf[0] = 0;
            for (;;) {
                short more = GetNextChar(&c, mode);
                if (more < 0)
                    break;
                if (more == 0) {
                    std::ungetc(static_cast<unsigned char>(c), Lex_Fp);
                    break;
                }
            }
            return done(-2);
        }
    }
}
