// The memory passes both AVR lines run over the walk: read, verify, blank check and program
// of the FLASH or the EEPROM from the walk's current address, with cancel, progress, error
// block and the closing page write; the protocol is reached through a port.
#pragma once

#include <cstdint>

#include "AlgoAddressManager.h"
#include "AlgoData.h"
#include "AlgoDataCtrlManager.h"
#include "Algostrc.h"
#include "McuGeneration.h"

QRN_MCU_NAMESPACE_BEGIN

class AvrMemoryPort {
public:
    virtual ~AvrMemoryPort() = default;
    // Loads the pass's mode (and, for a write pass, its page state).
    virtual void BeginPass(bool flash, bool write) = 0;
    // FLASH: byte address; EEPROM: address from the first EEPROM byte.
    virtual uint8_t ReadByte(bool flash, unsigned long a) = 0;
    virtual void WriteByte(bool flash, unsigned long a, uint8_t d) = 0;
    // Commits the page holding a, unless it was written for a already.
    virtual void CommitPage(bool flash, unsigned long a) = 0;
    virtual void FinishFlash() = 0;
};

enum class AvrPass { Read, Verify, Blank, Program };

struct AvrPassContext {
    AlgoAddressManagerEx& walk;
    AlgoDataCtrlManager& ctrl;
    int16_t& status;
    TAG_ALGO_ERRORINFO& err;
    const AVR_CFG_STRUCT& cfg;
};

void RunAvrMemoryPass(const AvrPassContext& c, AvrMemoryPort& port, bool flash, AvrPass pass, unsigned char* buffer);
// Advances the walk over the FLASH (to the first EEPROM address) or to its end.
void SkipAvrFlash(AlgoAddressManagerEx& walk, uint32_t flashEnd);
void SkipAvrEeprom(AlgoAddressManagerEx& walk);

QRN_MCU_NAMESPACE_END
