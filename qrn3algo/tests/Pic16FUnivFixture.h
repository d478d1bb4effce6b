// Tests of the universal PIC16F flash algorithm (388): two parts the record alone describes (a
// single-word erase-write part and a row part with chip erase), their record and buffer.
#pragma once

#include "Pic16F_Univ.h"
#include "PicFixture.h"

namespace univtest {

using Memory = SimPic16Variant::Memory;

struct UnivCase {
    const char* name;
    SimPic16Variant chip;
    uint16_t rowWords;
    uint32_t options;   // field 37
    uint32_t eraseMode; // field 38
    uint32_t configEnd;
};

inline const UnivCase kUnivParts[] = {
    {"word_erase_write", {Memory::EraseWrite, 0x40, 16, 0x1060}, 1, 0x80 | 0x70 | 0x3, 0x1000, 0x2007},
    {"four_word_rows", {Memory::RowFlash, 0x40, 16, 0x0760, false, false, 0, 4}, 4, 0x8 | 0x70 | 0x3, 0, 0x2008},
};

class PicUnivTest : public PicTest {
protected:
    Pic16F_Univ_CFG_STRUCT* Univ(const UnivCase& c)
    {
        auto* r = Record<Pic16F_Univ_CFG_STRUCT>(0x3F, 1);
        r->Voltage3 = 5.0f;
        r->PulseTime = 5000;
        r->DataPulseTime = 5000;
        r->UnivDeviceId = static_cast<uint16_t>(c.chip.deviceId | 0x5); // low four bits are the revision
        r->ProgStart = 0;
        r->ProgEnd = 0x3F;
        r->UserIdStart = 0x2000;
        r->UserIdEnd = 0x2003;
        r->ConfigStart = 0x2007;
        r->ConfigEnd = c.configEnd;
        r->DataStart = 0x2100;
        r->DataEnd = 0x210F;
        r->ProgBlock = c.rowWords;
        r->UnivMask = 0x3FFF;
        r->UnivWordC = 0x3FFF;
        r->UnivFeatures = c.options;
        r->EraseMode = c.eraseMode;
        uint32_t areas = 0xE08;
        if ((c.options & 3) == 3)
            areas |= kUnivCheckDeviceId;
        if (c.options & 0x10)
            areas |= kUnivEraseBeforeProgram;
        if (c.options & 0x20)
            areas |= kUnivBlankAfterErase;
        if (c.options & 0x40)
            areas |= kUnivVerifyAfterProgram;
        r->AvailOptions = r->DefaultOptions = r->SelectedOptions = areas;
        return r;
    }
    void UnivBuffer() { SetBuffer(kPicDataByte + 2 * 16); }
    Pic16F_Univ& MakeUniv() { return static_cast<Pic16F_Univ&>(Make(388)); }
    Pic16F_Univ_CFG_STRUCT* univ = nullptr;
};

} // namespace univtest
