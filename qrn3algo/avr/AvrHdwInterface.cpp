#include "AvrHdwInterface.h"

#include <functional>

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

using G = GenericInterfaceHdw;
constexpr int Idx(AvrLine l) { return static_cast<int>(l); }

#define AVR_OUT(k, c, o) \
    AvrLatchOutput { &G::SetL##k##_Q##c##o, &G::ResetL##k##_Q##c##o }

constexpr AvrLineMap kNoLines{};

constexpr AvrLineMap MakeParallelMap()
{
    AvrLineMap m{};
    m.line[Idx(AvrLine::LVcc)] = AVR_OUT(1, 2, 0);
    m.line[Idx(AvrLine::RST)] = AVR_OUT(1, 2, 1);
    m.line[Idx(AvrLine::XTAL1)] = AVR_OUT(1, 0, 1);
    m.line[Idx(AvrLine::OE)] = AVR_OUT(1, 5, 1);
    m.line[Idx(AvrLine::XA0)] = AVR_OUT(1, 6, 0);
    m.line[Idx(AvrLine::XA1)] = AVR_OUT(1, 6, 1);
    m.line[Idx(AvrLine::BS1)] = AVR_OUT(1, 7, 0);
    m.line[Idx(AvrLine::BS2)] = AVR_OUT(2, 4, 0);
    m.line[Idx(AvrLine::PAGEL)] = AVR_OUT(2, 5, 0);
    m.line[Idx(AvrLine::EnAVCC)] = AVR_OUT(2, 5, 1);
    return m;
}

constexpr AvrLineMap MakeSerialMap()
{
    AvrLineMap m{};
    m.line[Idx(AvrLine::LVcc)] = AVR_OUT(1, 6, 0);
    m.line[Idx(AvrLine::RST)] = AVR_OUT(1, 2, 1);
    m.line[Idx(AvrLine::SDIN)] = AVR_OUT(1, 7, 1);
    m.line[Idx(AvrLine::SCK)] = AVR_OUT(1, 7, 0);
    m.line[Idx(AvrLine::EnAVCC)] = AVR_OUT(2, 4, 0);
    m.line[Idx(AvrLine::EnXTAL1)] = AVR_OUT(2, 5, 1);
    return m;
}

#undef AVR_OUT

constexpr AvrLineMap kParallelMap = MakeParallelMap();
constexpr AvrLineMap kSerialMap = MakeSerialMap();

template <class Socket>
std::unique_ptr<AVR_HDWInterface> Make(McuHdw* hdw)
{
    return std::make_unique<Socket>(hdw);
}

struct SocketRow {
    uint16_t code;
    bool firstLine; // the second line knows every code of the table
    std::unique_ptr<AVR_HDWInterface> (*make)(McuHdw*);
};

constexpr SocketRow kSockets[] = {
    {1, true, Make<AVR20P1HDWInterface>},         {2, true, Make<AVR28P1HDWInterface>},
    {3, true, Make<AVR40P1HDWInterface>},         {4, true, Make<AVR40P2HDWInterface>},
    {5, true, Make<AVR44P2HDWInterface>},         {11, true, Make<AVR20P1ExtHDWInterface>},
    {12, true, Make<AVR28P1ExtHDWInterface>},     {13, true, Make<AVR40P1ExtHDWInterface>},
    {14, true, Make<AVR40P2ExtHDWInterface>},     {15, true, Make<AVR44P2ExtHDWInterface>},
    {17, true, Make<AVR28P1AVccExtHDWInterface>}, {19, true, Make<AVR40P2AVccExtHDWInterface>},
    {20, true, Make<AVR44P2AVccExtHDWInterface>}, {102, false, Make<AVR28S1HDWInterface>},
    {103, true, Make<AVR40S1HDWInterface>},       {109, false, Make<AVR40S2AVccHDWInterface>},
};

} // namespace

void AVR_HDWInterface::Initialize(HDW_CFG_STRUCT* block)
{
    HDWInterface::Initialize(block);
    ConfigLogicPins();
    ConfigPowerPins();
    cpu.delay(100);
}

const AvrLineMap& AVR_HDWInterface::Map() const { return kNoLines; }

void AVR_HDWInterface::Drive(AvrLine line, bool high)
{
    const AvrLatchOutput& out = Map().line[Idx(line)];
    auto op = high ? out.set : out.reset;
    if (op != nullptr && pHdw != nullptr)
        std::invoke(op, static_cast<GenericInterfaceHdw*>(pHdw));
}

const AvrLineMap& AVR_ParallelHDWInterface::Map() const { return kParallelMap; }

void AVR_ParallelHDWInterface::SetEnBS2()
{
    if (pHdw != nullptr)
        pHdw->SetL2_Q31();
}

void AVR_ParallelHDWInterface::SetEnPAGEL()
{
    if (pHdw != nullptr)
        pHdw->SetL2_Q41();
}

const AvrLineMap& AVR_SerialHDWInterface::Map() const { return kSerialMap; }

std::unique_ptr<AVR_HDWInterface> CreateAvrHdwInterface(uint16_t adapterCode, McuHdw* hdw, AvrAlgoLine algoLine)
{
    for (const SocketRow& row : kSockets) {
        if (row.code != adapterCode)
            continue;
        if (algoLine == AvrAlgoLine::First && !row.firstLine)
            return nullptr;
        return row.make(hdw);
    }
    return nullptr;
}

QRN_MCU_NAMESPACE_END
