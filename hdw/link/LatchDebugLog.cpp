#include "LatchDebugLog.h"

#include <cstdio>

#include "InterfaceHdw.h"

namespace {

std::FILE* gLog = nullptr;
long gLine = 0;

constexpr const char* kHeader =
    "------|   1Q00 1Q01 1Q10 1Q11 1Q20 1Q21 1Q30 1Q31 1Q40 1Q41 1Q50 1Q51 1Q60 1Q61 1Q70 1Q71 | "
    "2Q00 2Q01 2Q10 2Q11 2Q20 2Q21 2Q30 2Q31 2Q40 2Q41 2Q50 2Q51 2Q60 2Q61 2Q70 2Q71   InterfaceMode\n";
constexpr const char* kEndMarker = "\n\n --- last log for this session ---\n\n\n";

void DumpLatch(const uint8_t* image)
{
    for (int i = 0; i < 16; ++i)
        std::fputs(image[i] ? "TRUE " : "---- ", gLog);
}

} // namespace

void reg_dbg_start()
{
    reg_dbg_stop();
    reg_dbg_init();
}

void reg_dbg_stop()
{
    if (!gLog)
        return;
    reg_dbg_done();
    std::fclose(gLog);
    gLog = nullptr;
}

void reg_dbg_init()
{
    if (gLog) {
        std::fputs(kEndMarker, gLog);
        return;
    }
    gLog = std::fopen("C:\\latch-dbg", "w+");
    gLine = 0;
    reg_dbg_write_header();
}

void reg_dbg_done()
{
    if (gLog)
        std::fputs(kEndMarker, gLog);
}

void reg_dbg_write_header()
{
    if (gLog)
        std::fputs(kHeader, gLog);
}

void reg_dbg_log(const char* text)
{
    if (!gLog)
        return;
    std::fprintf(gLog, "%6ld: %s\n", gLine, text ? text : "");
    ++gLine;
}

void reg_dbg_message(const char* text)
{
    if (!gLog)
        return;
    if (!text) {
        std::fputs("\n", gLog);
        return;
    }
    std::fprintf(gLog, "\n%6ld: %s\n", gLine, text);
    ++gLine;
    reg_dbg_write_header();
}

void reg_dbg_dump(InterfaceHdw* hdw)
{
    if (!gLog)
        return;
    std::fprintf(gLog, "%6ld:   ", gLine);
    if (hdw) {
        DumpLatch(hdw->LatchImage(1));
        std::fputs("| ", gLog);
        DumpLatch(hdw->LatchImage(2));
        std::fputs("  ", gLog);
        std::fputs(hdw->GetInterfaceMode() ? "LATCHMODE" : "CLOCKMODE", gLog);
    }
    std::fputs("\n", gLog);
    ++gLine;
}
