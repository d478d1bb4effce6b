// What the Q4 GAL and PEEL algorithms share: the hardware object, the fuse-map accessor of the
// algorithm number, the device record (its copied definition word written at construction), the
// EP number word, the power frame of programming and the waits truncated to whole milliseconds.
#pragma once

#include <cstdint>
#include <memory>

#include "Algostrc.h"
#include "Jd_fuseIO.h"
#include "Qrn4AlgoBase.h"

class Q4Hdw;

namespace q4 {

// Whether the definition's fuse count and the device's buffer hold need fuses.
bool PldMapFits(const Gal4_GAL_CFG_STRUCT& record, const TAG_UI_ALGODATA_QRN3* ui, uint32_t need);
// Binds map to io with the length it is known to hold: the device's buffer as long as it is
// (when map is that buffer), else the device's need fuses.
void BindPldMap(JD_io& io, unsigned char* map, const AlgoBaseStdBuf& algo, const TAG_UI_ALGODATA_QRN3* ui,
                uint32_t need);

class Q4PldAlgoBase : public Qrn4AlgoBase {
public:
    using Record = Gal4_GAL_CFG_STRUCT;

    Q4PldAlgoBase(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);

    using Qrn4AlgoBase::Program;
    using Qrn4AlgoBase::Read;
    using Qrn4AlgoBase::Verify;

    // The family's read of the map, then the byte behind the fuses (the security fuse, which
    // these devices do not show): the empty value, not programmed.
    short Read() override;

    short CheckProcess() override { return 0; }
    unsigned short GetEpMax() override { return 1; }
    unsigned short GetEpNumber() override { return mEpNumber; }
    unsigned short SetEpNumber(unsigned short n) override
    {
        mEpNumber = n;
        return 0;
    }
    void SetSinglNullMode() override {}
    short Fail(short) { return -1; }
    virtual void PowerOn() {}
    virtual void PowerOff() {}

    // The power frame of programming: busy LED, ground outputs on, 100 ms; and back.
    void Setup();
    void ShutDown();

    // Fuses the device's map reaches (highest fuse + 1) for the algorithm number.
    uint32_t FusesNeeded() const;
    JD_io* FuseIo() const { return mJd.get(); }

protected:
    // Fuses past the array that the architecture reaches (highest + 1).
    virtual uint32_t ArchFusesEnd() const = 0;
    // Whether Init may make a pin interface: record, hardware object and accessor present, and a
    // definition and buffer that hold the device's fuse map.
    bool MayMakePins() const;
    // The rest of Init: supplies and pin drivers on, the interface made, told of cancel, its
    // pins configured and its supplies set; 1, or 0 when make gives none.
    template <class Pins, class Make>
    int StartPins(std::unique_ptr<Pins>& pins, Make make)
    {
        EnableSupplies();
        pins = make();
        if (!pins)
            return 0;
        pins->SetCancelSource(&CtrlManager);
        pins->ConfigLogicPins();
        pins->Initialize(pCfg);
        return 1;
    }
    // The supply outputs and the pin drivers on.
    void EnableSupplies();
    // Binds map to the accessor with the length it is known to hold.
    void BindMap(unsigned char* map);
    void WaitMs(float ms);
    void WaitTd() { WaitMs(mTdMs); }
    bool Cancelled() const { return CtrlManager.GetAlgoCtrlData() != nullptr && CtrlManager.Q4Cancel() != 0; }
    // The last progress address, into words 3 and 4 of the current buffer range.
    void SetRangeWords(uint32_t view, uint32_t end);

    std::unique_ptr<JD_io> mJd;
    Gal4_GAL_CFG_STRUCT* pCfg = nullptr;
    Q4Hdw* pHdw = nullptr;
    float mPowerUpMs = 0;
    float mTdMs = 0;
    uint8_t mPowered = 0;
    int16_t mResult = 0;
    uint16_t mEpNumber = 0;
};

} // namespace q4
