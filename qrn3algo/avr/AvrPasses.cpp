#include "AvrPasses.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFF; // ShowAddr: the walk's current address

bool Matches(const AvrPassContext& c, unsigned long devAddr, uint32_t expected, uint8_t expectedByte, uint8_t read)
{
    if (read == expectedByte)
        return true;
    c.err.ErrAddr = static_cast<uint32_t>(devAddr);
    c.err.ErrExpected = expected;
    c.err.ErrRead = read;
    c.err.ErrCode = 1;
    c.status = -1;
    return false;
}

} // namespace

void RunAvrMemoryPass(const AvrPassContext& c, AvrMemoryPort& port, bool flash, AvrPass pass, unsigned char* buffer)
{
    const uint32_t flashEnd = c.cfg.FlashLastAddr;
    const uint32_t eepromBase = flashEnd + 1;
    if (flash) {
        if (c.walk.GetDevAddr() > flashEnd)
            return;
    } else {
        if (c.cfg.EepromLastAddr == 0)
            return;
        // A walk still inside the FLASH (a resumed verify) first moves to the EEPROM.
        if (c.walk.GetDevAddr() < eepromBase && c.walk.ForceAddrAt(eepromBase) == 0)
            return;
        if (c.walk.GetDevAddr() < eepromBase)
            return;
    }
    port.BeginPass(flash, pass == AvrPass::Program);
    const unsigned long base = flash ? 0 : eepromBase;
    const uint8_t blank = static_cast<uint8_t>(c.cfg.BlankValue & 0xFF);
    unsigned long a = c.walk.GetDevAddr();
    bool cancelled = false;
    for (;;) {
        if (c.ctrl.Q4Cancel() != 0) {
            c.status = -1;
            cancelled = true;
            break;
        }
        c.walk.ShowAddr(1, kCurrent);
        a = c.walk.GetDevAddr();
        const unsigned long b = c.walk.GetBufAddr();
        if (pass == AvrPass::Program) {
            port.WriteByte(flash, a - base, buffer[b]);
        } else {
            const uint8_t v = port.ReadByte(flash, a - base);
            if (c.status == 0) {
                if (pass == AvrPass::Read)
                    buffer[b] = v;
                else if (pass == AvrPass::Verify)
                    Matches(c, a, buffer[b], buffer[b], v);
                else
                    Matches(c, a, c.cfg.BlankValue, blank, v);
            }
        }
        if (c.status != 0) {
            if (pass != AvrPass::Program)
                return;
            break;
        }
        if (c.walk.SetNextAddr() == 0 || (flash && a >= flashEnd))
            break;
    }
    if (pass == AvrPass::Program) {
        // The page the last bytes went into is committed once.
        if (c.status == 0)
            port.CommitPage(flash, a - base);
        if (flash)
            port.FinishFlash();
    }
    c.walk.ShowAddr(0, cancelled && pass == AvrPass::Read ? kCurrent : a);
}

void SkipAvrFlash(AlgoAddressManagerEx& walk, uint32_t flashEnd)
{
    unsigned long a = 0;
    do {
        a = walk.GetDevAddr();
    } while (a < flashEnd && walk.SetNextAddr() != 0);
    if (a == flashEnd)
        walk.SetNextAddr();
}

void SkipAvrEeprom(AlgoAddressManagerEx& walk)
{
    while (walk.SetNextAddr() != 0) {
    }
}

QRN_MCU_NAMESPACE_END
