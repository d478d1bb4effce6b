// The socket wirings of the universal algorithm's hardware API: each variant fixes how the
// socket is powered up and down, how an address reaches it and which programmer line
// carries each device line.
#pragma once

#include "UcHdwApi.h"

class HDWAPI_Default : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void SetAdress(unsigned long a) override;
    void VccTrick_VccOn() override;
    void VccTrick_VccOff() override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_Ep8Hdw : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_Ep8Hdw_ReverseAddr : public HDWAPI_Ep8Hdw {
public:
    using HDWAPI_Ep8Hdw::HDWAPI_Ep8Hdw;
    void SetA18() override;
    void ResetA18() override;
    void SetA19() override {}
    void ResetA19() override {}
};

class HDWAPI_Ep8Hdw_VampireWE : public HDWAPI_Ep8Hdw {
public:
    using HDWAPI_Ep8Hdw::HDWAPI_Ep8Hdw;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
};

class HDWAPI_Ep8Hdw_v2 : public HDWAPI_Ep8Hdw {
public:
    using HDWAPI_Ep8Hdw::HDWAPI_Ep8Hdw;
    void SetAdress(unsigned long a) override;
};

class HDWAPI_nvRAM : public HDWAPI_Ep8Hdw {
public:
    using HDWAPI_Ep8Hdw::HDWAPI_Ep8Hdw;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_MB90F523Hdw : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void Set_Cel() override;
    void Reset_Cel() override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class Ep16in8BitMode : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void SetAdress(unsigned long a) override;
    virtual void EnableWP() {}
    virtual void DisableWP() {}
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_28F200B5 : public Ep16in8BitMode {
public:
    using Ep16in8BitMode::Ep16in8BitMode;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
};

class HDWAPI_28F200BV : public Ep16in8BitMode {
public:
    using Ep16in8BitMode::Ep16in8BitMode;
    void SetA18() override {}
    void ResetA18() override {}
    void SetA19() override {}
    void ResetA19() override {}
    void EnableWP() override { SetEn_A18(); }
    void DisableWP() override { ResetEn_A18(); }
};

class HDWAPI_MB91F361 : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_C505 : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void SetAdress(unsigned long a) override;
    void SetDeviceMode(const char* mode) override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
    void SetEn_GND();
    void ResetEn_GND();
    void SetEA();
    void ResetEA();
};

class HDWAPI_C513 : public HDWAPI_C505 {
public:
    using HDWAPI_C505::HDWAPI_C505;
    void SetAdress(unsigned long a) override;
    void SetDeviceMode(const char*) override {}
    void Set_Cel() override;
    void Reset_Cel() override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_C164 : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void SetRst() override;
    void ResetRst() override;
    void Set_Oel() override;
    void Reset_Oel() override;
    void Set_Cel() override;
    void Reset_Cel() override;
    void SetA16() override {}
    void ResetA16() override {}
    void SetA17() override {}
    void ResetA17() override {}
    void SetA18() override {}
    void ResetA18() override {}
    void SetA19() override {}
    void ResetA19() override {}
    void SetQuarz(unsigned short n) override;
    void ResetQuarz() override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
    void SetEnRst();
    void ResetEnRst();
};

class HDWAPI_Ep8Hdw_v3 : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void SetRst() override;
    void ResetRst() override;
    void GndTrick_GndOn() override { SetGnd_OE(); }
    void GndTrick_GndOff() override { ResetGnd_OE(); }
    void VccTrick_VccOn() override { SetVcc_OE(); }
    void VccTrick_VccOff() override { ResetVcc_OE(); }
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_Ep8Hdw_v4 : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void VccTrick_VccOn() override;
    void VccTrick_VccOff() override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_P87C51Rx : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void Set_Oel() override;
    void Reset_Oel() override;
    void Set_Cel() override {}
    void Reset_Cel() override {}
    void SetA16() override {}
    void ResetA16() override {}
    void SetA17() override {}
    void ResetA17() override {}
    void SetA18() override {}
    void ResetA18() override {}
    void SetA19() override {}
    void ResetA19() override {}
    void SetQuarz(unsigned short n) override;
    void ResetQuarz() override;
    void SetDeviceMode(const char* mode) override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
    void SetP2_6();
    void ResetP2_6();
    void SetP2_7();
    void ResetP2_7();
    void SetP3_0() {}
    void ResetP3_0() {}
    void SetP3_1() {}
    void ResetP3_1() {}
    void SetP3_3();
    void ResetP3_3();
    void SetP3_6();
    void ResetP3_6();
    void SetP3_7();
    void ResetP3_7();
};

class HDWAPI_SST89Cxx : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void SetEnLvpp() override;
    void ResetEnLvpp() override;
    void SetAdress(unsigned long a) override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};

class HDWAPI_8748 : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void SetRst() override;
    void ResetRst() override;
    void Set_Oel() override;
    void Reset_Oel() override;
    void Set_Cel() override {}
    void Reset_Cel() override {}
    void SetQuarz(unsigned short) override;
    void ResetQuarz() override;
    void SetAdress(unsigned long a) override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
    void SetEA();
    void ResetEA();
    void SetVDD();
    void ResetVDD();
    void SetA8();
    void ResetA8();
    void SetA9();
    void ResetA9();
    void SetA10();
    void ResetA10();
};

class HDWAPI_82S18Hdw : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    void SetA16() override {}
    void ResetA16() override {}
    void SetA17() override {}
    void ResetA17() override {}
    void SetA18() override {}
    void ResetA18() override {}
    void SetA19() override {}
    void ResetA19() override {}
    void Set_Cel() override {}
    void Reset_Cel() override {}
    void Set_Oel() override {}
    void Reset_Oel() override {}
    void SetAdress(unsigned long a) override;
    short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode) override;
    void ShutDown() override;
};
