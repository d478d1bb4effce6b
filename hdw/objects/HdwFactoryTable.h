// The object ids the hardware object factory accepts and the ids it has a class for.
#pragma once

#include <cstdint>

// 0 to 52, then 54 and 55, ended by -1; the ids after the first word are accepted.
inline constexpr int kHdwObjectDataWords = 56;
extern const int32_t hdwObjectData[kHdwObjectDataWords];

// Whether the factory can make an object of this id.
bool HdwClassExists(short objectId);

class AbstractHdwBase;
// A new object of the id's class for the hardware file, null for an id without a class. The
// programmer control's factory adds its checks on top.
AbstractHdwBase* MakeHdwObject(short objectId, short fileId);
