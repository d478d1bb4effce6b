// The device operations of the Q3 hardware object, in their fixed slot order: each device
// hardware class overrides those its FPGA image serves. OP(result, name, (parameter types)) does
// nothing in Hdw; OWN(...) has a body of its own in Hdw.
#pragma once

#define QRN_HDW_OPERATIONS(OP, OWN) \
    /* Initialisation */ \
    OP(void, Init, ()) \
    /* Enable-reset line [battery-timer hardware] */ \
    OP(void, SetEnReset, ()) \
    OP(void, ResetEnReset, ()) \
    /* EPROM control and upper address lines [EPROM family; some 8051 classes] */ \
    OP(void, SetEndo, ()) \
    OP(void, ResetEndo, ()) \
    OP(void, SetAco_Ld, ()) \
    OP(void, ResetAco_Ld, ()) \
    OP(void, Set_Oel, ()) \
    OP(void, Reset_Oel, ()) \
    OP(void, Set_Cel, ()) \
    OP(void, Reset_Cel, ()) \
    OP(void, SetOetri, ()) \
    OP(void, ResetOetri, ()) \
    OP(void, SetA16, ()) \
    OP(void, ResetA16, ()) \
    OP(void, SetA17, ()) \
    OP(void, ResetA17, ()) \
    OP(void, SetA18, ()) \
    OP(void, ResetA18, ()) \
    OP(void, SetA19, ()) \
    OP(void, ResetA19, ()) \
    OP(void, SetEn_A18, ()) \
    OP(void, ResetEn_A18, ()) \
    /* Data and address registers [EPROM family] */ \
    OP(void, LoadDataReg, (unsigned short)) \
    OP(unsigned short, ReadDatenReg, ()) \
    OP(unsigned char, DataIsEqual, ()) \
    OP(unsigned short, ReadEpromData, ()) \
    OP(void, LoadAdressReg, (unsigned short)) \
    OP(void, LoadAdress20Reg, (unsigned long)) \
    OP(void, CountAdressReg, ()) \
    OWN(void, LoadAddrReg, (unsigned long address, int kind)) \
    OP(void, SetAdress, (unsigned long)) \
    OP(void, SetUpperAdr, (unsigned long)) \
    /* Program-pulse timer [EPROM family; PLD, 8051, PIC, SX and battery-timer classes] */ \
    OP(unsigned short, CalcTimerWert, (unsigned long)) \
    OP(unsigned short, CalcTimerWert_ns, (unsigned long)) \
    OP(unsigned short, CalcTimerWertMin8, (unsigned long)) \
    OP(unsigned short, CalcBattTimerWert, (float)) \
    OP(void, LoadTimerSerReg, (unsigned short)) \
    OP(void, StartPgmImpuls, ()) \
    OP(void, SelectPgmImpPin, (unsigned char)) \
    OP(void, SetPgmImpHIGH_Activ, ()) \
    OP(void, SetPgmImpLOW_Activ, ()) \
    /* PIC lines [PIC family] */ \
    OP(void, SetPIC_ClkIn, ()) \
    OP(void, ResetPIC_ClkIn, ()) \
    OP(void, SetPIC_Rtcc, ()) \
    OP(void, ResetPIC_Rtcc, ()) \
    OP(void, SetMclr, ()) \
    OP(void, ResetMclr, ()) \
    OP(void, SetRb6, ()) \
    OP(void, ResetRb6, ()) \
    OP(void, SetRb7, ()) \
    OP(void, ResetRb7, ()) \
    OP(unsigned char, ReadRb7, ()) \
    /* Serial clock and data lines [PALCE, GAL and serial-memory families] */ \
    OP(void, SetClk, ()) \
    OP(void, ResetClk, ()) \
    OP(void, SetSdin, ()) \
    OP(void, ResetSdin, ()) \
    /* PIC17 port-A and test lines [PIC17 hardware] */ \
    OP(void, SetEN_RA1, ()) \
    OP(void, ResetEN_RA1, ()) \
    OP(void, SetRA0, ()) \
    OP(void, ResetRA0, ()) \
    OP(void, SetRA1, ()) \
    OP(void, ResetRA1, ()) \
    OP(void, SetRA2, ()) \
    OP(void, ResetRA2, ()) \
    OP(void, SetRA3, ()) \
    OP(void, ResetRA3, ()) \
    OP(void, SetRA4, ()) \
    OP(void, ResetRA4, ()) \
    OP(void, SetTEST, ()) \
    OP(void, ResetTEST, ()) \
    /* Flash write-enable lines [8-bit flash hardware] */ \
    OP(void, Set_WEA15, ()) \
    OP(void, Reset_WEA15, ()) \
    OP(void, Set_WEA11, ()) \
    OP(void, Reset_WEA11, ()) \
    OP(void, Set_WEA14, ()) \
    OP(void, Reset_WEA14, ()) \
    /* PLD mode lines [PALCE family] */ \
    OP(void, SetMode4, ()) \
    OP(void, ResetMode4, ()) \
    OP(void, SetMode5, ()) \
    OP(void, ResetMode5, ()) \
    OP(void, SetMode6, ()) \
    OP(void, ResetMode6, ()) \
    OP(void, SetMode7, ()) \
    OP(void, ResetMode7, ()) \
    OP(void, SetMode8, ()) \
    OP(void, ResetMode8, ()) \
    /* Pin 36, output enable, programming-voltage and serial-clock lines [EPROM, GAL, PALCE, serial-memory, flash, AVR and 8051 families] */ \
    OP(void, FloatPin36, ()) \
    OP(void, ResetPin36, ()) \
    OP(void, EnableOut, ()) \
    OP(void, DisableOut, ()) \
    OP(void, SetVppl, ()) \
    OP(void, ResetVppl, ()) \
    OP(void, SetSclk, ()) \
    OP(void, ResetSclk, ()) \
    OP(void, SetP_V, ()) \
    OP(void, ResetP_V, ()) \
    OP(void, SetEnlvpp, ()) \
    OP(void, ResetEnlvpp, ()) \
    OP(void, SetLvpp, ()) \
    OP(void, ResetLvpp, ()) \
    /* GAL lines [GAL family] */ \
    OP(void, SetRAG0, ()) \
    OP(void, ResetRAG0, ()) \
    OP(void, SetRAG1, ()) \
    OP(void, ResetRAG1, ()) \
    OP(void, SetRAG2, ()) \
    OP(void, ResetRAG2, ()) \
    OP(void, SetRAG3, ()) \
    OP(void, ResetRAG3, ()) \
    OP(void, SetRAG4, ()) \
    OP(void, ResetRAG4, ()) \
    OP(void, SetRAG5, ()) \
    OP(void, ResetRAG5, ()) \
    OP(void, SetRagClk, ()) \
    OP(void, ResetRagClk, ()) \
    OP(void, SetEnOpUp, ()) \
    OP(void, ResetEnOpUp, ()) \
    OP(void, SetPessave, ()) \
    OP(void, ResetPessave, ()) \
    OP(void, SetClr, ()) \
    OP(void, ResetClr, ()) \
    OP(void, SetBe, ()) \
    OP(void, ResetBe, ()) \
    OP(void, SetArch, ()) \
    OP(void, ResetArch, ()) \
    OP(void, SetAndBe, ()) \
    OP(void, ResetAndBe, ()) \
    OP(void, SetEnPessave, ()) \
    OP(void, ResetEnPessave, ()) \
    OP(void, SetOP, ()) \
    OP(void, ResetOP, ()) \
    OP(void, SetOR, ()) \
    OP(void, ResetOR, ()) \
    OP(void, SetAND, ()) \
    OP(void, ResetAND, ()) \
    /* Pin read and load for test adapters [PALCE and test hardware] */ \
    OP(unsigned short, ReadPceData, ()) \
    OP(unsigned long, ReadPinData1_20, ()) \
    OP(unsigned long, ReadDataRegPin1_20, ()) \
    OP(unsigned long, ReadPinData21_40, ()) \
    OP(unsigned long, ReadDataRegPin21_40, ()) \
    OP(void, SetLout, ()) \
    OP(void, ResetLout, ()) \
    OP(void, LoadDataRegPin1_20, (unsigned long)) \
    OP(void, LoadDataRegPin21_40, (unsigned long)) \
    /* Crystal and port lines [8051 family; AVR crystal] */ \
    OP(void, SetEnx1, ()) \
    OP(void, ResetEnx1, ()) \
    OP(void, SetEnx2, ()) \
    OP(void, ResetEnx2, ()) \
    OP(void, SetXtal1, ()) \
    OP(void, ResetXtal1, ()) \
    OP(void, SetXtal2, ()) \
    OP(void, ResetXtal2, ()) \
    OP(void, SetSlx1, ()) \
    OP(void, ResetSlx1, ()) \
    OP(void, SetSlx2, ()) \
    OP(void, ResetSlx2, ()) \
    OP(void, SetP2_6, ()) \
    OP(void, ResetP2_6, ()) \
    OP(void, SetP2_7, ()) \
    OP(void, ResetP2_7, ()) \
    OP(void, SetP3_6, ()) \
    OP(void, ResetP3_6, ()) \
    OP(void, SetP3_7, ()) \
    OP(void, ResetP3_7, ()) \
    OP(void, SetEnLvpp, ()) \
    OP(void, ResetEnLvpp, ()) \
    /* Program-store enable and serial-memory lines [8051 family; serial-memory family] */ \
    OP(void, SetPsen, ()) \
    OP(void, ResetPsen, ()) \
    OP(void, SetCs, ()) \
    OP(void, ResetCs, ()) \
    OP(void, SetPre, ()) \
    OP(void, ResetPre, ()) \
    OP(void, SetW, ()) \
    OP(void, ResetW, ()) \
    OP(void, SetPre_En, ()) \
    OP(void, ResetPre_En, ()) \
    OP(void, SetE0, ()) \
    OP(void, ResetE0, ()) \
    OP(void, SetE1, ()) \
    OP(void, ResetE1, ()) \
    OP(void, SetE2, ()) \
    OP(void, ResetE2, ()) \
    OP(void, SetModeWc, ()) \
    OP(void, ResetModeWc, ()) \
    OP(void, SetOE_ModeWc, ()) \
    OP(void, ResetOE_ModeWc, ()) \
    /* Reset/programming-voltage, port-3 and supply lines [8051 family; AVR and PALCE supply] */ \
    OP(void, SetRstVpp, ()) \
    OP(void, ResetRstVpp, ()) \
    OP(void, SetEnRstVpp, ()) \
    OP(void, ResetEnRstVpp, ()) \
    OP(void, SetP3_3, ()) \
    OP(void, ResetP3_3, ()) \
    OP(void, SetP3_4, ()) \
    OP(void, ResetP3_4, ()) \
    OP(void, SetP3_5, ()) \
    OP(void, ResetP3_5, ()) \
    OP(void, SetEn_P3_4, ()) \
    OP(void, ResetEn_P3_4, ()) \
    OP(void, SetEn_Xtal1, ()) \
    OP(void, ResetEn_Xtal1, ()) \
    OP(void, SetEn_Lvcc, ()) \
    OP(void, ResetEn_Lvcc, ()) \
    OP(void, SetLvcc, ()) \
    OP(void, ResetLvcc, ()) \
    OP(void, SetXtal1_AS, ()) \
    OP(void, ResetXtal1_AS, ()) \
    /* Address select, clock and mode register [87C748 hardware] */ \
    OP(void, ResetAsel, ()) \
    OP(void, SetAsel, ()) \
    OP(void, SetEnMcuClk, ()) \
    OP(void, ResetEnMcuClk, ()) \
    OP(void, SetMode_M1, ()) \
    OP(void, SetSel_Mode_Clk, ()) \
    OP(void, LoadModeReg, (unsigned short)) \
    /* Scan-adapter lines [scan test hardware] */ \
    OP(unsigned long, ReadPinData, ()) \
    OP(void, ClearSpikeFF, ()) \
    OP(void, SetOut1, ()) \
    OP(void, ResetOut1, ()) \
    OP(void, SetOut2, ()) \
    OP(void, ResetOut2, ()) \
    OP(void, SetOut3, ()) \
    OP(void, ResetOut3, ()) \
    /* Port-3 and reset-enable lines [8051 family] */ \
    OP(void, SetP3_0, ()) \
    OP(void, ResetP3_0, ()) \
    OP(void, SetP3_1, ()) \
    OP(void, ResetP3_1, ()) \
    OP(void, SetP3_2, ()) \
    OP(void, ResetP3_2, ()) \
    OP(void, SetEN_PSEN_RST, ()) \
    OP(void, ResetEN_PSEN_RST, ()) \
    /* PALCE22V10 programming lines [PALCE family] */ \
    OP(void, SetEnlvpps, ()) \
    OP(void, ResetEnlvpps, ()) \
    OP(void, SetEdt, ()) \
    OP(void, ResetEdt, ()) \
    OP(void, SetVp, ()) \
    OP(void, ResetVp, ()) \
    OP(void, SetCsrPrld, ()) \
    OP(void, ResetCsrPrld, ()) \
    OP(void, SetRsr, ()) \
    OP(void, ResetRsr, ()) \
    OP(void, SetBp, ()) \
    OP(void, ResetBp, ()) \
    /* AVR serial-programming lines [AVR family] */ \
    OP(void, SetXtal1_L, ()) \
    OP(void, ResetXtal1_L, ()) \
    OP(void, SetEn_Sdout_L, ()) \
    OP(void, ResetEn_Sdout_L, ()) \
    OP(void, SetSdout_L, ()) \
    OP(void, ResetSdout_L, ()) \
    OP(void, SetEn_Sclk, ()) \
    OP(void, ResetEn_Sclk, ()) \
    /* Flash bus lines [flash and AVR families] */ \
    OP(void, SetOE, ()) \
    OP(void, ResetOE, ()) \
    OP(void, SetWE, ()) \
    OP(void, ResetWE, ()) \
    OP(void, SetWR, ()) \
    OP(void, ResetWR, ()) \
    OP(unsigned char, ReadEPD7, ()) \
    /* Device mode, crystal, byte-mode and nibble operations [8051, flash, AVR and configuration-PROM families] */ \
    OP(void, SetDeviceMode, (const char*)) \
    OP(void, SetDeviceMode_, (unsigned short)) \
    OP(void, SetQuarz, (unsigned short)) \
    OP(void, ResetQuarz, ()) \
    OP(void, SetBYTE, ()) \
    OP(void, ResetBYTE, ()) \
    OP(void, SetA_1, ()) \
    OP(void, ResetA_1, ()) \
    OP(unsigned char, ReadSclk, ()) \
    OP(void, LoadNibble, (unsigned short)) \
    /* Reset, mode-select and serial-programming lines [8051, Fujitsu, flash, LPC, AVR and serial-memory families] */ \
    OP(void, SetRst, ()) \
    OP(void, ResetRst, ()) \
    OP(void, SetRST, ()) \
    OP(void, ResetRST, ()) \
    OP(void, SetMD0, ()) \
    OP(void, ResetMD0, ()) \
    OP(void, SetMD1, ()) \
    OP(void, ResetMD1, ()) \
    OP(void, SetMD2, ()) \
    OP(void, ResetMD2, ()) \
    OP(void, SetPSEL, ()) \
    OP(void, ResetPSEL, ()) \
    OP(void, SetMSEL0, ()) \
    OP(void, ResetMSEL0, ()) \
    OP(void, SetMSEL1, ()) \
    OP(void, ResetMSEL1, ()) \
    OP(void, SetALE, ()) \
    OP(void, ResetALE, ()) \
    OP(void, SetEnRst, ()) \
    OP(void, ResetEnRst, ()) \
    OP(void, SetEnSDataIn, ()) \
    OP(void, ResetEnSDataIn, ()) \
    OP(void, SetSDataIn, ()) \
    OP(void, ResetSDataIn, ()) \
    OP(void, SetEnSclk, ()) \
    OP(void, ResetEnSclk, ()) \
    OP(void, SetOE_Sdout, ()) \
    OP(void, ResetOE_Sdout, ()) \
    /* AVR parallel-programming lines [AVR family] */ \
    OP(void, SetX0, ()) \
    OP(void, ResetX0, ()) \
    OP(void, SetX1, ()) \
    OP(void, ResetX1, ()) \
    OP(void, SetBS1, ()) \
    OP(void, ResetBS1, ()) \
    OP(void, SetBS2, ()) \
    OP(void, ResetBS2, ()) \
    OP(void, SetPAGEL, ()) \
    OP(void, ResetPAGEL, ())
