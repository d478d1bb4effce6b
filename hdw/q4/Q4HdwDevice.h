// The fourth-generation programmer as the software sees it: its named
// programmer lines, the CPD01 pin-driver configuration, the DAC and supply
// voltages and the battery load.
#pragma once

#include "Cpd01Cfg.h"
#include "GenericInterfaceHdw.h"

class TCalibData;
class TConfigData;

class Q4HdwDevice : public GenericInterfaceHdw {
public:
    // What ScanVBatt returns when the charge comparator never clears.
    static constexpr float kVBattNotFound = -2.0f;

    explicit Q4HdwDevice(short hwFileId);
    ~Q4HdwDevice() override;
    Q4HdwDevice(const Q4HdwDevice&) = delete;
    Q4HdwDevice& operator=(const Q4HdwDevice&) = delete;

    // AbstractHdwBase
    void SetVcp1(float v) override;
    void SetVcp2(float v) override;
    void LoadBattOn() override;
    void LoadBattOff() override;
    short MeasureBusySpeed() override { return 0; }
    int CalibDac() override { return 0; }
    float ScanVsupply() override { return 0.0f; }
    float ScanVBatt() override;
    short GetHdwClassType() override { return 4; }

    // Programmer lines.
    void LedBusyOn() { SetL1_Q30(); }
    void LedReadyOn() { ResetL1_Q30(); }
    void SetM0() { SetL1_Q10(); }
    void ResetM0() { ResetL1_Q10(); }
    void SetM1() { SetL1_Q11(); }
    void ResetM1() { ResetL1_Q11(); }
    void SetDAC_CS() { SetL2_Q00(); }
    void ResetDAC_CS() { ResetL2_Q00(); }
    void SetStrobe() { SetL2_Q01(); }
    void ResetStrobe() { ResetL2_Q01(); }
    void SetOE_VCP1() { SetL2_Q10(); }
    void ResetOE_VCP1() { ResetL2_Q10(); }
    void EnableOeVCP1() { SetOE_VCP1(); }
    void DisableOeVCP1() { ResetOE_VCP1(); }
    void SetCRS() { SetL2_Q11(); }
    void ResetCRS() { ResetL2_Q11(); }
    void SetOE_VCP2() { SetL2_Q20(); }
    void ResetOE_VCP2() { ResetL2_Q20(); }
    void EnableOeVCP2() { SetOE_VCP2(); }
    void DisableOeVCP2() { ResetOE_VCP2(); }
    void SetDIR() { SetL2_Q21(); }
    void ResetDIR() { ResetL2_Q21(); }
    void EnableDirComp() { SetDIR(); }
    void EnableDirLs() { ResetDIR(); }
    void SetOE_GND() { SetL2_Q30(); }
    void ResetOE_GND() { ResetL2_Q30(); }
    void EnableOeGND() { SetOE_GND(); }
    void DisableOeGND() { ResetOE_GND(); }
    void SetOE_GLOBE_Origin() { SetL2_Q70(); }
    void ResetOE_GLOBE_Origin() { ResetL2_Q70(); }
    void SelectDacclk() { SetL2_Q71(); }
    void SelectSCLK() { ResetL2_Q71(); }
    void SetVCP_SHDW() { SetL3_Q50(); }
    void ResetVCP_SHDW() { ResetL3_Q50(); }
    void EnableVCPs() { SetVCP_SHDW(); }
    void DisableVCPs() { ResetVCP_SHDW(); }
    void SetDISC_VCP1() { SetL3_Q51(); }
    void ResetDISC_VCP1() { ResetL3_Q51(); }
    void SetDISC_VCP2() { SetL3_Q60(); }
    void ResetDISC_VCP2() { ResetL3_Q60(); }
    void SetDISC_VCP3() { SetL3_Q61(); }
    void ResetDISC_VCP3() { ResetL3_Q61(); }
    void SetDAC_CLR() { SetL3_Q70(); }
    void ResetDAC_CLR() { ResetL3_Q70(); }
    void SetOE_VCP3() { SetL3_Q71(); }
    void ResetOE_VCP3() { ResetL3_Q71(); }
    void EnableOeVCP3() { SetOE_VCP3(); }
    void DisableOeVCP3() { ResetOE_VCP3(); }

    void DisChargeVCP1();
    void DisChargeVCP2();
    void DisChargeVCP3();
    void SetOE_GLOBE() { SetOE_GLOBE_Origin(); }
    void EnableCPD01() { SetOE_GLOBE_Origin(); }
    void ResetOE_GLOBE();
    void DisableCPD01() { ResetOE_GLOBE(); }
    void ChooseCRS(unsigned short reg);

    // CPD01 pin drivers.
    void SetOpcCommandToArray(short pin, unsigned long cmd) { m_cpd.SetOpcCommandToArray(pin, cmd); }
    void SetOpcCommandToArrayAllPins(unsigned long cmd) { m_cpd.SetOpcCommandToArrayAllPins(cmd); }
    void TransmitOCSAToCpd_Origin(short reg, OpcCfgStatusArray& a);
    void TransmitOpcCfgArrayToCpd01(short reg);
    void SetCfgDataActive_Origin(short reg);
    void SetCfgDataActive(short reg);
    // count is an int: va_start on a promoted (short) parameter is undefined.
    int SetCpdPinsActive(unsigned short mode, int count, ...);
    int SetStaticData_01_20(unsigned long mask);
    int SetStaticData_21_40(unsigned long mask);
    int SetStaticData(unsigned short mask);
    int SetStaticDataFLASH8LV(unsigned short mask);
    Cpd01CfgAndStatusCtrl& CpdState() { return m_cpd; }

    // DAC and supply voltages.
    void SetDacOut(unsigned short channel, unsigned short value);
    void SetCalibDataStruct(TCalibData* rec) { m_calib = rec; }
    void SetConfigDataStruct(TConfigData* rec) { m_config = rec; }
    TCalibData* GetCalibDataStruct() const { return m_calib; }
    TConfigData* GetConfigDataStruct() const { return m_config; }
    void SetCalcDacPointers(unsigned int withCalib);
    unsigned short CalcDacValueClassic(float v, unsigned short which);
    unsigned short CalcDacValueEE(float v, unsigned short which);
    unsigned short CalcDacVLSValueClassic(float v);
    unsigned short CalcDacVLSValueEE(float v);
    unsigned short CalcDacCompValueClassic(float v);
    unsigned short CalcDacCompValueEE(float v);
    void SetVlsOrigin(float v);
    void SetVcompOrigin(float v);
    void SetVcp1Origin(float v);
    void SetVcp2Origin(float v);
    void SetVcp3Origin(float v);
    void SetVls(float v);
    void SetVcomp(float v);
    void SetVcp3(float v) { CheckAndSetVgate(v); }
    void CheckAndSetVgate(float v);
    float GetVsupply() { return 0.0f; }
    unsigned char ReadFchargeBit();

    float GetVcp1Request() const { return m_vcp1; }
    float GetVcp2Request() const { return m_vcp2; }
    float GetVcp3Request() const { return m_vcp3; }
    float GetVcompRequest() const { return m_vcomp; }
    float GetVlsRequest() const { return m_vls; }

protected:
    int SetStaticPins(const unsigned short* pins, int count, unsigned long mask);
    int ActivateWorkingArray();
    // The four bits of read-back channel 14: charge comparator, then the hardware code.
    unsigned char ReadHdwCodeBits();

    float m_vcp3 = 0.0f;
    float m_vcp2 = 0.0f;
    float m_vcp1 = 0.0f;
    float m_vcomp = 0.0f;
    float m_vls = 0.0f;
    Cpd01CfgAndStatusCtrl m_cpd;
    unsigned short (Q4HdwDevice::*m_calcVcp)(float, unsigned short) = nullptr;
    unsigned short (Q4HdwDevice::*m_calcVls)(float) = nullptr;
    unsigned short (Q4HdwDevice::*m_calcComp)(float) = nullptr;
    TConfigData* m_config = nullptr;
    TCalibData* m_calib = nullptr;
};
