// Basic types of the paged buffer memory.
#pragma once

#include <cstdint>

// Addresses, lengths, page sizes and usage counters of the paged memory.
using vmm_int = uint32_t;
