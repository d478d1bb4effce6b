// Fuzz target: the universal algorithm's action scripts and operation table run over any
// record contents. The input is an action number, a data-width byte, four bytes of last
// address, then the record's universal part. The hardware API is an inert one, so every
// read answers 0 and every wait runs until the cancel that comes after a few polls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Algostrc.h"
#include "Q3UClass.h"
#include "RecordHandle.h"

namespace {

class InertApi : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
    short Setup(float, float, unsigned long, unsigned long) override { return 0; }
};

class FuzzUClass : public Q3UClass {
public:
    using Q3UClass::Q3UClass;
    void UseInertApi()
    {
        pHdwApi = new InertApi(nullptr, Uc());
        UCWriteImpulsePin::SetHDW(Api());
        m_InitOk = true;
    }
    short Cancel() override { return ++mPolls > 200 ? 1 : 0; }

private:
    unsigned mPolls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    std::vector<uint8_t> record(GetMaxCfgStructSize(), 0);
    auto* rec = reinterpret_cast<UC_CFG_STRUCT*>(record.data());
    AlgoStrC<UC_CFG_STRUCT>(rec).SetIdent();
    const unsigned action = data[0] % 5;
    rec->DataWidth = (data[1] & 1) ? 16 : 8;
    std::memcpy(&rec->LastAddr, data + 2, 4);
    auto* first = reinterpret_cast<uint8_t*>(&rec->DeviceFlags);
    const size_t room = sizeof(UC_CFG_STRUCT) - static_cast<size_t>(first - record.data());
    std::memcpy(first, data + 6, std::min(room, size - 6));

    std::vector<uint8_t> buffer(256, 0xFF);
    const uint32_t handle = RegisterRecordPointer(buffer.data());
    TAG_UI_ALGODATA_QRN3 ui{};
    ui.BufSize = static_cast<int32_t>(buffer.size());
    ui.BufWidth = rec->DataWidth;
    ui.RangeCount = 1;
    ui.Range[0].BufEnd = static_cast<uint32_t>(buffer.size() - 1);
    ui.Range[0].DevEnd = rec->LastAddr;
    ui.Range[0].Data = handle;
    TAG_DEVICE_PARA para{};
    para.AlgoNumber = 6661;
    para.CfgStruct = rec;
    {
        FuzzUClass uc(nullptr, &para, &ui);
        uc.UseInertApi();
        switch (action) {
        case 0:
            uc.Read(buffer.data());
            break;
        case 1:
            uc.Program(buffer.data());
            break;
        case 2:
            uc.Verify(buffer.data());
            break;
        case 3:
            uc.BlankCheck();
            break;
        default:
            uc.Erase();
            break;
        }
    }
    ReleaseRecordPointer(handle);
    return 0;
}
