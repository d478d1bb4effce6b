// Whether a Read defines every byte of the buffer range it covers: the same Read over a buffer
// filled at random and over its complement leaves a byte it does not write different.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The runs of buffer bytes [from, to) that read() left as the buffer held them ("" when it
// defined them all); read() returns the Read's result, which must be ok.
inline std::string BytesLeftAsTheyWere(std::vector<uint8_t>& buffer, size_t from, size_t to,
                                       const std::function<short()>& read, short ok = 0)
{
    std::mt19937 random(static_cast<uint32_t>(to));
    for (uint8_t& b : buffer)
        b = static_cast<uint8_t>(random());
    if (const short r = read(); r != ok)
        return "the first Read returned " + std::to_string(r);
    const std::vector<uint8_t> first = buffer;
    for (uint8_t& b : buffer)
        b = static_cast<uint8_t>(~b);
    for (size_t i = 0; i < buffer.size(); ++i)
        if (i < from || i >= to)
            buffer[i] = first[i];
    if (const short r = read(); r != ok)
        return "the second Read returned " + std::to_string(r);
    std::ostringstream out;
    out << std::hex;
    for (size_t i = from; i < to && i < buffer.size();) {
        if (buffer[i] == first[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < to && end < buffer.size() && buffer[end] != first[end])
            ++end;
        out << (out.tellp() > 0 ? ", " : "") << "0x" << i << "-0x" << end - 1;
        i = end;
    }
    return out.str();
}

// The first buffer byte of [from, to) that is not the little-endian word w repeated, or to.
inline size_t FirstNotWord(const std::vector<uint8_t>& buffer, size_t from, size_t to, uint16_t w)
{
    for (size_t i = from; i < to && i < buffer.size(); ++i)
        if (buffer[i] != static_cast<uint8_t>((i - from) % 2 ? w >> 8 : w))
            return i;
    return to;
}
