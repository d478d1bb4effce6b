// Fuse-map accessor of the Q4 GAL and PEEL algorithms: turns device rows (one fuse from each
// JEDEC line), runs of consecutive fuses and the user signature into arrays of one byte per fuse
// and back, over a fuse map of one byte per fuse in JEDEC numbering. The map is bound with its
// length; an access that would leave it is refused and remembered until the next bind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace q4 {

// The JEDEC geometry of one algorithm number.
struct JedecGeometryRow {
    uint32_t Number;    // 0: the row for every number not listed
    int16_t LineSize;   // fuses per JEDEC line
    int16_t RowFuses;   // fuses of one device row
    int16_t UesFuses;   // fuses of the user signature, 0 = none
    int16_t UesFirst;   // its first fuse
    int16_t SignLength; // signature bytes, 0 = no signature operations
};

// clang-format off
inline constexpr JedecGeometryRow kJedecGeometry[] = {
    {40032,  32,  64, 64,  2056, 8},
    {40033,  40,  64, 64,  2568, 8},
    {40036,  36,  96,  0,     0, 0},
    {40044,  36,  96, 64,  3476, 8},
    {40037,  44, 132,  0,     0, 0},
    {40038,  44, 132, 64,  5828, 8},
    {40048,  40,  80,  0,     0, 0},
    {40049,  40,  80, 64,  3210, 8},
    {40053,  40,  40, 40,  1631, 5},
    {40039,  52, 122,  0,     0, 0},
    {40045,  52, 122, 64,  6368, 8},
    {40052,  52, 122, 64,  6368, 8},
    {40046,  52, 150, 64,  7848, 8},
    {40047,  36, 113, 64,  4102, 8},
    {40062,  36, 113, 64,  4102, 8},
    {40056,  36, 113,  0,     0, 0},
    {40057,  44, 132,  0,     0, 0},
    {40060,  44, 132, 24,  5849, 3},
    {40059,  44, 133, 64,  5894, 8},
    {40061,  44, 133, 64,  5894, 8},
    {40063, 168,  80, 64, 14024, 8},
    {0,      32,  64,  0,     0, 0},
};
// clang-format on

// The geometry row of number: the first listed, else the default row.
const JedecGeometryRow& JedecGeometryOf(uint32_t number);

class JD_io {
public:
    static constexpr std::size_t kScratchSize = 256;

    explicit JD_io(int algorithmNumber, unsigned char* fuseMap = nullptr, std::size_t length = 0);

    // Binds fuseMap of length bytes (null: none) and takes the geometry row of the number.
    void JD_init(unsigned char* fuseMap, std::size_t length, int algorithmNumber);
    // Binds fuseMap of length bytes; the geometry stays.
    void JD_init(unsigned char* fuseMap, std::size_t length);

    // Device row row (fuses row, row + line size, ...): the scratch line (also copied to out
    // when given), or null.
    unsigned char* GetFuse_ROW(short row, unsigned char* out);
    // Writes device row row from bits (one byte per fuse, stored unchanged): 1, or 0.
    int SetFuse_ROW(short row, const unsigned char* bits);
    // count fuses from start upwards, or |count| downwards for a negative count.
    unsigned char* GetFuse_H(short start, int count, unsigned char* out);
    int SetFuse_H(short start, int count, const unsigned char* bits);
    // The user signature: null (or 0) when the device has none or the map does not hold it.
    unsigned char* GetFuse_UES(unsigned char* out);
    int SetFuse_UES(const unsigned char* bits);

    // Packed bytes (least significant bit first, or most significant first for _M / _I) to
    // one byte per fuse and back; packing clears the ceil(count / 8) bytes it fills.
    static void ConvBytetoJed(const unsigned char* packed, unsigned char* fuses, std::size_t count);
    static void ConvBytetoJed_M(const unsigned char* packed, unsigned char* fuses, std::size_t count);
    static void ConvJedtoByte(const unsigned char* fuses, unsigned char* packed, std::size_t count);
    static void ConvJedtoByte_I(const unsigned char* fuses, unsigned char* packed, std::size_t count);

    short JD_get_linesize() const { return mLineSize; }
    short JD_get_ColWidth() const { return mRowFuses; }
    short JD_get_UESfuses() const { return mUesFuses; }
    short JD_get_UESStart() const { return mUesFirst; }
    short GetSignLength() const { return mSignLength; }
    uint32_t SignDetectedAlgo() const { return mTableNumber; }
    // Line sizes below 1 are ignored.
    void JD_set_linesize(short size);

    bool Bound() const { return mMap != nullptr; }
    std::size_t BoundLength() const { return mLength; }
    // Whether an access was refused since the map was bound.
    bool Fault() const { return mFault; }

private:
    // Whether fuses first, first + step, ... (n of them) all lie in the bound map.
    bool Holds(long first, long step, long n);
    // Whether n fuses fit the scratch line the reads return.
    bool FitsScratch(long n);
    // n fuses first, first + step, ... into the scratch line (and out), or from bits.
    unsigned char* ReadStrided(long first, long step, long n, unsigned char* out);
    int WriteStrided(long first, long step, long n, const unsigned char* bits);

    int16_t mLineSize = 32;
    int16_t mUesFuses = 0;
    int16_t mRowFuses = 64;
    int16_t mUesFirst = 0;
    int16_t mSignLength = 0;
    unsigned char* mMap = nullptr;
    std::size_t mLength = 0;
    std::array<unsigned char, kScratchSize> mScratch{};
    uint32_t mTableNumber = 0;
    bool mFault = false;
};

} // namespace q4
