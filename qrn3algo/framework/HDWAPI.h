// Named-pin hardware API: every named device pin as a virtual Set/Reset pair that does
// nothing here, the counted device address, and forwarders to the hardware object. One
// subclass per socket maps the pins it has to programmer latch outputs.
#pragma once

#include <cstdint>

class Hdw;

#define QRN_HDWAPI_PIN(Name) \
    virtual void Set##Name() {} \
    virtual void Reset##Name() {}

class HDWAPI {
public:
    explicit HDWAPI(Hdw* hdw) : pHdw(hdw) {}

    QRN_HDWAPI_PIN(A16)
    QRN_HDWAPI_PIN(A17)
    QRN_HDWAPI_PIN(A18)
    QRN_HDWAPI_PIN(A19)
    QRN_HDWAPI_PIN(En_A18)
    QRN_HDWAPI_PIN(En_A19)
    QRN_HDWAPI_PIN(_Cel)
    QRN_HDWAPI_PIN(_Oel)
    QRN_HDWAPI_PIN(Rst)
    QRN_HDWAPI_PIN(RST)
    QRN_HDWAPI_PIN(EnRst)
    QRN_HDWAPI_PIN(Psen)
    QRN_HDWAPI_PIN(Lvcc)
    QRN_HDWAPI_PIN(Lvpp)
    QRN_HDWAPI_PIN(EnLvpp)
    QRN_HDWAPI_PIN(Sclk)
    QRN_HDWAPI_PIN(EnSclk)
    QRN_HDWAPI_PIN(Sdin)
    QRN_HDWAPI_PIN(EnSdin)
    QRN_HDWAPI_PIN(TM2)
    virtual void FloatVccPin() {}
    virtual void ResetVccPin() {}
    QRN_HDWAPI_PIN(AS)
    QRN_HDWAPI_PIN(P2_0)
    QRN_HDWAPI_PIN(P2_1)
    QRN_HDWAPI_PIN(P2_2)
    QRN_HDWAPI_PIN(P2_3)
    QRN_HDWAPI_PIN(P2_4)
    QRN_HDWAPI_PIN(P2_5)
    QRN_HDWAPI_PIN(P2_6)
    QRN_HDWAPI_PIN(P2_7)
    QRN_HDWAPI_PIN(P3_0)
    QRN_HDWAPI_PIN(P3_1)
    QRN_HDWAPI_PIN(P3_2)
    QRN_HDWAPI_PIN(P3_3)
    QRN_HDWAPI_PIN(P3_4)
    QRN_HDWAPI_PIN(P3_5)
    QRN_HDWAPI_PIN(P3_6)
    QRN_HDWAPI_PIN(P3_7)
    QRN_HDWAPI_PIN(Enx1)
    QRN_HDWAPI_PIN(Slx1)
    QRN_HDWAPI_PIN(Slce)
    QRN_HDWAPI_PIN(EnCnfgPins)
    virtual void SetDeviceMode(char* mode);
    virtual void SetQuarz(unsigned short) {}
    virtual void ResetQuarz() {}
    virtual void StartQuarz() {}
    virtual void SetAdress(unsigned long address);
    // The algorithm that made the pin API deletes it through this pointer type.
    virtual ~HDWAPI() = default;

    void SetUpperAdr(unsigned long address);
    void LoadAdressReg(unsigned short address);
    void CountAdressReg();
    void LoadDataReg(unsigned short value);
    unsigned short ReadDatenReg();
    unsigned short ReadEpromData();
    unsigned char DataIsEqual();
    void SetEndo();
    void ResetEndo();
    void SelectPgmImpPin(unsigned short pin);
    void SetPgmImpLOW_Activ();
    void SetPgmImpHIGH_Activ();
    void LoadTimerSerReg(unsigned short value);
    void StartPgmImpuls();
    unsigned short CalcTimerWert(unsigned long us);
    unsigned short CalcTimerWert_ns(unsigned long ns);
    unsigned char Busy();
    void SetReadbackChannel(unsigned char channel);
    void LedBusyOn();
    void LedReadyOn();

protected:
    Hdw* pHdw;
    uint32_t RememberedAddress = static_cast<uint32_t>(-2);
};

#undef QRN_HDWAPI_PIN

// Latch outputs of the P89C5xB socket.
class HDWINTERFACE_P89C5xB : public HDWAPI {
public:
    using HDWAPI::HDWAPI;
    void _SetRst();
    void _ResetRst();
    void _SetP2_6();
    void _ResetP2_6();
    void _SetP2_7();
    void _ResetP2_7();
    void _SetP3_0();
    void _ResetP3_0();
    void _SetP3_1();
    void _ResetP3_1();
    void _SetP3_3();
    void _ResetP3_3();
    void _SetP3_7();
    void _ResetP3_7();
    void _SetPsen();
    void _ResetPsen();
    void _SetEnx1();
    void _ResetEnx1();
    void _SetSlx1();
    void _ResetSlx1();
    void _SetXtal();
    void _ResetXtal();
    void _SetEnx2();
    void _ResetEnx2();
    void _SetSlx2();
    void _ResetSlx2();
    void _SetLvpp();
    void _ResetLvpp();
};

class HDWAPI_P89C5xB : public HDWINTERFACE_P89C5xB {
public:
    using HDWINTERFACE_P89C5xB::HDWINTERFACE_P89C5xB;
    void SetRst() override { _SetRst(); }
    void ResetRst() override { _ResetRst(); }
    void SetPsen() override { _SetPsen(); }
    void ResetPsen() override { _ResetPsen(); }
    void SetLvpp() override { _SetLvpp(); }
    void ResetLvpp() override { _ResetLvpp(); }
    void SetP2_6() override { _SetP2_6(); }
    void ResetP2_6() override { _ResetP2_6(); }
    void SetP2_7() override { _SetP2_7(); }
    void ResetP2_7() override { _ResetP2_7(); }
    void SetP3_0() override { _SetP3_0(); }
    void ResetP3_0() override { _ResetP3_0(); }
    void SetP3_1() override { _SetP3_1(); }
    void ResetP3_1() override { _ResetP3_1(); }
    void SetP3_3() override { _SetP3_3(); }
    void ResetP3_3() override { _ResetP3_3(); }
    void SetP3_7() override { _SetP3_7(); }
    void ResetP3_7() override { _ResetP3_7(); }
    void SetEnx1() override { _SetEnx1(); }
    void ResetEnx1() override { _ResetEnx1(); }
    void SetSlx1() override { _SetSlx1(); }
    void ResetSlx1() override { _ResetSlx1(); }
    void Set_Oel() override { _SetP2_7(); }
    void Reset_Oel() override { _ResetP2_7(); }
    void Set_Cel() override { _SetP3_3(); }
    void Reset_Cel() override { _ResetP3_3(); }
    void SetQuarz(unsigned short n) override;
    void ResetQuarz() override;
    void SetXtal() { _SetXtal(); }
    void ResetXtal() { _ResetXtal(); }
    void SetEnx2() { _SetEnx2(); }
    void ResetEnx2() { _ResetEnx2(); }
    void SetSlx2() { _SetSlx2(); }
    void ResetSlx2() { _ResetSlx2(); }
};
