// The T89C51RC2 form of the Q4 8051 line: it reads and checks the four-byte device signature
// (bytes 0x30, 0x31, 0x60, 0x61) and reads data bytes with settling waits, leaving the chip
// enable (P3.3, a mode pin of this device) as the mode set it. No Q4 number creates it.
#pragma once

#include "Q4MCU_8051.h"

namespace q4 {

class Q4MCU_T89C51RC2 : public Q4MCU_8051 {
public:
    // The signature is checked from the first action on, until the first mismatch.
    Q4MCU_T89C51RC2(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    unsigned char ReadDataByte(unsigned long adr) override;
    void ReadDeviceData() override;

    // Waits in microseconds around a read: address to output enable, output enable to data.
    static constexpr unsigned long kAddressSettleUs = 14;
    static constexpr unsigned long kOutputSettleUs = 4;
};

} // namespace q4
