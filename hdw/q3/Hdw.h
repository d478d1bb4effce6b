// The third-generation hardware object that the Q3 algorithms drive: every programmer
// line, register, timer and read-back any Q3 device family needs, as virtual operations
// that do nothing here; each device hardware class overrides those its FPGA image serves.
#pragma once

#include "Q3Q4HdwSwitch.h"

class Hdw : public Q3_Q4_HdwSwitch {
public:
    explicit Hdw(short hdwFileId);
    ~Hdw() override;

    // Command buffer runs that failed so far (kernel-driver mode): a value read while this
    // rose never came from the instrument. Each is hardware error kHdwErrBufferExecution.
    static uint32_t LinkFailureCount();
    static constexpr uint16_t kHdwErrBufferExecution = 2022;

    // AbstractHdwBase operations that Hdw answers itself.
    unsigned char FpgaTest(unsigned short value, unsigned short* readBack) override;
    void LoadBattOn() override;
    void LoadBattOff() override;
    short MeasureBusySpeed() override;
    unsigned char ReadQuarnHdw() override;
    short GetDataWidth() override;

    // Device lines, registers and timers, in their fixed slot order.
    // Initialisation
    virtual void Init() {}
    // Enable-reset line [battery-timer hardware]
    virtual void SetEnReset() {}
    virtual void ResetEnReset() {}
    // EPROM control and upper address lines [EPROM family; some 8051 classes]
    virtual void SetEndo() {}
    virtual void ResetEndo() {}
    virtual void SetAco_Ld() {}
    virtual void ResetAco_Ld() {}
    virtual void Set_Oel() {}
    virtual void Reset_Oel() {}
    virtual void Set_Cel() {}
    virtual void Reset_Cel() {}
    virtual void SetOetri() {}
    virtual void ResetOetri() {}
    virtual void SetA16() {}
    virtual void ResetA16() {}
    virtual void SetA17() {}
    virtual void ResetA17() {}
    virtual void SetA18() {}
    virtual void ResetA18() {}
    virtual void SetA19() {}
    virtual void ResetA19() {}
    virtual void SetEn_A18() {}
    virtual void ResetEn_A18() {}
    // Data and address registers [EPROM family]
    virtual void LoadDataReg(unsigned short) {}
    virtual unsigned short ReadDatenReg() { return 0; }
    virtual unsigned char DataIsEqual() { return 0; }
    virtual unsigned short ReadEpromData() { return 0; }
    virtual void LoadAdressReg(unsigned short) {}
    virtual void LoadAdress20Reg(unsigned long) {}
    virtual void CountAdressReg() {}
    virtual void LoadAddrReg(unsigned long address, int kind);
    virtual void SetAdress(unsigned long) {}
    virtual void SetUpperAdr(unsigned long) {}
    // Program-pulse timer [EPROM family; PLD, 8051, PIC, SX and battery-timer classes]
    virtual unsigned short CalcTimerWert(unsigned long) { return 0; }
    virtual unsigned short CalcTimerWert_ns(unsigned long) { return 0; }
    virtual unsigned short CalcTimerWertMin8(unsigned long) { return 0; }
    virtual unsigned short CalcBattTimerWert(float) { return 0; }
    virtual void LoadTimerSerReg(unsigned short) {}
    virtual void StartPgmImpuls() {}
    virtual void SelectPgmImpPin(unsigned char) {}
    virtual void SetPgmImpHIGH_Activ() {}
    virtual void SetPgmImpLOW_Activ() {}
    // PIC lines [PIC family]
    virtual void SetPIC_ClkIn() {}
    virtual void ResetPIC_ClkIn() {}
    virtual void SetPIC_Rtcc() {}
    virtual void ResetPIC_Rtcc() {}
    virtual void SetMclr() {}
    virtual void ResetMclr() {}
    virtual void SetRb6() {}
    virtual void ResetRb6() {}
    virtual void SetRb7() {}
    virtual void ResetRb7() {}
    virtual unsigned char ReadRb7() { return 0; }
    // Serial clock and data lines [PALCE, GAL and serial-memory families]
    virtual void SetClk() {}
    virtual void ResetClk() {}
    virtual void SetSdin() {}
    virtual void ResetSdin() {}
    // PIC17 port-A and test lines [PIC17 hardware]
    virtual void SetEN_RA1() {}
    virtual void ResetEN_RA1() {}
    virtual void SetRA0() {}
    virtual void ResetRA0() {}
    virtual void SetRA1() {}
    virtual void ResetRA1() {}
    virtual void SetRA2() {}
    virtual void ResetRA2() {}
    virtual void SetRA3() {}
    virtual void ResetRA3() {}
    virtual void SetRA4() {}
    virtual void ResetRA4() {}
    virtual void SetTEST() {}
    virtual void ResetTEST() {}
    // Flash write-enable lines [8-bit flash hardware]
    virtual void Set_WEA15() {}
    virtual void Reset_WEA15() {}
    virtual void Set_WEA11() {}
    virtual void Reset_WEA11() {}
    virtual void Set_WEA14() {}
    virtual void Reset_WEA14() {}
    // PLD mode lines [PALCE family]
    virtual void SetMode4() {}
    virtual void ResetMode4() {}
    virtual void SetMode5() {}
    virtual void ResetMode5() {}
    virtual void SetMode6() {}
    virtual void ResetMode6() {}
    virtual void SetMode7() {}
    virtual void ResetMode7() {}
    virtual void SetMode8() {}
    virtual void ResetMode8() {}
    // Pin 36, output enable, programming-voltage and serial-clock lines [EPROM, GAL, PALCE, serial-memory, flash, AVR and 8051 families]
    virtual void FloatPin36() {}
    virtual void ResetPin36() {}
    virtual void EnableOut() {}
    virtual void DisableOut() {}
    virtual void SetVppl() {}
    virtual void ResetVppl() {}
    virtual void SetSclk() {}
    virtual void ResetSclk() {}
    virtual void SetP_V() {}
    virtual void ResetP_V() {}
    virtual void SetEnlvpp() {}
    virtual void ResetEnlvpp() {}
    virtual void SetLvpp() {}
    virtual void ResetLvpp() {}
    // GAL lines [GAL family]
    virtual void SetRAG0() {}
    virtual void ResetRAG0() {}
    virtual void SetRAG1() {}
    virtual void ResetRAG1() {}
    virtual void SetRAG2() {}
    virtual void ResetRAG2() {}
    virtual void SetRAG3() {}
    virtual void ResetRAG3() {}
    virtual void SetRAG4() {}
    virtual void ResetRAG4() {}
    virtual void SetRAG5() {}
    virtual void ResetRAG5() {}
    virtual void SetRagClk() {}
    virtual void ResetRagClk() {}
    virtual void SetEnOpUp() {}
    virtual void ResetEnOpUp() {}
    virtual void SetPessave() {}
    virtual void ResetPessave() {}
    virtual void SetClr() {}
    virtual void ResetClr() {}
    virtual void SetBe() {}
    virtual void ResetBe() {}
    virtual void SetArch() {}
    virtual void ResetArch() {}
    virtual void SetAndBe() {}
    virtual void ResetAndBe() {}
    virtual void SetEnPessave() {}
    virtual void ResetEnPessave() {}
    virtual void SetOP() {}
    virtual void ResetOP() {}
    virtual void SetOR() {}
    virtual void ResetOR() {}
    virtual void SetAND() {}
    virtual void ResetAND() {}
    // Pin read and load for test adapters [PALCE and test hardware]
    virtual unsigned short ReadPceData() { return 0; }
    virtual unsigned long ReadPinData1_20() { return 0; }
    virtual unsigned long ReadDataRegPin1_20() { return 0; }
    virtual unsigned long ReadPinData21_40() { return 0; }
    virtual unsigned long ReadDataRegPin21_40() { return 0; }
    virtual void SetLout() {}
    virtual void ResetLout() {}
    virtual void LoadDataRegPin1_20(unsigned long) {}
    virtual void LoadDataRegPin21_40(unsigned long) {}
    // Crystal and port lines [8051 family; AVR crystal]
    virtual void SetEnx1() {}
    virtual void ResetEnx1() {}
    virtual void SetEnx2() {}
    virtual void ResetEnx2() {}
    virtual void SetXtal1() {}
    virtual void ResetXtal1() {}
    virtual void SetXtal2() {}
    virtual void ResetXtal2() {}
    virtual void SetSlx1() {}
    virtual void ResetSlx1() {}
    virtual void SetSlx2() {}
    virtual void ResetSlx2() {}
    virtual void SetP2_6() {}
    virtual void ResetP2_6() {}
    virtual void SetP2_7() {}
    virtual void ResetP2_7() {}
    virtual void SetP3_6() {}
    virtual void ResetP3_6() {}
    virtual void SetP3_7() {}
    virtual void ResetP3_7() {}
    virtual void SetEnLvpp() {}
    virtual void ResetEnLvpp() {}
    // Program-store enable and serial-memory lines [8051 family; serial-memory family]
    virtual void SetPsen() {}
    virtual void ResetPsen() {}
    virtual void SetCs() {}
    virtual void ResetCs() {}
    virtual void SetPre() {}
    virtual void ResetPre() {}
    virtual void SetW() {}
    virtual void ResetW() {}
    virtual void SetPre_En() {}
    virtual void ResetPre_En() {}
    virtual void SetE0() {}
    virtual void ResetE0() {}
    virtual void SetE1() {}
    virtual void ResetE1() {}
    virtual void SetE2() {}
    virtual void ResetE2() {}
    virtual void SetModeWc() {}
    virtual void ResetModeWc() {}
    virtual void SetOE_ModeWc() {}
    virtual void ResetOE_ModeWc() {}
    // Reset/programming-voltage, port-3 and supply lines [8051 family; AVR and PALCE supply]
    virtual void SetRstVpp() {}
    virtual void ResetRstVpp() {}
    virtual void SetEnRstVpp() {}
    virtual void ResetEnRstVpp() {}
    virtual void SetP3_3() {}
    virtual void ResetP3_3() {}
    virtual void SetP3_4() {}
    virtual void ResetP3_4() {}
    virtual void SetP3_5() {}
    virtual void ResetP3_5() {}
    virtual void SetEn_P3_4() {}
    virtual void ResetEn_P3_4() {}
    virtual void SetEn_Xtal1() {}
    virtual void ResetEn_Xtal1() {}
    virtual void SetEn_Lvcc() {}
    virtual void ResetEn_Lvcc() {}
    virtual void SetLvcc() {}
    virtual void ResetLvcc() {}
    virtual void SetXtal1_AS() {}
    virtual void ResetXtal1_AS() {}
    // Address select, clock and mode register [87C748 hardware]
    virtual void ResetAsel() {}
    virtual void SetAsel() {}
    virtual void SetEnMcuClk() {}
    virtual void ResetEnMcuClk() {}
    virtual void SetMode_M1() {}
    virtual void SetSel_Mode_Clk() {}
    virtual void LoadModeReg(unsigned short) {}
    // Scan-adapter lines [scan test hardware]
    virtual unsigned long ReadPinData() { return 0; }
    virtual void ClearSpikeFF() {}
    virtual void SetOut1() {}
    virtual void ResetOut1() {}
    virtual void SetOut2() {}
    virtual void ResetOut2() {}
    virtual void SetOut3() {}
    virtual void ResetOut3() {}
    // Port-3 and reset-enable lines [8051 family]
    virtual void SetP3_0() {}
    virtual void ResetP3_0() {}
    virtual void SetP3_1() {}
    virtual void ResetP3_1() {}
    virtual void SetP3_2() {}
    virtual void ResetP3_2() {}
    virtual void SetEN_PSEN_RST() {}
    virtual void ResetEN_PSEN_RST() {}
    // PALCE22V10 programming lines [PALCE family]
    virtual void SetEnlvpps() {}
    virtual void ResetEnlvpps() {}
    virtual void SetEdt() {}
    virtual void ResetEdt() {}
    virtual void SetVp() {}
    virtual void ResetVp() {}
    virtual void SetCsrPrld() {}
    virtual void ResetCsrPrld() {}
    virtual void SetRsr() {}
    virtual void ResetRsr() {}
    virtual void SetBp() {}
    virtual void ResetBp() {}
    // AVR serial-programming lines [AVR family]
    virtual void SetXtal1_L() {}
    virtual void ResetXtal1_L() {}
    virtual void SetEn_Sdout_L() {}
    virtual void ResetEn_Sdout_L() {}
    virtual void SetSdout_L() {}
    virtual void ResetSdout_L() {}
    virtual void SetEn_Sclk() {}
    virtual void ResetEn_Sclk() {}
    // Flash bus lines [flash and AVR families]
    virtual void SetOE() {}
    virtual void ResetOE() {}
    virtual void SetWE() {}
    virtual void ResetWE() {}
    virtual void SetWR() {}
    virtual void ResetWR() {}
    virtual unsigned char ReadEPD7() { return 0; }
    // Device mode, crystal, byte-mode and nibble operations [8051, flash, AVR and configuration-PROM families]
    virtual void SetDeviceMode(const char*) {}
    virtual void SetDeviceMode_(unsigned short) {}
    virtual void SetQuarz(unsigned short) {}
    virtual void ResetQuarz() {}
    virtual void SetBYTE() {}
    virtual void ResetBYTE() {}
    virtual void SetA_1() {}
    virtual void ResetA_1() {}
    virtual unsigned char ReadSclk() { return 0; }
    virtual void LoadNibble(unsigned short) {}
    // Reset, mode-select and serial-programming lines [8051, Fujitsu, flash, LPC, AVR and serial-memory families]
    virtual void SetRst() {}
    virtual void ResetRst() {}
    virtual void SetRST() {}
    virtual void ResetRST() {}
    virtual void SetMD0() {}
    virtual void ResetMD0() {}
    virtual void SetMD1() {}
    virtual void ResetMD1() {}
    virtual void SetMD2() {}
    virtual void ResetMD2() {}
    virtual void SetPSEL() {}
    virtual void ResetPSEL() {}
    virtual void SetMSEL0() {}
    virtual void ResetMSEL0() {}
    virtual void SetMSEL1() {}
    virtual void ResetMSEL1() {}
    virtual void SetALE() {}
    virtual void ResetALE() {}
    virtual void SetEnRst() {}
    virtual void ResetEnRst() {}
    virtual void SetEnSDataIn() {}
    virtual void ResetEnSDataIn() {}
    virtual void SetSDataIn() {}
    virtual void ResetSDataIn() {}
    virtual void SetEnSclk() {}
    virtual void ResetEnSclk() {}
    virtual void SetOE_Sdout() {}
    virtual void ResetOE_Sdout() {}
    // AVR parallel-programming lines [AVR family]
    virtual void SetX0() {}
    virtual void ResetX0() {}
    virtual void SetX1() {}
    virtual void ResetX1() {}
    virtual void SetBS1() {}
    virtual void ResetBS1() {}
    virtual void SetBS2() {}
    virtual void ResetBS2() {}
    virtual void SetPAGEL() {}
    virtual void ResetPAGEL() {}

    // Called by name.
    void LedBusyOn();
    void LedReadyOn();
    void SetVcp1Slope(float volts);
    void SetVcp2Slope(float volts);

private:
    void RampDac(unsigned short channel, float volts);
};
