// The pin objects of the MCU_X line's sockets: each named pin operation sets or resets one
// latch output of the programmer; the algorithms choose the order.
#pragma once

#include "HDWAPI.h"

// Latch outputs of the AT89C51RC socket.
class HDWINTERFACE_AT89C51RC : public HDWAPI {
public:
    using HDWAPI::HDWAPI;
    void _SetRst();
    void _ResetRst();
    void _SetP2_6();
    void _ResetP2_6();
    void _SetP2_7();
    void _ResetP2_7();
    void _SetP3_3();
    void _ResetP3_3();
    void _SetP3_6();
    void _ResetP3_6();
    void _SetP3_7();
    void _ResetP3_7();
    void _SetEnx1();
    void _ResetEnx1();
    void _SetSlx1();
    void _ResetSlx1();
    void _SetXtal1();
    void _ResetXtal1();
    void _SetLvcc();
    void _ResetLvcc();
    void _SetLvpp();
    void _ResetLvpp();
};

class HDWAPI_AT89C51RC : public HDWINTERFACE_AT89C51RC {
public:
    using HDWINTERFACE_AT89C51RC::HDWINTERFACE_AT89C51RC;
    void SetRst() override { _SetRst(); }
    void ResetRst() override { _ResetRst(); }
    void SetP2_6() override { _SetP2_6(); }
    void ResetP2_6() override { _ResetP2_6(); }
    void SetP2_7() override { _SetP2_7(); }
    void ResetP2_7() override { _ResetP2_7(); }
    void SetP3_3() override { _SetP3_3(); }
    void ResetP3_3() override { _ResetP3_3(); }
    void SetP3_6() override { _SetP3_6(); }
    void ResetP3_6() override { _ResetP3_6(); }
    void SetP3_7() override { _SetP3_7(); }
    void ResetP3_7() override { _ResetP3_7(); }
    void SetEnx1() override { _SetEnx1(); }
    void ResetEnx1() override { _ResetEnx1(); }
    void SetSlx1() override { _SetSlx1(); }
    void ResetSlx1() override { _ResetSlx1(); }
    void SetLvcc() override { _SetLvcc(); }
    void ResetLvcc() override { _ResetLvcc(); }
    void SetLvpp() override { _SetLvpp(); }
    void ResetLvpp() override { _ResetLvpp(); }
    void SetQuarz(unsigned short n) override;
    void ResetQuarz() override;
    void SetXtal1() { _SetXtal1(); }
    void ResetXtal1() { _ResetXtal1(); }
};

// Latch outputs of the DS89C420 socket (also the IS89C51's).
class HDWINTERFACE_DS89C420 : public HDWAPI {
public:
    using HDWAPI::HDWAPI;
    void _SetRST();
    void _ResetRST();
    void _SetP2_6();
    void _ResetP2_6();
    void _SetP2_7();
    void _ResetP2_7();
    void _SetP3_6();
    void _ResetP3_6();
    void _SetP3_7();
    void _ResetP3_7();
    void _SetEnx1();
    void _ResetEnx1();
    void _SetSlx1();
    void _ResetSlx1();
    void _SetXtal1();
    void _ResetXtal1();
    void _SetLvcc();
    void _ResetLvcc();
    void _SetLvpp();
    void _ResetLvpp();
};

class HDWAPI_DS89C420 : public HDWINTERFACE_DS89C420 {
public:
    using HDWINTERFACE_DS89C420::HDWINTERFACE_DS89C420;
    void SetRST() override { _SetRST(); }
    void ResetRST() override { _ResetRST(); }
    void SetP2_6() override { _SetP2_6(); }
    void ResetP2_6() override { _ResetP2_6(); }
    void SetP2_7() override { _SetP2_7(); }
    void ResetP2_7() override { _ResetP2_7(); }
    void SetP3_6() override { _SetP3_6(); }
    void ResetP3_6() override { _ResetP3_6(); }
    void SetP3_7() override { _SetP3_7(); }
    void ResetP3_7() override { _ResetP3_7(); }
    void SetEnx1() override { _SetEnx1(); }
    void ResetEnx1() override { _ResetEnx1(); }
    void SetSlx1() override { _SetSlx1(); }
    void ResetSlx1() override { _ResetSlx1(); }
    void SetLvcc() override { _SetLvcc(); }
    void ResetLvcc() override { _ResetLvcc(); }
    void SetLvpp() override { _SetLvpp(); }
    void ResetLvpp() override { _ResetLvpp(); }
    void SetQuarz(unsigned short n) override;
    void ResetQuarz() override;
    void SetXtal1() { _SetXtal1(); }
    void ResetXtal1() { _ResetXtal1(); }
};

// The DS89C420 socket with its output enable on the P2.7 latch output.
class HDWAPI_IS89C51 : public HDWAPI_DS89C420 {
public:
    using HDWAPI_DS89C420::HDWAPI_DS89C420;
    void Set_Oel() override { _SetP2_7(); }
    void Reset_Oel() override { _ResetP2_7(); }
};

// Latch outputs of the 20-pin GMS97C2051 socket.
class HDWINTERFACE_GMS97C2051 : public HDWAPI {
public:
    using HDWAPI::HDWAPI;
    void _SetRst();
    void _ResetRst();
    void _SetP3_0();
    void _ResetP3_0();
    void _SetP3_3();
    void _ResetP3_3();
    void _SetP3_4();
    void _ResetP3_4();
    void _SetP3_5();
    void _ResetP3_5();
    void _SetP3_7();
    void _ResetP3_7();
    void _SetEnx1();
    void _ResetEnx1();
    void _SetSlx1();
    void _ResetSlx1();
    void _SetXtal1();
    void _ResetXtal1();
    void _SetLvcc();
    void _ResetLvcc();
};

class HDWAPI_GMS97C2051 : public HDWINTERFACE_GMS97C2051 {
public:
    using HDWINTERFACE_GMS97C2051::HDWINTERFACE_GMS97C2051;
    void SetRst() override { _SetRst(); }
    void ResetRst() override { _ResetRst(); }
    void SetP3_0() override { _SetP3_0(); }
    void ResetP3_0() override { _ResetP3_0(); }
    void SetP3_3() override { _SetP3_3(); }
    void ResetP3_3() override { _ResetP3_3(); }
    void SetP3_4() override { _SetP3_4(); }
    void ResetP3_4() override { _ResetP3_4(); }
    void SetP3_5() override { _SetP3_5(); }
    void ResetP3_5() override { _ResetP3_5(); }
    void SetP3_7() override { _SetP3_7(); }
    void ResetP3_7() override { _ResetP3_7(); }
    void SetEnx1() override { _SetEnx1(); }
    void ResetEnx1() override { _ResetEnx1(); }
    void SetSlx1() override { _SetSlx1(); }
    void ResetSlx1() override { _ResetSlx1(); }
    void SetLvcc() override { _SetLvcc(); }
    void ResetLvcc() override { _ResetLvcc(); }
    void SetQuarz(unsigned short n) override;
    void ResetQuarz() override;
    void SetXtal1() { _SetXtal1(); }
    void ResetXtal1() { _ResetXtal1(); }
};
