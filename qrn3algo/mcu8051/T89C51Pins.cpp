// Socket pin interfaces of the T89C51 line.
#include "McuGenerationHdw.h"
#include "HdwTiming.h"
#include "T89C51.h"

QRN_MCU_NAMESPACE_BEGIN

void T89C51_HDWInterface::Initialize(HDW_CFG_STRUCT* block)
{
    HDWInterface::Initialize(block);
    ConfigLogicPins();
    ConfigPowerPins();
    cpu.delay(100);
}

// ---- parallel pin map ----------------------------------------------------------

T89C51Parallel_HDWInterface::T89C51Parallel_HDWInterface(McuHdw* hdw) : T89C51_HDWInterface(hdw) { InvalidateAddr(); }

void T89C51Parallel_HDWInterface::SetRST() { pHdw->SetL1_Q71(); }
void T89C51Parallel_HDWInterface::ResetRST() { pHdw->ResetL1_Q71(); }
void T89C51Parallel_HDWInterface::SetP3_7() { pHdw->SetL1_Q60(); }
void T89C51Parallel_HDWInterface::ResetP3_7() { pHdw->ResetL1_Q60(); }
void T89C51Parallel_HDWInterface::SetP3_6() { pHdw->SetL1_Q51(); }
void T89C51Parallel_HDWInterface::ResetP3_6() { pHdw->ResetL1_Q51(); }
void T89C51Parallel_HDWInterface::SetP3_3() { pHdw->SetL2_Q50(); }
void T89C51Parallel_HDWInterface::ResetP3_3() { pHdw->ResetL2_Q50(); }
void T89C51Parallel_HDWInterface::SetP3_1() { pHdw->SetL2_Q41(); }
void T89C51Parallel_HDWInterface::ResetP3_1() { pHdw->ResetL2_Q41(); }
void T89C51Parallel_HDWInterface::SetP3_0() { pHdw->SetL2_Q40(); }
void T89C51Parallel_HDWInterface::ResetP3_0() { pHdw->ResetL2_Q40(); }
void T89C51Parallel_HDWInterface::SetP2_7() { pHdw->SetL1_Q21(); }
void T89C51Parallel_HDWInterface::ResetP2_7() { pHdw->ResetL1_Q21(); }
void T89C51Parallel_HDWInterface::SetP2_6() { pHdw->SetL1_Q20(); }
void T89C51Parallel_HDWInterface::ResetP2_6() { pHdw->ResetL1_Q20(); }
void T89C51Parallel_HDWInterface::SetLVpp() { pHdw->SetL1_Q70(); }
void T89C51Parallel_HDWInterface::ResetLVpp() { pHdw->ResetL1_Q70(); }
void T89C51Parallel_HDWInterface::SetLVcc() { pHdw->SetL1_Q61(); }
void T89C51Parallel_HDWInterface::ResetLVcc() { pHdw->ResetL1_Q61(); }
void T89C51Parallel_HDWInterface::RunQuarz() { pHdw->SetL2_Q51(); }
void T89C51Parallel_HDWInterface::StopQuarz() { pHdw->ResetL2_Q51(); }

void T89C51Parallel_HDWInterface::SetAddr(unsigned short a)
{
    const uint32_t address = static_cast<uint32_t>(a | mAddrOr);
    if (address == mLastAddr)
        return;
    if (address == mLastAddr + 1)
        pHdw->LoadAddrReg(0, 3);
    else
        pHdw->LoadAddrReg(address, 0);
    mLastAddr = address;
}

void T89C51Parallel_HDWInterface::InvalidateAddr()
{
    mLastAddr = 0x80000000u;
    mAddrOr = 0;
}

// ---- low-pin-count pin map ---------------------------------------------------------

void T89C51LPCHDWInterface::SetXTAL1() { pHdw->SetL1_Q20(); }
void T89C51LPCHDWInterface::ResetXTAL1() { pHdw->ResetL1_Q20(); }
void T89C51LPCHDWInterface::SetEnTest0() { pHdw->SetL1_Q60(); }
void T89C51LPCHDWInterface::ResetEnTest0() { pHdw->ResetL1_Q60(); }
void T89C51LPCHDWInterface::SetTest0() { pHdw->SetL1_Q61(); }
void T89C51LPCHDWInterface::ResetTest0() { pHdw->ResetL1_Q61(); }
void T89C51LPCHDWInterface::SetEnTest1() { pHdw->SetL1_Q70(); }
void T89C51LPCHDWInterface::ResetEnTest1() { pHdw->ResetL1_Q70(); }
void T89C51LPCHDWInterface::SetTest1() { pHdw->SetL1_Q71(); }
void T89C51LPCHDWInterface::ResetTest1() { pHdw->ResetL1_Q71(); }

void T89C51CC02LPCHDWInterface::SetRST() { pHdw->SetL1_Q21(); }
void T89C51CC02LPCHDWInterface::ResetRST() { pHdw->ResetL1_Q21(); }

// ---- selection -----------------------------------------------------------------

namespace {

template <class T>
std::unique_ptr<T89C51_HDWInterface> Make(McuHdw* hdw)
{
    return std::make_unique<T>(hdw);
}

struct PinVariantRow {
    uint16_t variant;
    std::unique_ptr<T89C51_HDWInterface> (*make)(McuHdw*);
};

constexpr PinVariantRow kPinVariants[] = {
    {0, Make<T89C51_HDWInterface>},
    {1, Make<T89C51CC01HDWInterface>},
    {101, Make<T89C51CC02LPC24PinHDWInterface>},
    {102, Make<T89C51CC02LPC28PinHDWInterface>},
    {103, Make<T89C51CC02LPC32PinHDWInterface>},
    {104, Make<T87C5103LPCHDWInterface>},
    {105, Make<T87C5101LPC24PinHDWInterface>},
    {106, Make<T87C5101LPC28PinHDWInterface>},
    {222, Make<T89C51CC02LPC24PinTestHDWInterface>},
};

} // namespace

std::unique_ptr<T89C51_HDWInterface> MakeT89C51Pins(uint16_t pinVariant, McuHdw* hdw)
{
    for (const PinVariantRow& row : kPinVariants)
        if (row.variant == pinVariant)
            return row.make(hdw);
    return nullptr;
}

QRN_MCU_NAMESPACE_END
