#include "Jd_fuseIO.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace q4 {

const JedecGeometryRow& JedecGeometryOf(uint32_t number)
{
    for (const JedecGeometryRow& row : kJedecGeometry)
        if (row.Number == number || row.Number == 0)
            return row;
    return kJedecGeometry[std::size(kJedecGeometry) - 1];
}

JD_io::JD_io(int algorithmNumber, unsigned char* fuseMap, std::size_t length)
{
    JD_init(fuseMap, length, algorithmNumber);
}

void JD_io::JD_init(unsigned char* fuseMap, std::size_t length, int algorithmNumber)
{
    JD_init(fuseMap, length);
    const JedecGeometryRow& g = JedecGeometryOf(static_cast<uint32_t>(algorithmNumber));
    mLineSize = g.LineSize;
    mRowFuses = g.RowFuses;
    mUesFuses = g.UesFuses;
    mUesFirst = g.UesFirst;
    mSignLength = g.SignLength;
    mTableNumber = g.Number;
}

void JD_io::JD_init(unsigned char* fuseMap, std::size_t length)
{
    mMap = fuseMap;
    mLength = fuseMap != nullptr ? length : 0;
    mFault = false;
}

void JD_io::JD_set_linesize(short size)
{
    if (size >= 1)
        mLineSize = size;
}

bool JD_io::Holds(long first, long step, long n)
{
    const long last = first + step * (n - 1);
    const bool ok = mMap != nullptr && n >= 0 &&
                    (n == 0 || (first >= 0 && last >= 0 && static_cast<std::size_t>(std::max(first, last)) < mLength));
    if (!ok)
        mFault = true;
    return ok;
}

bool JD_io::FitsScratch(long n)
{
    if (n >= 0 && static_cast<std::size_t>(n) <= kScratchSize)
        return true;
    mFault = true;
    return false;
}

unsigned char* JD_io::ReadStrided(long first, long step, long n, unsigned char* out)
{
    if (!FitsScratch(n) || !Holds(first, step, n))
        return nullptr;
    for (long i = 0; i < n; ++i) {
        mScratch[static_cast<std::size_t>(i)] = mMap[first + step * i] & 1;
        if (out != nullptr)
            out[i] = mScratch[static_cast<std::size_t>(i)];
    }
    return mScratch.data();
}

int JD_io::WriteStrided(long first, long step, long n, const unsigned char* bits)
{
    if (bits == nullptr || !Holds(first, step, n))
        return 0;
    for (long i = 0; i < n; ++i)
        mMap[first + step * i] = bits[i];
    return 1;
}

unsigned char* JD_io::GetFuse_ROW(short row, unsigned char* out) { return ReadStrided(row, mLineSize, mRowFuses, out); }

int JD_io::SetFuse_ROW(short row, const unsigned char* bits) { return WriteStrided(row, mLineSize, mRowFuses, bits); }

unsigned char* JD_io::GetFuse_H(short start, int count, unsigned char* out)
{
    return ReadStrided(start, count < 0 ? -1 : 1, std::abs(static_cast<long>(count)), out);
}

int JD_io::SetFuse_H(short start, int count, const unsigned char* bits)
{
    return WriteStrided(start, count < 0 ? -1 : 1, std::abs(static_cast<long>(count)), bits);
}

unsigned char* JD_io::GetFuse_UES(unsigned char* out)
{
    if (mSignLength == 0 || mUesFuses <= 0)
        return nullptr;
    return GetFuse_H(mUesFirst, mUesFuses, out);
}

int JD_io::SetFuse_UES(const unsigned char* bits)
{
    if (mSignLength == 0 || mUesFuses <= 0)
        return 0;
    return SetFuse_H(mUesFirst, mUesFuses, bits);
}

void JD_io::ConvBytetoJed(const unsigned char* packed, unsigned char* fuses, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        fuses[i] = (packed[i / 8] >> (i % 8)) & 1;
}

void JD_io::ConvBytetoJed_M(const unsigned char* packed, unsigned char* fuses, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        fuses[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
}

void JD_io::ConvJedtoByte(const unsigned char* fuses, unsigned char* packed, std::size_t count)
{
    std::memset(packed, 0, (count + 7) / 8);
    for (std::size_t i = 0; i < count; ++i)
        packed[i / 8] |= static_cast<unsigned char>((fuses[i] & 1) << (i % 8));
}

void JD_io::ConvJedtoByte_I(const unsigned char* fuses, unsigned char* packed, std::size_t count)
{
    std::memset(packed, 0, (count + 7) / 8);
    for (std::size_t i = 0; i < count; ++i)
        if (fuses[i] != 0)
            packed[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
}

} // namespace q4
