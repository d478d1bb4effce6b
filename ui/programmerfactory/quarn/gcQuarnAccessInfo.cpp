#include "gcQuarnAccessInfo.h"

#include "gcQuarnHdwAccess.h"

#include <QPixmap>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// XPM text of a picture drawn by a rule: one character per pixel, the
// palette given as (character, colour) pairs.
class XpmImage {
public:
    XpmImage(int w, int h, std::vector<std::pair<char, const char*>> palette, char (*pixel)(int x, int y, int w, int h))
    {
        lines.push_back(std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(palette.size()) + " 1");
        for (const auto& [c, colour] : palette)
            lines.push_back(std::string(1, c) + " c " + colour);
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x)
                row += pixel(x, y, w, h);
            lines.push_back(row);
        }
        for (const std::string& l : lines)
            pointers.push_back(l.c_str());
    }
    QPixmap* pixmap() const { return new QPixmap(pointers.data()); }

private:
    std::vector<std::string> lines;
    std::vector<const char*> pointers;
};

// The programmer: a grey case with a green socket lever and two LEDs.
char programmerPixel(int x, int y, int w, int h)
{
    if (x < 8 || x >= w - 8 || y < 20 || y >= h - 20)
        return ' ';
    if (x < 10 || x >= w - 10 || y < 22 || y >= h - 22)
        return 'k';
    if (y >= 45 && y < 105 && x >= 30 && x < 120)
        return ((x - 30) % 9 < 2 || (y - 45) % 12 < 2) ? 'k' : 'g';
    if (y >= 112 && y < 118 && ((x >= 100 && x < 106) || (x >= 112 && x < 118)))
        return x < 106 ? 'r' : 'y';
    return '.';
}

// A chip with its pins and an arrow pointing into the socket.
char actionPixel(int x, int y, int w, int h)
{
    const int cx = w / 2;
    if (y >= 20 && y < 120 && x >= 25 && x < 75)
        return (x < 27 || x >= 73 || y < 22 || y >= 118) ? 'k' : 'b';
    if (y >= 24 && y < 116 && (y - 24) % 10 < 4 && ((x >= 17 && x < 25) || (x >= 75 && x < 83)))
        return 's';
    if (y >= 140 && y < 190 && x >= cx - 6 && x < cx + 6)
        return 'r';
    if (y >= 190 && y < 215 && std::abs(x - cx) < 215 - y)
        return 'r';
    if (y >= 222 && y < 228 && x >= 10 && x < w - 10)
        return 'g';
    (void)h;
    return ' ';
}

} // namespace

gcQuarnAccessInfo::gcQuarnAccessInfo(gcQuarnHdwAccess* programmer) : mShortName("Quarn 3 & 4"), mpProgrammer(programmer)
{
    static const XpmImage programmerImage(
        150, 150,
        {{' ', "None"}, {'.', "#b8b8b0"}, {'k', "#202020"}, {'g', "#1f8f3a"}, {'r', "#e02020"}, {'y', "#f0d000"}},
        programmerPixel);
    static const XpmImage actionImage(100, 230,
                                      {{' ', "None"},
                                       {'k', "#000000"},
                                       {'b', "#303030"},
                                       {'s', "#c0c0c0"},
                                       {'r', "#d02020"},
                                       {'g', "#1f8f3a"},
                                       {'w', "#ffffff"}},
                                      actionPixel);
    mpPixmap = programmerImage.pixmap();
    mpActionPixmap = actionImage.pixmap();
}

gcQuarnAccessInfo::~gcQuarnAccessInfo()
{
    delete mpPixmap;
    delete mpActionPixmap;
}

QString gcQuarnAccessInfo::getShortName() { return mShortName; }
void gcQuarnAccessInfo::setShortName(QString name) { mShortName = name; }
QString gcQuarnAccessInfo::getDescription() { return "Supports Quarn3 and Quarn4 hardware."; }
QPixmap* gcQuarnAccessInfo::getPixmap() { return mpPixmap; }
QPixmap* gcQuarnAccessInfo::getPlainDeviceActionPixmap() { return mpActionPixmap; }
QPixmap* gcQuarnAccessInfo::getCurrentProgrammerPixmap() { return getPixmap(); }

QPixmap* gcQuarnAccessInfo::getCurrentDeviceActionPixmap()
{
    return mpProgrammer ? getPlainDeviceActionPixmap() : nullptr;
}

QString gcQuarnAccessInfo::getCurrentDeviceActionText()
{
    if (!mpProgrammer)
        return QString();
    if (mpProgrammer->isActionPending())
        return "Please insert the device and press the start button.";
    if (mpProgrammer->isActionInProgress()) {
        if (mpProgrammer->isReading())
            return "Reading...";
        if (mpProgrammer->isWriting())
            return "Writing...";
        if (mpProgrammer->isErasing())
            return "Erasing...";
    }
    return mShortName;
}
