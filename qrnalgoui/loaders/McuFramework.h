// The common text of the microcontroller-framework loaders (T87C5101,
// AT89Sxx, CY7C63xxx and the parallel Fujitsu loaders).
#pragma once

#include <cstdint>

#include "AlgostrcMcu.h"
#include "GCLoadArguments.h"
#include "McuLoaderSupport.h"

namespace algoargs {

// Converts the 16-item framework text into the block, the base record and
// the two area words. False (with the reason set) on a wrong item count.
inline bool ScanFramework(GCLoadArguments& self, const char* text, BASE_PARAM_STRUCT& base, McuFrameworkBlock& mcu,
                          uint32_t& areaStart, uint32_t& areaLast)
{
    uint16_t vcc = 0, vpp = 0, gnd = 0;
    if (!self.ScanItems(text, "%ud %f %f %ud %uD %uD %uD %f %f %f %ulx %ulx %ulx %uld %ux %ubd\n", 16,
                        &mcu.AdapterSelect, &mcu.Hdw.Vcomp, &mcu.Hdw.Vls, &mcu.Hdw.DriverSelect, &vcc, &vpp, &gnd,
                        &base.Voltage0, &base.Voltage2, &base.Voltage5, &mcu.ExpectedSignature, &areaStart, &areaLast,
                        &mcu.ImpulseLength, &mcu.BlankValue, &base.DataWidth))
        return false;
    SetLow16(mcu.Hdw.PinsVcc, vcc);
    SetLow16(mcu.Hdw.PinsVpp, vpp);
    SetLow16(mcu.Hdw.PinsGnd, gnd);
    return true;
}

} // namespace algoargs
