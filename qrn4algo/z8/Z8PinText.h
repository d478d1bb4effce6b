// Pin texts of the Q4 Z8 records: decimal digits, two per socket pin counted from the end
// ("0405" is pin 5, then pin 4), packed into a pin word of five 6-bit fields.
#pragma once

#include <cstdint>
#include <optional>

#include "AlgostrcBase.h"

namespace q4 {

// The pin word of text (at most the first 32 characters); an empty text gives 0. Nullopt for
// a character that is not a digit, a sixth pin or a pin beyond the socket's 40.
std::optional<uint32_t> PinWordOfText(const char* text);

// The ground, Vcc and Vpp pin words of the block from its texts, in that order; false (the
// block unchanged) when a text is bad.
bool SetPinWordsOfTexts(HDW_CFG_STRUCT& block);

} // namespace q4
