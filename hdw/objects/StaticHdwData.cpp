#include "StaticHdwData.h"

TStaticHdwData StaticHdwData = {0, 0};
