// InterfaceHdw::LoadFPGA: checks an image file and sends it to the FPGA bit by bit.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BasicIo.h"
#include "HdwDirectory.h"
#include "HdwFileData.h"
#include "HdwTiming.h"
#include "InterfaceHdw.h"

short InterfaceHdw::LoadFPGA()
{
    if (!mDat || !mDat->HdwDir)
        return 2013;
    const short api = mDat->GetHdwApi();
    if (api < -1 || api > 1)
        return 2003;
    if (mHdwFileId < 0 || mHdwFileId >= kHdwFileCount)
        return 2003;
    const HDW_FILE_DATA& rec = hdwFileData[mHdwFileId];
    const char* name = api == 1 ? rec.Name4 : rec.Name3;

    // Every execution of the load counts: a read or a run that failed is no answer.
    const uint32_t failures = CBH.FailedExecutions();
    const auto linkFailed = [failures] { return CBH.FailedExecutions() != failures; };

    // FPGA reset check: BUSY low while held in reset, high once released.
    Out(0xFF);
    Strobe(0);
    cpu.mdelay(1);
    if (Busy() || linkFailed())
        return 2001;
    Out(0);
    Strobe(1);
    cpu.mdelay(1);
    if (!Busy() || linkFailed())
        return 2002;

    if (!name || !*name)
        return 2003;
    const std::string dir = HdwDirInEffect(mDat->HdwDir);
    const std::string path = dir + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 2003;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size != static_cast<std::uintmax_t>(kHdwImageSize)) {
        std::fclose(f);
        return 2004;
    }
    std::vector<uint8_t> image(kHdwImageSize);
    const size_t got = std::fread(image.data(), 1, image.size(), f);
    std::fclose(f);
    if (got != image.size())
        return 2004;
    if (const int code = CheckHdwImage(image))
        return static_cast<short>(code);

    // Only an image whose checksum matches the one kept beside it is sent.
    const auto expected = ReadExpectedHdwCrc(dir, name);
    if (!expected || *expected != HdwCrc(image))
        return 2006;

    for (uint8_t b : image)
        for (int bit = 0; bit < 8; ++bit)
            DataOut(static_cast<unsigned char>((b >> bit) & 1));
    for (int i = 0; i < 8; ++i)
        DataOut(0);
    EndKrnlOperation();
    if (linkFailed())
        return 2022;
    SoftwareReset();
    return -1;
}
