#include "UniTableSupport.h"

namespace algoargs {

uint16_t* StepListOf(UClassActionScript& script, uint16_t list)
{
    switch (list) {
    case kListRead:
        return script.Read;
    case kListProgram:
        return script.Program;
    case kListErase:
        return script.Erase;
    case kListBlankCheck:
        return script.BlankCheck;
    case kListVerify:
        return script.Verify;
    default:
        return nullptr;
    }
}

void InsertStep(UClassActionScript& script, int16_t (&positions)[kStepListCount], uint16_t list, uint16_t step)
{
    uint16_t* words = StepListOf(script, list);
    if (words == nullptr)
        return;
    int16_t& pos = positions[list];
    if (pos < 0 || pos >= static_cast<int16_t>(kStepListSize - 1))
        return;
    words[pos] = step;
    ++pos;
}

} // namespace algoargs
