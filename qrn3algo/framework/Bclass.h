// Algorithm bases on AlgoBaseEp whose Init turns the pin lists of the record's common
// header (kind 1: I_BaseClass, kind 2: I_BaseClass2) into driver masks and routes the
// supplies; the families switch voltages and outputs through the operations below.
#pragma once

#include <cstdint>

#include "AlgoBaseEp.h"
#include "HDWInterface.h"
#include "Hdw.h"
#include "Iutils.h"

// The supply operations of a pin-list base, routed by DriverSelect at Init.
template <class Record>
class PinListBase : public AlgoBaseEp {
public:
    PinListBase(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
        : AlgoBaseEp(hdw, devicePara, ui), pHdw(hdw),
          pRecord(devicePara ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
    {
    }

    void ConfigVxx()
    {
        if (pRecord == nullptr || pHdw == nullptr)
            return;
        Routing.VccOnVcp2 = (pRecord->DriverSelect & 0xFF) != 0;
        mRouted = true;
        pHdw->ConfigGndDriverReg(GetPinGnd());
        ConfigVccDriverReg(GetPinVcc());
        ConfigVppDriverReg(GetPinVpp());
    }

    void SetVcc(float v)
    {
        if (Bound())
            Routing.SetVcc(pHdw, v);
    }
    void SetVpp(float v)
    {
        if (Bound())
            Routing.SetVpp(pHdw, v);
    }
    void ConfigVccDriverReg(unsigned long mask)
    {
        if (Bound())
            Routing.ConfigVccDriverReg(pHdw, mask);
    }
    void ConfigVppDriverReg(unsigned long mask)
    {
        if (Bound())
            Routing.ConfigVppDriverReg(pHdw, mask);
    }
    void SetVcc_OE()
    {
        if (Bound())
            Routing.SetVcc_OE(pHdw);
    }
    void ResetVcc_OE()
    {
        if (Bound())
            Routing.ResetVcc_OE(pHdw);
    }
    void SetVpp_OE()
    {
        if (Bound())
            Routing.SetVpp_OE(pHdw);
    }
    void ResetVpp_OE()
    {
        if (Bound())
            Routing.ResetVpp_OE(pHdw);
    }

    unsigned short GetPinGnd() const { return pRecord ? pRecord->GndPinMask : 0; }
    uint32_t GetPinVcc() const { return pRecord ? pRecord->VccPinMask : 0; }
    uint32_t GetPinVpp() const { return pRecord ? pRecord->VppPinMask : 0; }
    uint32_t GetLogPinVcc(unsigned short select, unsigned short pin) const { return ::GetLogPinVcc(select, pin); }
    uint32_t GetLogPinVpp(unsigned short select, unsigned short pin) const { return ::GetLogPinVpp(select, pin); }
    uint32_t GetLogPinGnd(unsigned short pin) const { return ::GetLogPinGnd(pin); }

protected:
    // Clears and parses the three masks of the record; no digit check here.
    bool ParseMasks()
    {
        if (pRecord == nullptr)
            return false;
        uint32_t gnd = 0, vcc = 0, vpp = 0;
        PowerPinLists().Parse(FieldText(pRecord->GndPins), FieldText(pRecord->VccPins), FieldText(pRecord->VppPins),
                              static_cast<unsigned short>(pRecord->DriverSelect & 0xFF), false, gnd, vcc, vpp);
        pRecord->GndPinMask = static_cast<uint16_t>(gnd);
        pRecord->VccPinMask = vcc;
        pRecord->VppPinMask = vpp;
        return true;
    }
    bool Bound() const { return mRouted; }

    Hdw* pHdw;
    Record* pRecord;
    SupplyRouting Routing;
    bool mRouted = false;
};

class I_BaseClass : public PinListBase<I_BaseClass_CFG_STRUCT> {
public:
    using PinListBase::PinListBase;
    int Init() override;

protected:
    // Starts the programming pulse and waits for its end; -1 when it outlasts kPulseTimeOutMs or
    // on a cancel.
    short ProgrImpulse();
};

class I_BaseClass2 : public PinListBase<I_BaseClass2_CFG_STRUCT> {
public:
    using PinListBase::PinListBase;
    int Init() override;
};
