#pragma once
// Areas of the device buffer that a job leaves out, and why: one log line per
// area, e.g. "Program: Boot array (0x10000 - 0x10FFF) left out: not selected
// in the device's actions". Each family's finder names its own areas.

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

struct TAG_DEVICE_PARA;
struct TAG_UI_ALGODATA_QRN3;

// The reason of an area the device's selected actions do not cover.
inline const QString kQuarnNotSelected = QStringLiteral("not selected in the device's actions");

struct QuarnLeftOutArea {
    QString name;       // as the user knows the area: "Boot array", "Data EEPROM"
    uint32_t first = 0; // buffer byte addresses, both included
    uint32_t last = 0;
    QString reason;
};

// What a finder looks at as a job starts: the device's records and its buffer.
struct QuarnJobView {
    const TAG_DEVICE_PARA& parameters;
    const TAG_UI_ALGODATA_QRN3& record;
    std::span<const uint8_t> buffer;
};

// The log line of one area; action names the job ("Program").
QString quarnLeftOutLine(const QString& action, const QuarnLeftOutArea& area);

// True when the buffer holds a byte other than blank in first..last (bytes past its end count
// as blank).
bool quarnAreaHoldsData(std::span<const uint8_t> buffer, uint32_t first, uint32_t last, uint8_t blank);

// The areas holding data that the job of action leaves out, of every family that has a finder.
std::vector<QuarnLeftOutArea> quarnLeftOutAreas(const QString& action, const QuarnJobView& job);

// Logs one line per such area (information level).
void quarnLogLeftOut(const QString& action, const QuarnJobView& job);

// A family's finder adds the areas of its devices it recognises by their records.
using QuarnLeftOutFinder = void (*)(const QString& action, const QuarnJobView& job,
                                    std::vector<QuarnLeftOutArea>& areas);
