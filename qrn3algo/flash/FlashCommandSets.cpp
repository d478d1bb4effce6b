// The flash command sequences: 4-byte records (flags, address 15-8, address 7-0, data) ended
// by a 0 flags byte. Flags: 0x80 write, 0x40 read, 0x20 caller's address, 0x10 caller's data,
// bits 3-0 address bits 19-16.
#include <array>

#include "FlBC.h"

namespace {

constexpr unsigned char W = 0x80, R = 0x40, CA = 0x20, CD = 0x10;

constexpr unsigned char kRead0[] = {R | CA, 0, 0, 0, 0};
constexpr unsigned char kProgram0[] = {W | CA | CD, 0, 0, 0, 0};
constexpr unsigned char kRead1[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0xF0, R | CA, 0, 0, 0, 0};
constexpr unsigned char kId1[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x90, R | CA, 0, 0, 0, 0};
// clang-format off
constexpr unsigned char kChipErase1[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x80,
                                         W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x10, 0};
constexpr unsigned char kProgram1[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0xA0,
                                       W | CA | CD, 0, 0, 0, 0};
constexpr unsigned char kSectorErase1[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x80,
                                           W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W | CA, 0, 0, 0x30, 0};
// clang-format on
constexpr unsigned char kProtect1[] = {W, 0x15, 0x55, 0xAA, W, 0x0A, 0xAA, 0x55, W, 0x15, 0x55, 0xA0, 0};
// clang-format off
constexpr unsigned char kUnprotect1[] = {W, 0x15, 0x55, 0xAA, W, 0x0A, 0xAA, 0x55, W, 0x15, 0x55, 0x80,
                                         W, 0x15, 0x55, 0xAA, W, 0x0A, 0xAA, 0x55, W, 0x15, 0x55, 0x20, 0};
// clang-format on
constexpr unsigned char kRead2[] = {W, 0, 0, 0x00, R | CA, 0, 0, 0, 0};
constexpr unsigned char kId2[] = {W, 0, 0, 0x80, R | CA, 0, 0, 0, 0};
constexpr unsigned char kChipErase2[] = {W | CA, 0, 0, 0x30, W | CA, 0, 0, 0x30, 0};
constexpr unsigned char kProgram2[] = {W, 0xFF, 0xFF, 0x50, W | CA | CD, 0, 0, 0, 0};
constexpr unsigned char kReset2[] = {W, 0, 0, 0xFF, W, 0, 0, 0xFF, 0};
constexpr unsigned char kProtect2[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0xA0, 0};
// clang-format off
constexpr unsigned char kUnprotect2[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x80,
                                         W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x20, 0};
// clang-format on
constexpr unsigned char kId3[] = {W, 0, 0, 0x90, R | CA, 0, 0, 0, 0};
constexpr unsigned char kProgram3[] = {W | CA, 0, 0, 0x10, W | CA | CD, 0, 0, 0, 0};
// clang-format off
constexpr unsigned char kUnprotect3[] = {R, 0x18, 0x23, 0, R, 0x18, 0x20, 0, R, 0x18, 0x22, 0, R, 0x04, 0x18, 0,
                                         R, 0x04, 0x1B, 0, R, 0x04, 0x19, 0, R, 0x04, 0x1A, 0, 0};
// clang-format on
constexpr unsigned char kId4[] = {W, 0x05, 0x55, 0xAA, W, 0x02, 0xAA, 0x55, W, 0x05, 0x55, 0x90, R | CA, 0, 0, 0, 0};
// clang-format off
constexpr unsigned char kChipErase4[] = {W, 0x05, 0x55, 0xAA, W, 0x02, 0xAA, 0x55, W, 0x05, 0x55, 0x80,
                                         W, 0x05, 0x55, 0xAA, W, 0x02, 0xAA, 0x55, W, 0x05, 0x55, 0x10, 0};
constexpr unsigned char kProgram4[] = {W, 0x05, 0x55, 0xAA, W, 0x02, 0xAA, 0x55, W, 0x05, 0x55, 0xA0,
                                       W | CA | CD, 0, 0, 0, 0};
constexpr unsigned char kSectorErase4[] = {W, 0x05, 0x55, 0xAA, W, 0x02, 0xAA, 0x55, W, 0x05, 0x55, 0x80,
                                           W, 0x05, 0x55, 0xAA, W, 0x02, 0xAA, 0x55, W | CA, 0, 0, 0x30, 0};
// clang-format on
constexpr unsigned char kProgram5[] = {W, 0, 0, 0x40, 0};
constexpr unsigned char kSectorErase5[] = {W | CA, 0, 0, 0x20, 0};

using Row = std::array<const unsigned char*, kFlashCommands>;
// [set][command]
constexpr std::array<Row, 7> kTable = {{
    {kRead0, nullptr, nullptr, nullptr, nullptr, kProgram0, nullptr, kRead0, nullptr, nullptr, nullptr},
    {kRead1, kId1, nullptr, kChipErase1, nullptr, kProgram1, nullptr, kRead1, kSectorErase1, kProtect1, kUnprotect1},
    {kRead2, kId2, nullptr, kChipErase2, nullptr, kProgram2, nullptr, kReset2, nullptr, kProtect2, kUnprotect2},
    {nullptr, kId3, nullptr, nullptr, nullptr, kProgram3, nullptr, nullptr, nullptr, nullptr, kUnprotect3},
    {nullptr, kId4, kId4, kChipErase4, nullptr, kProgram4, nullptr, nullptr, kSectorErase4, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, kProgram5, nullptr, nullptr, kSectorErase5, nullptr, nullptr},
    {nullptr, kId1, kId1, kChipErase1, nullptr, kProgram1, nullptr, nullptr, kSectorErase1, nullptr, nullptr},
}};

struct CharRow {
    char c;
    short set, command; // set -1: no list
};
// clang-format off
constexpr CharRow kChars[] = {
    {'0', -1, 0}, {'1', 0, 0}, {'2', 0, 5}, {'3', 1, 0}, {'4', 1, 1}, {'5', 1, 3}, {'6', 1, 5}, {'7', 1, 8},
    {'8', 1, 9},  {'9', 1, 10}, {'A', 2, 0}, {'B', 2, 1}, {'C', 2, 5}, {'D', 2, 3}, {'E', 2, 9}, {'F', 2, 7},
    {'G', 2, 9},  {'H', 2, 10}, {'I', 3, 1}, {'J', 3, 5}, {'K', 3, 10}, {'L', 4, 1}, {'M', 4, 2}, {'N', 4, 3},
    {'O', 4, 5},  {'P', 5, 5},  {'Q', 5, 8}, {'R', 6, 1}, {'S', 6, 2}, {'T', 6, 3}, {'U', 6, 5}, {0, -1, 0},
};
// clang-format on

} // namespace

const unsigned char* GetComSeq(short command, short set)
{
    if (command < 0 || command >= kFlashCommands || set < 0 || set >= static_cast<short>(kTable.size()))
        return nullptr;
    return kTable[static_cast<size_t>(set)][static_cast<size_t>(command)];
}

const unsigned char* GetComSeqChar(char c)
{
    for (const CharRow* r = kChars; r->c != 0; ++r) {
        if (r->c == c)
            return r->set < 0 ? nullptr : GetComSeq(r->command, r->set);
    }
    return nullptr;
}
