#include "QuarnLeftOut.h"

#include "QuarnLog.h"

#include <algorithm>

// The finders of the families, each in its own file.
void quarnMcuLeftOut(const QString& action, const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas);
void quarnMemoryLeftOut(const QString& action, const QuarnJobView& job, std::vector<QuarnLeftOutArea>& areas);

namespace {

constexpr QuarnLeftOutFinder kFinders[] = {&quarnMcuLeftOut, &quarnMemoryLeftOut};

QString hexAddress(uint32_t value) { return "0x" + QString("%1").arg(value, 4, 16, QChar('0')).toUpper(); }

} // namespace

QString quarnLeftOutLine(const QString& action, const QuarnLeftOutArea& area)
{
    return action + ": " + area.name + " (" + hexAddress(area.first) + " - " + hexAddress(area.last) +
           ") left out: " + area.reason;
}

bool quarnAreaHoldsData(std::span<const uint8_t> buffer, uint32_t first, uint32_t last, uint8_t blank)
{
    if (first > last || first >= buffer.size())
        return false;
    const auto end = std::min<size_t>(static_cast<size_t>(last) + 1, buffer.size());
    return std::any_of(buffer.begin() + first, buffer.begin() + static_cast<std::ptrdiff_t>(end),
                       [blank](uint8_t b) { return b != blank; });
}

std::vector<QuarnLeftOutArea> quarnLeftOutAreas(const QString& action, const QuarnJobView& job)
{
    std::vector<QuarnLeftOutArea> areas;
    for (QuarnLeftOutFinder finder : kFinders)
        finder(action, job, areas);
    return areas;
}

void quarnLogLeftOut(const QString& action, const QuarnJobView& job)
{
    for (const QuarnLeftOutArea& area : quarnLeftOutAreas(action, job))
        quarnLog(quarnLeftOutLine(action, area), 0);
}
