#include "Algostrc.h"

unsigned short GetMaxStoredCfgSize() { return LargestStoredCfgSize(); }

unsigned int GetMaxCfgStructSize() { return AlgoStrC<BASE_PARAM_STRUCT>::GetMaxStrcSize(); }
