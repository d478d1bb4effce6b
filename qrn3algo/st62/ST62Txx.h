// The second ST62 algorithm: the ST62 serial programming protocol on the memory base
// AlgoBaseEp, with the named-pin interface and a DCInterface for the supplies. 13-bit
// cycles, a longer entry handshake, a fresh programming mode every few windows, and
// byte-wise option checks. No algorithm number creates it; its device constants are
// those of a subclass (0 here, with no power sequence).
#pragma once

#include <cstdint>
#include <memory>

#include "AlgoBaseEp.h"
#include "Algostrc.h"
#include "HDWAPI.h"
#include "Iutils.h"
#include "ST62Link.h"
#include "ST62Protection.h"

namespace st62msg {
inline constexpr short kOptionAddress1 = 2396; // then 2397-2399 for the other three addresses
inline constexpr short kProtectionBit = 2401;
inline constexpr short kOptionByteMismatch = 2400;
} // namespace st62msg

class ST62Txx : public AlgoBaseEp {
public:
    ST62Txx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~ST62Txx() override;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    int Init() override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    virtual unsigned short InvertSDIN() { return 0; }
    virtual unsigned char GetPin_SDOP() { return 0; }
    virtual unsigned char GetReg_DRBR() { return 0; }
    virtual unsigned char GetReg_EECTL() { return 0; }
    virtual unsigned short GetDefaultOptionBits() { return 0; }
    virtual void PowerOn() {}
    virtual void PowerOff() {}

    // 0, or 2366 after a failed entry (the device shut down).
    short Setup(float vcc, float vpp);
    void ShutDown();
    void PowerOn_withTM2();
    void PowerOn_noTM2();
    void PowerOff_withTM2();
    void PowerOff_noTM2();

    void makeCycle(unsigned char value);
    short SetRomWindowRegister(unsigned char window);
    short SetRamBankRegister(unsigned char bank);
    short ReadDataByte(unsigned char address, unsigned char& value);
    short ProgrByte(unsigned char address, unsigned char value);
    short ReadByte(unsigned char address, unsigned char& value);
    short ProgrDataByte(unsigned char address, unsigned char value);
    short ProgrProtectBit(unsigned char address, unsigned char value);
    short ProgrDataByteTurbo(unsigned char address, unsigned char value);
    short ProgrDataByteEEPROM(unsigned char offset, unsigned char value);

    short ReadArray(unsigned char* buffer);
    short ReadArrayEEPROM(unsigned char* buffer);
    short VerifyArray(unsigned char* buffer);
    short VerifyArrayEEPROM(unsigned char* buffer);
    short ProgrArray(unsigned char* buffer);
    short ProgrArrayEEPROM(unsigned char* buffer);
    short BCheckArray();

    short ReadOptionBytes();
    short VerifyOptionBytes();
    short BCheckOptionBytes();
    short ProgrOptionBytes();

    short GetSWProtection();
    short SetSWProtection();
    short ProgrSWProtection();
    // Mode byte 0x00 and Setup, with Vpp on when programming.
    short EnterRomMode(bool programming);

    static int ProtectedAddr(unsigned long address);
    // Moves the walk forward to device address (never back): 1 while inside device and
    // buffer, else the walk steps to the next device of the set and 0.
    int ForceAdrAt(unsigned long address);
    // 0: post the current address now; 1: every 16th address; 2: every 256th.
    void ShowAdr(unsigned short mode);
    using AlgoBase::ShowAdr;

    // The received word and the transaction counter, shared by every ST62Txx object.
    static inline uint16_t idata2 = 0;
    static inline uint16_t PC = 0;

    HDWAPI* GetPinInterface() const { return pPins.get(); }

protected:
    enum class Pass { Read, Verify, BlankCheck, Program };

    short RomLoop(Pass pass, unsigned char* buffer);
    short EepromLoop(Pass pass, unsigned char* buffer);
    short EnterForPass(Pass pass, bool eeprom);
    short ReadRomByte(uint16_t address, unsigned char& value);
    short EnterOptionMode();
    // The four option addresses with the bytes of value and complement for them.
    struct OptionBytes {
        uint16_t address[4];
        uint8_t byte[4];
    };
    OptionBytes OptionLayout(uint16_t value) const;
    uint16_t SelectedOptionBits() const;
    short EndAction(short status);
    // Routes the supplies, posts the action's text, reads the software protection where
    // the device has one and clears the error kind and code; else the status of that read.
    short BeginAction(short message);
    // Verify of the selected array and EEPROM from where the walk stands.
    short VerifyAreas(unsigned char* buffer);
    void StartWalk();
    bool Ready() const;
    void FillError(uint32_t address, uint32_t expected, uint32_t read, uint16_t kind, uint16_t code);
    uint32_t ArrayEnd() const { return pRec->St62Start + pRec->St62Span; }
    uint32_t EepromStart() const { return ArrayEnd() + 1; }
    uint32_t& Selected() const { return pRec->OptSelected; }

    std::unique_ptr<HDWAPI> pPins;
    DCInterface Dc;
    ST62Txx_Q3CFG_STRUCT* pRec = nullptr;
    Hdw* pHdwObj = nullptr;
    uint8_t ModeByte = 0;
    St62SwProtection SwProtection;
    uint32_t OptionsPending = 0;
    uint32_t ArrayPending = 0;

private:
    class LinkPort : public St62LinkPort {
    public:
        explicit LinkPort(ST62Txx& algo) : a(algo) {}
        void Sclk(bool high) override;
        void Sdin(bool high) override;
        unsigned char Sdout() override;
        void VppOutput(bool on) override;
        unsigned short Invert() override;
        unsigned char EepromControlRegister() override;
        bool Cancelled() override;

    private:
        ST62Txx& a;
    };
    LinkPort Port;
    St62Link Link;
};
