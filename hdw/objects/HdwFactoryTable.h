// The object ids the hardware object factory accepts and the ids it has a class for.
#pragma once

#include <cstdint>

// 0 to 52, then 54 and 55, ended by -1; the ids after the first word are accepted.
inline constexpr int kHdwObjectDataWords = 56;
extern const int32_t hdwObjectData[kHdwObjectDataWords];

// Whether the factory can make an object of this id.
bool HdwClassExists(short objectId);
