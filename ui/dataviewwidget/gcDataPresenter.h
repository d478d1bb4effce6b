#pragma once
// Presenters draw one cell of the painted buffer view into a pixmap and
// interpret the keys typed into it: one data word (byte, 16-bit word in
// either byte order, four JEDEC fuses), one address, or one line of ASCII.
// Layouts hold one prototype per cell kind; the view clones them with
// createObject. All cells of a view share one gcDataPresenterHighlight.

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>

class gcDataViewConfig;

// Cursor, mouse pointer and colour state shared by the cells of one view.
class gcDataPresenterHighlight {
public:
    gcDataPresenterHighlight() = default;
    virtual ~gcDataPresenterHighlight() = default;

    // Clamped to 0..2.
    virtual void selectColorSet(int set);
    virtual int getColorSet();
    virtual int getMousePointingAdr();
    // Also forgets which area the pointer is over.
    virtual void setMousePointingAdr(int addr);
    virtual bool mousePointsToDataView();
    virtual bool mousePointsToAsciiView();
    virtual void setMousePointsToDataView();
    virtual void setMousePointsToAsciiView();
    virtual void setCursorVisible(bool visible);
    virtual bool isCursorVisible();
    virtual void setCursorPosition(unsigned address, unsigned subAddress);
    virtual void setCursorSubAddress(unsigned subAddress);
    virtual unsigned getCursorAddress();
    virtual unsigned getCursorSubAddress();
    virtual QColor getBlockCursorColor();
    // One step of the pulsing block cursor colour (215..255 per channel).
    virtual void updateCursor();
    virtual QString getEditorContext();
    virtual void setEditorContext(QString context);

private:
    int mouseAdr = -1;
    bool mouseInDataView = false;
    bool mouseInAsciiView = false;
    QString editorContext = QStringLiteral("no context");
    unsigned cursorAddress = 0;
    unsigned cursorSubAddress = 0;
    QColor blockCursorColor{0, 0, 0};
    QColor pulseStep{1, 1, 1};
    int pulseDirRed = 1;
    int pulseDirGreen = 1;
    int pulseDirBlue = 1;
    bool cursorVisible = true;
    int colorSet = 0;
};

class gcDataPresenter {
public:
    gcDataPresenter(unsigned x, unsigned y, gcDataPresenterHighlight* highlight);
    gcDataPresenter(const gcDataPresenter&) = delete;
    gcDataPresenter& operator=(const gcDataPresenter&) = delete;
    virtual ~gcDataPresenter();

    // A new cell of the object's own class, owned by the caller; null for
    // the base and the intermediate classes.
    virtual gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h);
    virtual QString getContext();
    virtual void setHighlightInfo(gcDataPresenterHighlight* h);
    virtual void setXPos(unsigned x);
    virtual void setYPos(unsigned y);
    virtual unsigned getXPos();
    virtual unsigned getYPos();
    virtual QSize sizeHint();
    virtual QRect getRect();
    virtual bool intersectsRect(QRect r);
    // Index of the character under widget x, or -1.
    virtual int mapAbsCoordToCharIndex(int x, int y);
    virtual void setStringLength(int n);
    virtual void setBufferAndAddr(void* data, unsigned bufferSize, int addr, int endAddr);
    virtual unsigned long getData();
    virtual void setData(int byteAddr, unsigned long value);
    virtual int getAddressMultiply();
    virtual int getWordLength();
    virtual int getNumAddresses();
    virtual int getNumChars();
    // Whether a cell at a may be shown and edited.
    virtual bool checkAdr(int a);
    bool checkAdr() { return checkAdr(addr); }
    virtual bool isInAddr(int byteAddr);
    virtual int getAddr();
    virtual int getColumnAddr(int i);
    virtual int getMaxSubAddr();
    virtual int getCursorOffset();
    virtual int getCursorWidth();
    virtual bool handleEdit(char c);
    virtual bool handleModify(int byteAddr, char c);
    virtual void paint(QPainter& p, bool withBackground);
    virtual void paintBackground(QPainter& p);
    virtual void paintBeforeContent(QPainter& p);
    virtual void paintAfterContent(QPainter& p);
    virtual void paintContent(QPainter& p);
    virtual void paintBlockCursor(QPainter& p);
    virtual void paintCursor(QPainter& p);
    virtual void paintHex(QPainter& p, unsigned dx, unsigned dy, unsigned long value);
    virtual void paintText(QPainter& p, unsigned dx, unsigned dy, QString text);

    // The data view part of the global configuration (defaults without a hub).
    static gcDataViewConfig& config();
    // Maximum character width (at least 1), height and ascent of the configured font.
    static int maxCharWidth();
    static int fontHeight();
    static int fontAscent();
    // Whether the configured font has a glyph for Latin-1 character c.
    static bool fontHasGlyph(unsigned char c);

protected:
    // Colour k of the highlight's colour set.
    QColor color(int k);
    // Byte i of the bound buffer.
    unsigned char byteAt(int i) const { return static_cast<const unsigned char*>(bufferData)[i]; }
    bool cursorInCell();

    unsigned xPos;
    unsigned yPos;
    int numChars = 1;
    int addr = -1;
    int addressMultiply = 1;
    int wordLength = 1;
    void* bufferData = nullptr;
    int endAddr = -1;
    unsigned bufferSize = 0;
    gcDataPresenterHighlight* highlight;
};

// Address cells: the shown number times addrMultiplier / addrDivisor is the
// byte address the cell stands for.
class gcDataPresenterAddrViewContent : public gcDataPresenter {
public:
    using gcDataPresenter::gcDataPresenter;
    using gcDataPresenter::checkAdr;
    using gcDataPresenter::setBufferAndAddr;
    bool checkAdr(int a) override;
    virtual void setBufferAndAddr(void* data, unsigned bufferSize, int addr, int endAddr, int multiplier, int divisor);

protected:
    int addrMultiplier = 1;
    int addrDivisor = 1;
};

// 8-digit address (line addresses).
class gcDataPresenterAdr32 : public gcDataPresenterAddrViewContent {
public:
    gcDataPresenterAdr32(unsigned x, unsigned y, gcDataPresenterHighlight* h);
    gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h) override;
    unsigned long getData() override;
    void paintBackground(QPainter& p) override;
    virtual void setAdr(int a);
};

// 4-digit address (column headers of the 16-bit layouts).
class gcDataPresenterAdr16 : public gcDataPresenterAdr32 {
public:
    gcDataPresenterAdr16(unsigned x, unsigned y, gcDataPresenterHighlight* h);
    gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h) override;
};

// 2-digit address, low byte only (column headers of the byte layout).
class gcDataPresenterAdr8 : public gcDataPresenterAdr32 {
public:
    gcDataPresenterAdr8(unsigned x, unsigned y, gcDataPresenterHighlight* h);
    gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h) override;
    void paintContent(QPainter& p) override;
};

// Data cells: context "dataView" and the mouse frame or mirror fill.
class gcDataPresenterDataViewContent : public gcDataPresenter {
public:
    using gcDataPresenter::gcDataPresenter;
    QString getContext() override;
    void paintBeforeContent(QPainter& p) override;
};

// One byte as two hex digits.
class gcDataPresenterHex8 : public gcDataPresenterDataViewContent {
public:
    gcDataPresenterHex8(unsigned x, unsigned y, gcDataPresenterHighlight* h);
    gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h) override;
    unsigned long getData() override;
    void setData(int byteAddr, unsigned long value) override;
    int getMaxSubAddr() override;
    int getCursorOffset() override;
    bool handleModify(int byteAddr, char c) override;
    virtual void setAdr(int a);
};

// One little-endian 16-bit word as four hex digits.
class gcDataPresenterHex16 : public gcDataPresenterHex8 {
public:
    gcDataPresenterHex16(unsigned x, unsigned y, gcDataPresenterHighlight* h);
    gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h) override;
    unsigned long getData() override;
    void setData(int byteAddr, unsigned long value) override;
    int getNumAddresses() override;
    int getMaxSubAddr() override;
    void setAdr(int a) override;
};

// One big-endian 16-bit word as four hex digits.
class gcDataPresenterHex16BE : public gcDataPresenterHex16 {
public:
    using gcDataPresenterHex16::gcDataPresenterHex16;
    gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h) override;
    unsigned long getData() override;
    void setData(int byteAddr, unsigned long value) override;
};

// Four fuses (one byte each, JEDEC numbering) as four digits 0 or 1.
class gcDataPresenterContentJedec1 : public gcDataPresenterDataViewContent {
public:
    gcDataPresenterContentJedec1(unsigned x, unsigned y, gcDataPresenterHighlight* h);
    gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h) override;
    unsigned long getData() override;
    void setData(int byteAddr, unsigned long value) override;
    int getNumAddresses() override;
    int getMaxSubAddr() override;
    int getCursorOffset() override;
    bool handleEdit(char c) override;
    bool handleModify(int byteAddr, char c) override;
    virtual void setAdr(int a);
};

// ASCII lines: context "asciiView" and the mouse box.
class gcDataPresenterAsciiViewContent : public gcDataPresenter {
public:
    using gcDataPresenter::gcDataPresenter;
    QString getContext() override;
    int getCursorOffset() override;
    void paintBeforeContent(QPainter& p) override;
    void paintAfterContent(QPainter& p) override;

protected:
    QRect mouseCharBox();
};

// One line of bytes as Latin-1 characters; "." where the font has no glyph.
class gcDataPresenterAscii : public gcDataPresenterAsciiViewContent {
public:
    gcDataPresenterAscii(unsigned x, unsigned y, gcDataPresenterHighlight* h);
    gcDataPresenter* createObject(unsigned x, unsigned y, gcDataPresenterHighlight* h) override;
    using gcDataPresenter::checkAdr;
    bool checkAdr(int a) override;
    unsigned long getData() override;
    void setData(int byteAddr, unsigned long value) override;
    int getNumAddresses() override;
    bool isInAddr(int byteAddr) override;
    bool handleEdit(char c) override;
    bool handleModify(int byteAddr, char c) override;
    void paintContent(QPainter& p) override;
    virtual int getColumnAdr(int i);
};
