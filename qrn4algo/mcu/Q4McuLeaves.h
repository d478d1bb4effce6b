// The thin T89C51 classes of the Q4 factory: each fixes the reserved bits of its device's
// hardware security byte and, on T89C51Parallel, the mode word of the extra-array write.
#pragma once

#include "T89C51.h"

namespace q4 {

class T89C51RB2 : public T89C51Parallel_xx2 {
public:
    using T89C51Parallel_xx2::T89C51Parallel_xx2;
    uint8_t HSBReserved() override { return 0x30; }
};

class T89C51IB2 : public T89C51Parallel_xx2 {
public:
    using T89C51Parallel_xx2::T89C51Parallel_xx2;
    uint8_t HSBReserved() override { return 0x10; }
};

class T89C51RD2 : public T89C51Parallel {
public:
    using T89C51Parallel::T89C51Parallel;
    uint8_t HSBReserved() override { return 0x18; }
    uint16_t PGXL() override { return 0x89C0; }
};

} // namespace q4
