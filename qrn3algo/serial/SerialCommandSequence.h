// The token language of the serial memories: a framed sequence is a kind letter ("-", "P",
// "E", "R"), ':', an optional pass bound ("0X<hex>" or "0D") and up to five blocks "I<...>",
// "S<...>", "L<...>", "E<...>", "F<...>" of four-character tokens. The text is parsed here
// without touching any pin; StdSeriel runs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Characters from block up to its first '>' before end; -1 when there is none or the block is
// longer than 255 characters.
int GetSeqLen(const char* block, const char* end);
// 0-15 for a hex digit of either case, -1 for anything else.
int GetHexDigit(char c);

// Bits a count character names: '1'-'9', 'A'-'F', 'W' (16); 0 for any other character.
int SeqBitCount(char c);

enum class SeqBlock { Init, Start, Loop, End, Final };
inline constexpr int kSeqBlockCount = 5;

struct FramedSequence {
    char Kind = '-';
    // Pass mask: all ones, a hex number, or the record's page size - 1 (PageBound set).
    uint32_t PassMask = 0xFFFFFFFFu;
    bool PageBound = false;
    // Token strings of the blocks; absent blocks are empty with Present false.
    std::string_view Blocks[kSeqBlockCount];
    bool Present[kSeqBlockCount] = {};

    std::string_view Block(SeqBlock b) const { return Blocks[static_cast<int>(b)]; }
    bool Has(SeqBlock b) const { return Present[static_cast<int>(b)]; }
};

// Parses the header and finds the blocks; nullopt for a malformed text (wrong kind, no ':',
// a bad pass bound, a block without its '>' or longer than 255 characters).
std::optional<FramedSequence> ParseFramedSequence(std::string_view text);
