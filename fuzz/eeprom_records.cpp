// Fuzz target: the programmer EEPROM's records as the instrument hands them over.
// The input is the record bytes (configuration record, then calibration record);
// the checksum check and the calibrated DAC calculators must take any of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "EepromStruct.h"
#include "InterfaceDat.h"
#include "Q4HdwObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<Q4DataReg16Hdw> q4 = [] {
        KH.KernelMode = 0; // no port is touched: the calculators only compute
        return std::make_unique<Q4DataReg16Hdw>(9);
    }();

    TConfigData cfg;
    TCalibData cal;
    const size_t nCfg = std::min<size_t>(size, sizeof(TConfigRecord));
    std::memcpy(&cfg.Record(), data, nCfg);
    const size_t nCal = std::min<size_t>(size - nCfg, sizeof(TCalibRecord));
    std::memcpy(&cal.Record(), data + nCfg, nCal);
    // a record sealed by AddCrc2Struct always checks out
    const bool intact = cal.GetCrc() == 0;
    (void)cfg.GetCrc();
    TCalibData sealed = cal;
    sealed.AddCrc2Struct(&sealed.Record(), sizeof(TCalibRecord));
    if (sealed.GetCrc() != 0)
        std::abort();
    // sealing a record that already checks out changes none of its bytes
    if (intact && std::memcmp(&sealed.Record(), &cal.Record(), sizeof(TCalibRecord)) != 0)
        std::abort();

    q4->SetCalibDataStruct(&cal);
    q4->SetCalcDacPointers(1);
    for (float v : {-5.0f, 0.0f, 1.2f, 5.0f, 13.5909f, 25.0f, 1e30f}) {
        // clang-format off
        const unsigned short values[] = {
            q4->CalcDacValueEE(v, 0x100), q4->CalcDacValueEE(v, 0x200), q4->CalcDacValueEE(v, 0),
            q4->CalcDacVLSValueEE(v),     q4->CalcDacCompValueEE(v),    q4->CalcDacValueClassic(v, 0x100),
            q4->CalcDacVLSValueClassic(v), q4->CalcDacCompValueClassic(v)};
        // clang-format on
        for (unsigned short n : values)
            if (n > 1023)
                std::abort();
    }
    for (unsigned item = 0; item < 40; ++item)
        (void)cal.IsCalibValid(item);
    q4->SetCalibDataStruct(nullptr);
    return 0;
}
