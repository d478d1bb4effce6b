#include "gcQuarnConfig.h"

gcQuarnConfig::gcQuarnConfig() { setDefaults(); }

gcQuarnConfig::~gcQuarnConfig() = default;

void gcQuarnConfig::setDefaults()
{
    device = "/dev/quarn0";
    hardwareDirectory = "hdw-files/";
    portIndex = 0;
    delayBeforeStrobe = 5;
    delayBeforeRead = 0;
    delaySaveMargin = 1;
}
