// Feeds command sequences through the serial interpreter: the framed-sequence parser, and
// Commander or Sequencor on a serial algorithm over the simulated programmer. Input: a mode
// byte (bits 0-1: compare mode 0, 1 or 2; bit 2: a bare token string for Commander, else a
// framed sequence for Sequencor), a page-size byte, eight bytes of data-output levels the
// device answers with (one bit per read), then the text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "RecordHandle.h"
#include "SerialCommandSequence.h"
#include "SerialHdw.h"
#include "SimLinkWiring.h"
#include "StdSeriel.h"

namespace {

class FuzzSerial : public StdSeriel {
public:
    using StdSeriel::StdSeriel;
    unsigned char GetD0() override
    {
        const bool level = (levels >> (reads++ % 64)) & 1;
        return level ? 1 : 0;
    }
    uint64_t levels = 0;
    unsigned reads = 0;
};

struct Setting {
    SimProgrammer sim;
    std::unique_ptr<Serial93Hdw> hdw;
    std::vector<uint8_t> record;
    std::vector<uint8_t> buffer;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;

    Setting() : record(GetMaxCfgStructSize(), 0), buffer(0x40, 0x5A)
    {
        sim.SetQuiet(true);
        WireSimLink(sim, true);
        hdw = std::make_unique<Serial93Hdw>(15);
        auto* rec = reinterpret_cast<St93_CFG_STRUCT*>(record.data());
        AlgoStrC<St93_CFG_STRUCT>(rec).SetIdent();
        rec->DataWidth = 8;
        rec->LastAddr = 0x3F;
        rec->BlankValue = 0xFF;
        rec->AvailOptions = rec->SelectedOptions = 1;
        para.AlgoNumber = 404;
        para.CfgStruct = rec;
        ui.BufSize = static_cast<int32_t>(buffer.size());
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.Range[0].BufEnd = static_cast<uint32_t>(buffer.size() - 1);
        ui.Range[0].DevEnd = 0x3F;
        ui.Range[0].Data = RegisterRecordPointer(buffer.data());
    }
};

Setting& TheSetting()
{
    static Setting setting;
    return setting;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    Setting& s = TheSetting();
    const uint8_t mode = data[0] & 3;
    const bool bare = (data[0] & 4) != 0;
    reinterpret_cast<St93_CFG_STRUCT*>(s.record.data())->SeqWord = data[1];
    uint64_t levels = 0;
    std::memcpy(&levels, data + 2, 8);
    // The text in a block of its own size, so that a read past it is caught.
    std::vector<char> text(data + 10, data + size);

    (void)ParseFramedSequence(std::string_view(text.data(), text.size()));
    FuzzSerial algo(s.hdw.get(), &s.para, &s.ui);
    algo.SetAlgoCtrlData(&s.ctrl);
    algo.levels = levels;
    if (bare) {
        const auto length = static_cast<unsigned char>(text.size() > 255 ? 255 : text.size());
        algo.Commander(s.buffer.data(), reinterpret_cast<const unsigned char*>(text.data()), length, mode);
    } else {
        algo.Sequencor(s.buffer.data(), std::string_view(text.data(), text.size()), mode);
    }
    return 0;
}
