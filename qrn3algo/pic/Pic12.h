// PIC12 and PIC14000 on the serial base: fixed socket pins, the oscillator calibration word at
// the top of PIC12 program memory, the 12-bit core whose counter starts on its configuration
// word (314), Vpp-before-Vcc entry (319), the flash PIC12F with data EEPROM that keeps its
// calibration values over a bulk erase (379), and the PIC14000 calibration area (318).
#pragma once

#include "Pic16C6x.h"

// The PIC12 calibration word and the PIC14000 calibration area.
inline constexpr uint32_t kPicAreaCalibrationArea = 0x100000;
// Configuration word of the 12-bit core at buffer bytes 0x1FFE-0x1FFF.
inline constexpr uint32_t kPic12ConfigByte = 0x1FFE;
inline constexpr uint32_t kPic12ConfigWordAddr = 0xFFF;
inline constexpr uint16_t kPic12ErasedWord = 0x0FFF;

// Socket pins fixed by the part's adapter: ground driver mask, Vcc on VCP2, Vpp on VCP1; the
// record's wiring and pin lists are not used.
template <class Base, uint16_t Gnd, uint32_t Vcc, uint32_t Vpp>
class PicFixedPins : public Base {
public:
    using Base::Base;
    void SelectGndPins() override { this->pPicHdw->ConfigGndDriverReg(Gnd); }
    void SelectVccPins() override { this->pPicHdw->ConfigVcp2DriverReg(Vcc); }
    void SelectVppPin(short on) override { this->pPicHdw->ConfigVcp1DriverReg(on != 0 ? Vpp : 0); }
    void SetVcc(float v) override { this->pPicHdw->SetVcp2(v); }
    void SetVpp(float v) override { this->pPicHdw->SetVcp1(v); }
    void SetVccOe() override { this->pPicHdw->SetVcp2_OE(); }
    void SetVppOe() override { this->pPicHdw->SetVcp1_OE(); }
    void ResetVccOe() override { this->pPicHdw->ResetVcp2_OE(); }
    void ResetVppOe() override { this->pPicHdw->ResetVcp1_OE(); }
};

class Pic12Cxxx : public PicFixedPins<Pic16C6x, 0x0800, 0x0100, 0x4000> {
public:
    using PicFixedPins::PicFixedPins;
    using Pic16C6x::Verify;

    // Extra areas: the ID words behind program memory and the configuration word.
    int Config() override;
    // Steps: program memory with the calibration word, then IDs and configuration word.
    short BlankCheck() override;
    short Verify(unsigned char* buffer) override;

protected:
    // The calibration word only under its flag, the other words under the program flag.
    bool WordHandled() override;
    uint32_t MismatchAddress(uint32_t offset, unsigned short) override { return offset; }
    uint32_t ProgramAreas() const override { return kPicAreaProgram | kPicAreaCalibration; }
    short CheckArea(uint32_t area, unsigned char* buffer, unsigned short mode) override;
    // Word address of the first ID word, (field 8 | 1) + 1.
    uint32_t IdBase() const { return (Pic()->LastAddr | 1) + 1; }
    uint32_t BytesPerWord() const { return Pic()->DataWidth >= 16 ? 2u : 1u; }
    int PublishAreas(uint32_t configByte);
};

class Pic12C5xx : public Pic12Cxxx {
public:
    using Pic12Cxxx::Pic12Cxxx;

    int Config() override;
    short ReadIDLocations(unsigned char* buffer, unsigned short mode) override;
    short ProgramIDLocations(unsigned char* buffer) override;

protected:
    // The counter starts on the configuration word: one increment takes it to word 0.
    void EnterProgramMemory(float vcc) override;
    // The words between the ID words and the configuration word: the erased 12-bit word 0xFFF.
    void DefineGaps(unsigned char* buffer) override;
};

class Pic12C6xx : public Pic12Cxxx {
public:
    using Pic12Cxxx::Pic12Cxxx;

    // Vpp before Vcc.
    void AccessSetup(float vcc) override;
};

class Pic12Fxxx : public Pic12C6xx {
public:
    using Pic12C6xx::Pic12C6xx;
    using Pic12C6xx::ProgramProgMem;
    using Pic16C6x::Program;
    using Pic16C6x::Read;
    using Pic16C6x::Verify;

    // 1 blank, -1 otherwise.
    short BlankCheck() override;
    // 1 when the part is blank afterwards (calibration values kept), -1 otherwise.
    short Erase() override;
    // 0 success, 1 failure.
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    // Modes 1 verify, 2 blank, 3 read; 0 passed, 1 failed or cancelled.
    short ReadProgMem(unsigned char* buffer, unsigned short mode) override;

    short ReadDataMem(unsigned char* buffer, unsigned short mode);
    short ReadConfigIds(unsigned char* buffer, unsigned short mode);
    void GetAndSaveCalibValues(unsigned char* buffer);
    short ProgramProgMem(unsigned char* buffer);
    short ProgramDataMem(unsigned char* buffer);
    short ProgramConfigIds(unsigned char* buffer);
    void ReProgramCalibValues();
    short DoRead(unsigned char* buffer, unsigned short mode);
    short HndRd(unsigned char* buffer, unsigned short mode, unsigned long address, unsigned short read,
                unsigned short mask);
    short ReportError(unsigned long address, short read, short expected);
    short GetBufferWord(unsigned char* buffer, unsigned long address);

    uint16_t SavedBandGap() const { return BandGap; }
    uint16_t SavedCalibration() const { return Calibration; }

private:
    // Whether word address a lies inside the buffer; when not, leaves program mode and fills
    // the error block with the buffer error.
    bool WordInBuffer(unsigned long address);
    // Load, begin programming, the programming time, then the read-back compare.
    short WriteWord(unsigned char* buffer, unsigned short load, unsigned short read, unsigned long address,
                    unsigned short value, unsigned short mask);
    void ProgramTimeDelay();
    // Enters program mode with the counter on the address (the calibration word, or a word
    // of the configuration space).
    void EnterAt(uint32_t address);
    bool Pending(uint32_t area) { return Selected(area) && (FinishedAreas() & area) == 0; }
    uint32_t DataEnd() const { return 0x2100 + Pic()->DataLastAddr; }

    uint16_t BandGap = 0;
    uint16_t Calibration = 0;
};

class Pic14000 : public PicFixedPins<Pic16C6x, 0x2000, 0x0040, 0x0800> {
public:
    using PicFixedPins::PicFixedPins;
    using Pic16C6x::Program;
    using Pic16C6x::Read;
    using Pic16C6x::Verify;

    int Config() override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    // Narrows the frame to the selected areas; 1 when something is left.
    short AdjustDataFrame(AlgoBaseEp::TagDataFrame* frame);
    void RestoreDataFrame(AlgoBaseEp::TagDataFrame* frame);

protected:
    // Runs a pass over the narrowed frame; an empty frame passes.
    template <class Pass>
    short Narrowed(Pass pass);
    short Steps(unsigned char* buffer, unsigned short mode, bool byFlags);
};
