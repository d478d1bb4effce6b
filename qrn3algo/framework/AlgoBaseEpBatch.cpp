// The batch runner of AlgoBaseEp: action tables of option-enabled steps.
#include "AlgoBaseEp.h"

short AlgoBaseEp::BatchRun(const TagBatch* table, unsigned char* data)
{
    const BASE_PARAM_STRUCT* cfg = Cfg();
    const uint32_t options = cfg ? cfg->SelectedOptions : 0;
    if (options == 0)
        return 1;
    if (table == nullptr)
        return 2;
    // A resumed run starts at the row after the last one that succeeded; a stored step past
    // the end of the table runs nothing.
    std::size_t rows = 0;
    while (table[rows].Mask != 0)
        ++rows;
    short status = 0;
    bool ran = false;
    for (std::size_t row = ErrorInfo.BatchStep; row < rows && status == 0; ++row) {
        const TagBatch& step = table[row];
        if ((step.Mask & options) == 0 && step.Mask != kBatchAlways)
            continue;
        status = (this->*step.Operation)(data, step.Argument);
        ran = true;
        if (status == 0) {
            ErrorInfo.BatchStep = static_cast<uint32_t>(row + 1);
            ErrorInfo.BatchSub = 0;
        }
    }
    if (status != 0)
        return -1;
    return ran ? 0 : 2;
}

short AlgoBaseEp::BatchExecute(const TagBatch* table, unsigned char* data, short mode)
{
    const short result = BatchRun(table, data);
    if (result == 0)
        FinishEpAction();
    if (mode == 0)
        return result == 1 ? static_cast<short>(GetEpNumber()) : result;
    return result == 0 ? 1 : 0;
}

short AlgoBaseEp::XBatchExecute(const TagBatch* table, unsigned char* data)
{
    if (BatchRun(table, data) != 0)
        return -1;
    ClearErrorInfo();
    return static_cast<short>(GetEpNumber());
}

short AlgoBaseEp::PostVerify(unsigned char* data)
{
    SetActionText(kMsgVerifyAction);
    ErrorInfo.BatchStep = 0;
    return Verify(data);
}

short AlgoBaseEp::PostBlankCheck()
{
    SetActionText(kMsgBlankCheckAction);
    ErrorInfo.BatchStep = 0;
    SetSinglNullMode();
    return BlankCheck() == -1 ? 0 : 1;
}
