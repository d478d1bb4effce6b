// ST62 one-time-programmable and EPROM microcontrollers on the microcontroller framework:
// program ROM, data EEPROM, option bytes and the software protection byte over the
// three-wire serial link (13-clock byte cycles checked against an echoed transaction
// counter). The leaf classes supply the device constants and the power sequence.
#pragma once

#include <cstdint>
#include <memory>

#include "Algostrc.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "ST62HDWInterface.h"
#include "ST62Link.h"
#include "ST62Protection.h"

QRN_MCU_NAMESPACE_BEGIN

class Q4MCU_ST62Txx : public MCUAlgo {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = ST62Txx_Q4CFG_STRUCT;
    Q4MCU_ST62Txx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    // Takes a device left in programming mode out of it and powers it down.
    ~Q4MCU_ST62Txx() override;

    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;

    int Init() override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void ShutDown() override;

    // Device constants of the leaf classes (0 here).
    virtual unsigned short InvertSDIN() { return 0; }
    virtual unsigned char GetPin_SDOP() { return 0; }
    virtual unsigned char GetReg_DRBR() { return 0; }
    virtual unsigned char GetReg_EECTL() { return 0; }
    virtual unsigned short GetOptionWordReservedValue() { return 0; }
    virtual unsigned short GetOptionWordReservedBits() { return 0; }
    virtual unsigned short GetOptionWordReservedBitsNP() { return 0; }
    // Power sequence of the leaf class (nothing here).
    virtual void PowerOn() {}
    virtual void PowerOff() {}

    using MCUAlgo::Setup;
    short Setup(float vcc, float vpp);
    void PowerOn_withTM2();
    void PowerOn_noTM2();
    void PowerOff_withTM2();
    void PowerOff_noTM2();

    // One 13-clock byte cycle; the byte shifted in is kept in ReceivedByte.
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
    void ShowAddr(unsigned short mode);

    ST62HDWInterface* GetPinInterface() const { return pPins.get(); }
    uint16_t GetCounter() const { return Counter; }
    uint8_t GetModeByte() const { return ModeByte; }
    bool IsSetUp() const { return SetupDone != 0; }

protected:
    enum class RomPass { Read, Verify, BlankCheck, Program };
    enum class EepromPass { Read, Verify, Program };

    short RomLoop(RomPass pass, unsigned char* buffer);
    short EepromLoop(EepromPass pass, unsigned char* buffer);
    // Register write R <- V: 0x0D, R (counter echo), 0x00, V.
    short WriteRegister(unsigned char reg, unsigned char value);
    // A program-ROM byte through its window; a zero address is skipped.
    short ReadRomByte(uint16_t address, unsigned char& value);
    short ProgrRomByte(uint16_t address, unsigned char value, bool protectBit);
    // Option word from the first/third (or second/fourth) option addresses.
    short ReadOptionWord(bool complement, uint16_t& word);
    // Entries of the option table, ended by a zero flag or the table's end.
    template <class Fn>
    void ForEachOption(Fn fn) const;
    // Setup for a program-ROM pass with Vpp switched on when programming.
    short SetupForPass(bool programming);
    // Setup for an EEPROM pass, with EEPROM writes enabled when programming.
    short EnterEepromMode(bool programming);
    // Ends an action: status 0 finishes the walk, a message id becomes error kind 9.
    short EndAction(short status);
    // ShutDown's sequence; from the destructor the leaf's PowerOff is out of reach and
    // the shared power-off sequence runs in its place.
    void LeaveProgrammingMode(bool inDestructor);
    void ClearKindAndCode();
    // Rebinds the walk to the range's start and moves to its first address.
    void StartWalk();
    // Rebinds the walk and advances it to device number (0: the first device).
    void RestoreDevice(unsigned short number);
    // Verify of the selected array and EEPROM from where the walk stands.
    short VerifyAreas(unsigned char* buffer);
    bool Ready() const;
    short ProtectionCheck(short& status);
    // Error block of a data mismatch (kind 0, code 1), shown at once; -1.
    short DataMismatch(unsigned long address, uint32_t expected, uint8_t read);
    // Mode byte 0x80, Setup, and the option-byte message whatever Setup gave.
    short EnterOptionMode();
    void FillError(uint32_t address, uint32_t expected, uint32_t read, uint16_t kind, uint16_t code);

    uint32_t ArrayEnd() const;    // array start + array last offset
    uint32_t EepromStart() const; // ArrayEnd() + 1
    uint32_t& Selected() const { return pCfg->OptSelected; }

    std::unique_ptr<ST62HDWInterface> pPins;
    ST62Txx_Q4CFG_STRUCT* pCfg = nullptr;
    uint16_t ReceivedByte = 0;
    uint16_t Counter = 0;
    uint8_t ModeByte = 0;
    St62SwProtection SwProtection;
    uint32_t OptionsPending = 1;
    uint32_t ArrayPending = 1;

private:
    // The link's lines on the pin interface and this object's constants.
    class LinkPort : public St62LinkPort {
    public:
        explicit LinkPort(Q4MCU_ST62Txx& algo) : a(algo) {}
        void Sclk(bool high) override;
        void Sdin(bool high) override;
        unsigned char Sdout() override;
        void VppOutput(bool on) override;
        unsigned short Invert() override;
        unsigned char EepromControlRegister() override;
        bool Cancelled() override;

    private:
        Q4MCU_ST62Txx& a;
    };
    LinkPort Port;
    St62Link Link;
};

QRN_MCU_NAMESPACE_END
