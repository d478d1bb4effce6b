#include "gcDataPresenter.h"

#include "gcGlobalConfig.h"
#include "gcMainProgDataExchange.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <optional>

namespace {

const QString kDataView = QStringLiteral("dataView");
const QString kAsciiView = QStringLiteral("asciiView");

// Metrics of the configured font, measured again whenever the font changes.
struct FontMetricsCache {
    QFont font;
    int maxWidth = 1;
    int height = 0;
    int ascent = 0;
    std::array<bool, 256> glyph{};
};

const FontMetricsCache& metrics()
{
    static std::optional<FontMetricsCache> cache;
    const QFont& font = gcDataPresenter::config().font;
    if (!cache || !(cache->font == font)) {
        FontMetricsCache c;
        c.font = font;
        QFontMetrics fm(font);
        c.height = fm.height();
        c.ascent = fm.ascent();
        for (int i = 0; i < 256; ++i)
            c.glyph[i] = fm.inFont(QChar(i));
        // The widest character the views draw (bytes as characters, hex digits,
        // the placeholder), not the font's widest glyph: some monospace fonts
        // carry a few wide symbols that would blow every cell up.
        for (int i = 0x20; i < 256; ++i)
            if (c.glyph[i])
                c.maxWidth = std::max(c.maxWidth, fm.horizontalAdvance(QChar(i)));
        cache = c;
    }
    return *cache;
}

// Position of c in the hex digits, lower case first; -1 when none.
int hexDigit(char c)
{
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
        if (lower[i] == c)
            return i;
    for (int i = 0; i < 16; ++i)
        if (upper[i] == c)
            return i;
    return -1;
}

int pulseChannel(int value, int step, int& dir)
{
    int v = value + step * dir;
    if (v >= 255 || v <= 215)
        dir = -dir;
    return std::clamp(v, 215, 255);
}

} // namespace

// --- gcDataPresenterHighlight ---

void gcDataPresenterHighlight::selectColorSet(int set) { colorSet = std::clamp(set, 0, 2); }
int gcDataPresenterHighlight::getColorSet() { return colorSet; }
int gcDataPresenterHighlight::getMousePointingAdr() { return mouseAdr; }

void gcDataPresenterHighlight::setMousePointingAdr(int a)
{
    mouseAdr = a;
    mouseInDataView = false;
    mouseInAsciiView = false;
}

bool gcDataPresenterHighlight::mousePointsToDataView() { return mouseInDataView; }
bool gcDataPresenterHighlight::mousePointsToAsciiView() { return mouseInAsciiView; }
void gcDataPresenterHighlight::setMousePointsToDataView() { mouseInDataView = true; }
void gcDataPresenterHighlight::setMousePointsToAsciiView() { mouseInAsciiView = true; }
void gcDataPresenterHighlight::setCursorVisible(bool v) { cursorVisible = v; }
bool gcDataPresenterHighlight::isCursorVisible() { return cursorVisible; }

void gcDataPresenterHighlight::setCursorPosition(unsigned a, unsigned sub)
{
    cursorAddress = a;
    cursorSubAddress = sub;
}

void gcDataPresenterHighlight::setCursorSubAddress(unsigned sub) { cursorSubAddress = sub; }
unsigned gcDataPresenterHighlight::getCursorAddress() { return cursorAddress; }
unsigned gcDataPresenterHighlight::getCursorSubAddress() { return cursorSubAddress; }
QColor gcDataPresenterHighlight::getBlockCursorColor() { return blockCursorColor; }

void gcDataPresenterHighlight::updateCursor()
{
    const int r = pulseChannel(blockCursorColor.red(), pulseStep.red(), pulseDirRed);
    const int g = pulseChannel(blockCursorColor.green(), pulseStep.green(), pulseDirGreen);
    const int b = pulseChannel(blockCursorColor.blue(), pulseStep.blue(), pulseDirBlue);
    blockCursorColor.setRgb(r, g, b);
}

QString gcDataPresenterHighlight::getEditorContext() { return editorContext; }
void gcDataPresenterHighlight::setEditorContext(QString c) { editorContext = std::move(c); }

// --- gcDataPresenter ---

gcDataPresenter::gcDataPresenter(unsigned x, unsigned y, gcDataPresenterHighlight* h) : xPos(x), yPos(y), highlight(h)
{
}

gcDataPresenter::~gcDataPresenter() = default;

gcDataViewConfig& gcDataPresenter::config()
{
    if (gpGlobal && gpGlobal->getAppConfig())
        return gpGlobal->getAppConfig()->dataView;
    static gcDataViewConfig defaults;
    return defaults;
}

int gcDataPresenter::maxCharWidth() { return metrics().maxWidth; }
int gcDataPresenter::fontHeight() { return metrics().height; }
int gcDataPresenter::fontAscent() { return metrics().ascent; }
bool gcDataPresenter::fontHasGlyph(unsigned char c) { return metrics().glyph[c]; }

QColor gcDataPresenter::color(int k)
{
    const int set = highlight ? highlight->getColorSet() : 0;
    return config().colorSets[set].colors[k];
}

gcDataPresenter* gcDataPresenter::createObject(unsigned, unsigned, gcDataPresenterHighlight*) { return nullptr; }

QString gcDataPresenter::getContext() { return QString(""); }
void gcDataPresenter::setHighlightInfo(gcDataPresenterHighlight* h) { highlight = h; }
void gcDataPresenter::setXPos(unsigned x) { xPos = x; }
void gcDataPresenter::setYPos(unsigned y) { yPos = y; }
unsigned gcDataPresenter::getXPos() { return xPos; }
unsigned gcDataPresenter::getYPos() { return yPos; }

QSize gcDataPresenter::sizeHint() { return QSize(maxCharWidth() * numChars + 4, fontHeight() + fontAscent() / 2); }

QRect gcDataPresenter::getRect()
{
    return QRect(static_cast<int>(xPos), static_cast<int>(yPos), sizeHint().width(), sizeHint().height());
}

bool gcDataPresenter::intersectsRect(QRect r) { return getRect().intersects(r); }

int gcDataPresenter::mapAbsCoordToCharIndex(int x, int)
{
    const int d = x - static_cast<int>(xPos) - 2;
    if (d < 0)
        return -1;
    const int i = d / maxCharWidth();
    return i >= numChars ? -1 : i;
}

void gcDataPresenter::setStringLength(int n) { numChars = n; }

void gcDataPresenter::setBufferAndAddr(void* data, unsigned size, int a, int end)
{
    addr = a;
    bufferData = data;
    endAddr = end;
    bufferSize = size;
}

unsigned long gcDataPresenter::getData() { return 0; }
void gcDataPresenter::setData(int, unsigned long) {}
int gcDataPresenter::getAddressMultiply() { return addressMultiply; }
int gcDataPresenter::getWordLength() { return wordLength; }
int gcDataPresenter::getNumAddresses() { return 1; }
int gcDataPresenter::getNumChars() { return numChars; }

bool gcDataPresenter::checkAdr(int a)
{
    if (a < 0)
        return false;
    const long long e = static_cast<long long>(a) + wordLength - 1;
    return e <= endAddr && e < static_cast<long long>(bufferSize);
}

bool gcDataPresenter::isInAddr(int byteAddr)
{
    return addr <= byteAddr && static_cast<long long>(byteAddr) < static_cast<long long>(addr) + wordLength;
}

int gcDataPresenter::getAddr() { return addr; }
int gcDataPresenter::getColumnAddr(int i) { return addr + i; }
int gcDataPresenter::getMaxSubAddr() { return 0; }
int gcDataPresenter::getCursorOffset() { return 0; }
int gcDataPresenter::getCursorWidth() { return maxCharWidth(); }

bool gcDataPresenter::handleEdit(char c)
{
    if (!highlight)
        return false;
    return handleModify(addr, c);
}

bool gcDataPresenter::handleModify(int, char) { return false; }

bool gcDataPresenter::cursorInCell()
{
    return highlight && getContext() == highlight->getEditorContext() &&
           isInAddr(static_cast<int>(highlight->getCursorAddress()));
}

void gcDataPresenter::paint(QPainter& p, bool withBackground)
{
    if (!checkAdr() || !highlight)
        return;
    p.setFont(config().font);
    if (withBackground)
        paintBackground(p);
    const bool cursorHere = cursorInCell();
    if (cursorHere)
        paintBlockCursor(p);
    paintBeforeContent(p);
    paintContent(p);
    paintAfterContent(p);
    if (cursorHere)
        paintCursor(p);
}

void gcDataPresenter::paintBackground(QPainter& p) { p.fillRect(getRect(), color(1)); }
void gcDataPresenter::paintBeforeContent(QPainter&) {}
void gcDataPresenter::paintAfterContent(QPainter&) {}

void gcDataPresenter::paintContent(QPainter& p)
{
    if (checkAdr())
        paintHex(p, 2, 1, getData());
}

void gcDataPresenter::paintBlockCursor(QPainter& p)
{
    if (!highlight || !highlight->isCursorVisible())
        return;
    p.fillRect(static_cast<int>(xPos) + getCursorOffset() + 2, static_cast<int>(yPos), maxCharWidth(),
               sizeHint().height() - 1, highlight->getBlockCursorColor());
}

void gcDataPresenter::paintCursor(QPainter& p)
{
    if (!highlight || !highlight->isCursorVisible())
        return;
    const int y = static_cast<int>(yPos) + sizeHint().height() - 1;
    const int x = static_cast<int>(xPos) + getCursorOffset();
    p.setPen(QColor(255, 255, 0));
    p.drawLine(x + 2, y, x + maxCharWidth(), y);
}

void gcDataPresenter::paintHex(QPainter& p, unsigned dx, unsigned dy, unsigned long value)
{
    const QString text = QString::number(value, 16).rightJustified(numChars, QLatin1Char('0'));
    p.setPen(color(5));
    p.drawText(static_cast<int>(xPos + dx), static_cast<int>(yPos + dy) + fontHeight(), text);
}

void gcDataPresenter::paintText(QPainter& p, unsigned dx, unsigned dy, QString text)
{
    p.setPen(color(7));
    p.drawText(static_cast<int>(xPos + dx), static_cast<int>(yPos + dy) + fontHeight(), text);
}

// --- address cells ---

bool gcDataPresenterAddrViewContent::checkAdr(int a)
{
    if (a < 0 || addrDivisor == 0)
        return false;
    const long long e = static_cast<long long>(a) * addrMultiplier / addrDivisor;
    return e <= endAddr && e < static_cast<long long>(bufferSize);
}

void gcDataPresenterAddrViewContent::setBufferAndAddr(void* data, unsigned size, int a, int end, int multiplier,
                                                      int divisor)
{
    addrMultiplier = multiplier;
    addrDivisor = divisor;
    gcDataPresenter::setBufferAndAddr(data, size, a, end);
}

gcDataPresenterAdr32::gcDataPresenterAdr32(unsigned x, unsigned y, gcDataPresenterHighlight* h)
    : gcDataPresenterAddrViewContent(x, y, h)
{
    numChars = 8;
}

gcDataPresenter* gcDataPresenterAdr32::createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h)
{
    return new gcDataPresenterAdr32(x, y, h);
}

unsigned long gcDataPresenterAdr32::getData() { return static_cast<unsigned long>(addr); }
void gcDataPresenterAdr32::paintBackground(QPainter& p) { p.fillRect(getRect(), color(3)); }
void gcDataPresenterAdr32::setAdr(int a) { addr = a; }

gcDataPresenterAdr16::gcDataPresenterAdr16(unsigned x, unsigned y, gcDataPresenterHighlight* h)
    : gcDataPresenterAdr32(x, y, h)
{
    numChars = 4;
}

gcDataPresenter* gcDataPresenterAdr16::createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h)
{
    return new gcDataPresenterAdr16(x, y, h);
}

gcDataPresenterAdr8::gcDataPresenterAdr8(unsigned x, unsigned y, gcDataPresenterHighlight* h)
    : gcDataPresenterAdr32(x, y, h)
{
    numChars = 2;
}

gcDataPresenter* gcDataPresenterAdr8::createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h)
{
    return new gcDataPresenterAdr8(x, y, h);
}

void gcDataPresenterAdr8::paintContent(QPainter& p)
{
    if (checkAdr())
        paintHex(p, 2, 1, getData() & 0xFF);
}

// --- data cells ---

QString gcDataPresenterDataViewContent::getContext() { return kDataView; }

void gcDataPresenterDataViewContent::paintBeforeContent(QPainter& p)
{
    if (!highlight || !isInAddr(highlight->getMousePointingAdr()))
        return;
    if (!highlight->mousePointsToAsciiView()) {
        p.setPen(color(8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(getRect());
    } else {
        p.fillRect(getRect(), color(9));
    }
}

gcDataPresenterHex8::gcDataPresenterHex8(unsigned x, unsigned y, gcDataPresenterHighlight* h)
    : gcDataPresenterDataViewContent(x, y, h)
{
    numChars = 2;
    wordLength = 1;
}

gcDataPresenter* gcDataPresenterHex8::createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h)
{
    return new gcDataPresenterHex8(x, y, h);
}

unsigned long gcDataPresenterHex8::getData()
{
    if (!bufferData || !checkAdr())
        return 0;
    return byteAt(addr);
}

void gcDataPresenterHex8::setData(int a, unsigned long v)
{
    if (bufferData && checkAdr(a))
        static_cast<unsigned char*>(bufferData)[a] = static_cast<unsigned char>(v & 0xFF);
}

int gcDataPresenterHex8::getMaxSubAddr() { return 1; }

int gcDataPresenterHex8::getCursorOffset()
{
    if (!highlight)
        return 0;
    unsigned sub = highlight->getCursorSubAddress();
    const unsigned maxSub = static_cast<unsigned>(getMaxSubAddr());
    if (sub > maxSub) {
        sub = maxSub;
        highlight->setCursorSubAddress(sub);
    }
    return static_cast<int>(sub) * maxCharWidth();
}

bool gcDataPresenterHex8::handleModify(int a, char c)
{
    if (!bufferData || !checkAdr(a))
        return false;
    const int d = hexDigit(c);
    if (d < 0)
        return false;
    unsigned long v = getData();
    const unsigned sub = highlight ? highlight->getCursorSubAddress() : 0;
    for (int i = 0; i < numChars; ++i) {
        if (static_cast<unsigned>(i) == sub) {
            const int s = (numChars - 1 - i) * 4;
            v = (v & ~(0xFUL << s)) | (static_cast<unsigned long>(d) << s);
            break;
        }
    }
    setData(a, v);
    return true;
}

void gcDataPresenterHex8::setAdr(int a) { addr = a; }

gcDataPresenterHex16::gcDataPresenterHex16(unsigned x, unsigned y, gcDataPresenterHighlight* h)
    : gcDataPresenterHex8(x, y, h)
{
    numChars = 4;
    wordLength = 2;
}

gcDataPresenter* gcDataPresenterHex16::createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h)
{
    return new gcDataPresenterHex16(x, y, h);
}

unsigned long gcDataPresenterHex16::getData()
{
    if (!bufferData || !checkAdr())
        return 0;
    return byteAt(addr + 1) * 256UL + byteAt(addr);
}

void gcDataPresenterHex16::setData(int a, unsigned long v)
{
    if (!bufferData || !checkAdr(a))
        return;
    auto* b = static_cast<unsigned char*>(bufferData);
    b[a] = static_cast<unsigned char>(v & 0xFF);
    b[a + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

int gcDataPresenterHex16::getNumAddresses() { return 2; }
int gcDataPresenterHex16::getMaxSubAddr() { return 3; }
void gcDataPresenterHex16::setAdr(int a) { addr = a; }

gcDataPresenter* gcDataPresenterHex16BE::createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h)
{
    return new gcDataPresenterHex16BE(x, y, h);
}

unsigned long gcDataPresenterHex16BE::getData()
{
    if (!bufferData || !checkAdr())
        return 0;
    return byteAt(addr) * 256UL + byteAt(addr + 1);
}

void gcDataPresenterHex16BE::setData(int a, unsigned long v)
{
    if (!bufferData || !checkAdr(a))
        return;
    auto* b = static_cast<unsigned char*>(bufferData);
    b[a + 1] = static_cast<unsigned char>(v & 0xFF);
    b[a] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// --- JEDEC fuses ---

gcDataPresenterContentJedec1::gcDataPresenterContentJedec1(unsigned x, unsigned y, gcDataPresenterHighlight* h)
    : gcDataPresenterDataViewContent(x, y, h)
{
    numChars = 4;
    wordLength = 4;
    addressMultiply = 4;
}

gcDataPresenter* gcDataPresenterContentJedec1::createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h)
{
    return new gcDataPresenterContentJedec1(x, y, h);
}

unsigned long gcDataPresenterContentJedec1::getData()
{
    if (!bufferData || !checkAdr())
        return 0;
    return (byteAt(addr) != 0) * 0x1000UL + (byteAt(addr + 1) != 0) * 0x100UL + (byteAt(addr + 2) != 0) * 0x10UL +
           (byteAt(addr + 3) != 0) * 1UL;
}

void gcDataPresenterContentJedec1::setData(int a, unsigned long v)
{
    // The fuse byte itself must lie in the range too: a sub-address is not clamped.
    if (bufferData && checkAdr() && a >= 0 && a <= endAddr && static_cast<unsigned>(a) < bufferSize)
        static_cast<unsigned char*>(bufferData)[a] = static_cast<unsigned char>(v & 1);
}

int gcDataPresenterContentJedec1::getNumAddresses() { return 4; }
int gcDataPresenterContentJedec1::getMaxSubAddr() { return 3; }

int gcDataPresenterContentJedec1::getCursorOffset()
{
    return highlight ? static_cast<int>(highlight->getCursorSubAddress()) * maxCharWidth() : 0;
}

bool gcDataPresenterContentJedec1::handleEdit(char c)
{
    if (!highlight)
        return false;
    char value;
    if (c == '1')
        value = 1;
    else if (c == '0')
        value = 0;
    else
        return false;
    return handleModify(static_cast<int>(highlight->getCursorAddress() + highlight->getCursorSubAddress()), value);
}

bool gcDataPresenterContentJedec1::handleModify(int a, char value)
{
    setData(a, static_cast<unsigned long>(static_cast<unsigned char>(value)));
    return true;
}

void gcDataPresenterContentJedec1::setAdr(int a) { addr = a; }

// --- ASCII lines ---

QString gcDataPresenterAsciiViewContent::getContext() { return kAsciiView; }

int gcDataPresenterAsciiViewContent::getCursorOffset()
{
    if (!highlight)
        return 0;
    return (static_cast<int>(highlight->getCursorAddress()) - addr) * maxCharWidth();
}

QRect gcDataPresenterAsciiViewContent::mouseCharBox()
{
    const int mw = maxCharWidth();
    return QRect(static_cast<int>(xPos) + 2 + (highlight->getMousePointingAdr() - addr) * mw, static_cast<int>(yPos),
                 mw, sizeHint().height());
}

void gcDataPresenterAsciiViewContent::paintBeforeContent(QPainter& p)
{
    if (highlight && isInAddr(highlight->getMousePointingAdr()) && highlight->mousePointsToDataView())
        p.fillRect(mouseCharBox(), color(11));
}

void gcDataPresenterAsciiViewContent::paintAfterContent(QPainter& p)
{
    if (highlight && isInAddr(highlight->getMousePointingAdr()) && highlight->mousePointsToAsciiView()) {
        p.setPen(color(10));
        p.setBrush(Qt::NoBrush);
        p.drawRect(mouseCharBox());
    }
}

gcDataPresenterAscii::gcDataPresenterAscii(unsigned x, unsigned y, gcDataPresenterHighlight* h)
    : gcDataPresenterAsciiViewContent(x, y, h)
{
    numChars = 10;
}

gcDataPresenter* gcDataPresenterAscii::createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h)
{
    return new gcDataPresenterAscii(x, y, h);
}

bool gcDataPresenterAscii::checkAdr(int a) { return a >= 0 && a <= endAddr && static_cast<unsigned>(a) < bufferSize; }

unsigned long gcDataPresenterAscii::getData()
{
    if (!bufferData || !checkAdr())
        return 0;
    return byteAt(addr);
}

void gcDataPresenterAscii::setData(int a, unsigned long v)
{
    if (bufferData && checkAdr(a))
        static_cast<unsigned char*>(bufferData)[a] = static_cast<unsigned char>(v & 0xFF);
}

int gcDataPresenterAscii::getNumAddresses() { return numChars; }

bool gcDataPresenterAscii::isInAddr(int byteAddr)
{
    return addr <= byteAddr && static_cast<long long>(byteAddr) < static_cast<long long>(addr) + numChars;
}

bool gcDataPresenterAscii::handleEdit(char c)
{
    if (!highlight)
        return false;
    return handleModify(static_cast<int>(highlight->getCursorAddress()), c);
}

bool gcDataPresenterAscii::handleModify(int a, char c)
{
    setData(a, static_cast<unsigned char>(c));
    return true;
}

void gcDataPresenterAscii::paintContent(QPainter& p)
{
    if (!bufferData)
        return;
    QString text;
    text.reserve(numChars);
    for (int i = 0; i < numChars && checkAdr(addr + i); ++i) {
        const unsigned char b = byteAt(addr + i);
        const bool control = b < 0x20 || (b >= 0x7F && b < 0xA0);
        text += !control && fontHasGlyph(b) ? QChar(b) : QChar('.');
    }
    paintText(p, 2, 1, text);
}

int gcDataPresenterAscii::getColumnAdr(int i) { return i < numChars ? addr + i : -1; }
