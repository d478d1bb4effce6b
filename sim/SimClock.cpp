#include "SimClock.h"
