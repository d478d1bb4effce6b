// 8051 flash controllers with a main array, an optional boot array (LDROM) and a control byte
// of option and lock bits, driven pin by pin through the W78Exxx socket's pin object.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgoBaseEp.h"
#include "AlgostrcMcu.h"
#include "HDWAPI.h"
#include "Iutils.h"

// Latch outputs of the W78Exxx socket.
class HDWINTERFACE_W78Exxx : public HDWAPI {
public:
    using HDWAPI::HDWAPI;
    void _SetRst();
    void _ResetRst();
    void _Set_Cel();
    void _Reset_Cel();
    void _Set_Oel();
    void _Reset_Oel();
    void _SetP3_0();
    void _ResetP3_0();
    void _SetP3_1();
    void _ResetP3_1();
    void _SetP3_2();
    void _ResetP3_2();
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
    void _SetSlce();
    void _ResetSlce();
    void _SetEnCnfgPins();
    void _ResetEnCnfgPins();
};

class HDWAPI_W78Exxx : public HDWINTERFACE_W78Exxx {
public:
    using HDWINTERFACE_W78Exxx::HDWINTERFACE_W78Exxx;
    void SetRst() override { _SetRst(); }
    void ResetRst() override { _ResetRst(); }
    void Set_Cel() override { _Set_Cel(); }
    void Reset_Cel() override { _Reset_Cel(); }
    void Set_Oel() override { _Set_Oel(); }
    void Reset_Oel() override { _Reset_Oel(); }
    void SetP3_0() override { _SetP3_0(); }
    void ResetP3_0() override { _ResetP3_0(); }
    void SetP3_1() override { _SetP3_1(); }
    void ResetP3_1() override { _ResetP3_1(); }
    void SetP3_2() override { _SetP3_2(); }
    void ResetP3_2() override { _ResetP3_2(); }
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
    void SetSlce() override { _SetSlce(); }
    void ResetSlce() override { _ResetSlce(); }
    void SetEnCnfgPins() override { _SetEnCnfgPins(); }
    void ResetEnCnfgPins() override { _ResetEnCnfgPins(); }
};

class W78Exxx : public AlgoBaseEp {
public:
    using Record = W78Exxx_CFG_STRUCT;

    W78Exxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~W78Exxx() override;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::ShowAdr;
    using AlgoBaseEp::Verify;

    bool RecordFits() const override { return RecordIs<Record>(); }
    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    void Setup();
    void ShutDown();
    void SetQuarz();
    void ResetQuarz();
    void SetDeviceMode(const char* mode);
    void SelectMemory(int n);
    short CheckSignature();
    void GetControlBits();
    void SetControlOptions();
    short ProgrControlBits();
    short VerifyControlBits();
    short BCheckControlBits();
    void EraseDevice();
    uint8_t ReadData(uint32_t adr);
    unsigned char CompData(uint32_t adr);
    short ProgrData(uint32_t adr, uint8_t byte);
    short ProgrImpulse();
    int ForceAdrAt(uint32_t adr);
    void ShowAdr(unsigned short granularity);

    static constexpr uint16_t kEraseRunning = 3;
    static constexpr uint16_t kControlMismatch = 2400;

private:
    enum class Pass : uint8_t { Read, Verify, Blank, Program };
    short ArrayPass(Pass pass, bool ldrom, unsigned char* buffer);
    uint8_t Target() const;
    uint32_t MainEnd() const { return mpCfg->MainStart + mpCfg->MainSpan; }
    uint32_t Ldrom0() const { return MainEnd() + 1; }
    bool HasLdrom() const { return mpCfg->ExtraSize != 0; }
    uint8_t ReadControl();
    short WriteControl(uint8_t value);
    void Wait(unsigned long ms) const;
    // An action's start (its text, a fresh walk, supplies routed, powered up) and end
    // (powered down; the device set finished on success).
    void Begin(int text);
    short End(short result);

    uint8_t mControlByte = 0xFF;
    uint32_t mPowered = 0;
    uint32_t mCheckIdent = 0;
    DCInterface mDc;
    Hdw* mpHdw = nullptr;
    std::unique_ptr<HDWAPI_W78Exxx> mpPins;
    W78Exxx_CFG_STRUCT* mpCfg = nullptr;
    uint32_t mControlBitsPending = 0;
    uint32_t mArraysPending = 0;
};
