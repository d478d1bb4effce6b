// Argument text scanner: a scanf-like reader for the argument texts of the
// device definitions, the trailing-item splitter, and a small file token
// reader. Destinations are typed and every word destination has a bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>

// One destination of a conversion: an address with its width and kind.
class ScanDest {
public:
    enum class Kind : uint8_t { None, Integer, Float, Word, Char };

    ScanDest() = default;
    ScanDest(int8_t* p) : mPtr(p), mSize(1), mKind(Kind::Integer) {}
    ScanDest(uint8_t* p) : mPtr(p), mSize(1), mKind(Kind::Integer) {}
    ScanDest(int16_t* p) : mPtr(p), mSize(2), mKind(Kind::Integer) {}
    ScanDest(uint16_t* p) : mPtr(p), mSize(2), mKind(Kind::Integer) {}
    ScanDest(int32_t* p) : mPtr(p), mSize(4), mKind(Kind::Integer) {}
    ScanDest(uint32_t* p) : mPtr(p), mSize(4), mKind(Kind::Integer) {}
    ScanDest(float* p) : mPtr(p), mSize(4), mKind(Kind::Float) {}
    template <std::size_t N>
    ScanDest(char (&word)[N]) : mPtr(word), mSize(N), mKind(Kind::Word)
    {
    }
    // A word buffer of capacity bytes (the zero byte included).
    static ScanDest Word(char* buffer, std::size_t capacity)
    {
        ScanDest d;
        d.mPtr = buffer;
        d.mSize = capacity;
        d.mKind = Kind::Word;
        return d;
    }
    // One character ("%c").
    static ScanDest OneChar(char* c)
    {
        ScanDest d;
        d.mPtr = c;
        d.mSize = 1;
        d.mKind = Kind::Char;
        return d;
    }

    void* ptr() const { return mPtr; }
    std::size_t size() const { return mSize; }
    Kind kind() const { return mKind; }

private:
    void* mPtr = nullptr;
    std::size_t mSize = 0;
    Kind mKind = Kind::None;
};

// How a scan ended, for messages.
struct ScanReport {
    enum class End : uint8_t {
        FormatDone,       // the format ended
        LiteralMismatch,  // a literal of the format is not in the text
        TextEnded,        // the text ended before the format
        ConversionFailed, // an item is not a number of its kind
        WordTooLong,      // a word does not fit its destination
        BadDestination,   // destinations do not match the conversions
    };
    End end = End::FormatDone;
    int count = 0;
    std::size_t textPos = 0; // where the scan stopped
};

// Converter flags: width code in the low bits (0, 1, 2 or 4), unsigned in bit 7.
inline constexpr uint8_t kScanUnsigned = 0x80;

// The converters: each returns the position after the item, or null when the
// item does not convert (nothing is stored then).
const char* put_integer(const ScanDest& dest, const char* pos, uint8_t flags);
const char* put_hex(const ScanDest& dest, const char* pos, uint8_t flags);
const char* put_float(const ScanDest& dest, const char* pos, uint8_t flags);
// Copies a word up to blank, tab, newline or end; null when it does not fit.
const char* put_str(const ScanDest& dest, const char* pos);
const char* put_char(const ScanDest& dest, const char* pos);

// Scans text by format; returns the number of conversions stored, or -1 on a
// literal mismatch, a text that ends before the format, or destinations that
// do not match the format.
int ScanText(const char* text, const char* format, std::span<const ScanDest> dests, ScanReport* report = nullptr);

template <class... Dest>
int new_sscanf(const char* text, const char* format, Dest&&... dests)
{
    const ScanDest list[] = {ScanDest(dests)..., ScanDest()};
    return ScanText(text, format, std::span<const ScanDest>(list, sizeof...(Dest)));
}

// The fourth-generation variant: no comments; count receives the conversions
// (-1 on a literal mismatch or early end); returns where the scan stopped, or
// null when a conversion failed.
const char* ScanTextQ4(short& count, const char* text, const char* format, std::span<const ScanDest> dests);

template <class... Dest>
const char* new_sscanf_q4(short& count, const char* text, const char* format, Dest&&... dests)
{
    const ScanDest list[] = {ScanDest(dests)..., ScanDest()};
    return ScanTextQ4(count, text, format, std::span<const ScanDest>(list, sizeof...(Dest)));
}

// Splits the last n items off the first line of text into dest (capacity
// bytes) and ends text before them with " \n". Returns the number of items
// left, or -1 (text and dest untouched) when the text holds no more than n
// items, n is below 1, or the split-off part does not fit dest.
short CutAttachedArguments(char* dest, std::size_t capacity, char* text, short n);

// File token reader over one process-wide open file.
int OpenLex(const char* name, const char* dir);
void CloseLex();
// Opens dir/name (name unchanged when it is absolute or has a drive prefix).
FILE* FOpen(const char* name, const char* mode, const char* dir);
short GetTokenNext(char* buf, short size, short mode, short cont, fpos_t start, fpos_t* end);
short GetNextChar(char* out, short mode);
short IsZeichen(short* c);
