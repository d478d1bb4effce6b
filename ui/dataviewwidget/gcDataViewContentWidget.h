#pragma once
// The painted buffer view: a window of a buffer as a grid of cells with line
// addresses on the left, column headers on top and an ASCII column on the
// right. Cells are cloned from a layout's presenter prototypes and painted
// into an off-screen pixmap; single cells are repainted into the pixmap and
// only their rectangles copied to the screen. Reads the bytes at every paint.

#include <QRegion>
#include <QString>
#include <QWidget>

#include <vector>

class QPixmap;
class QScrollBar;
class gcContentInfoScreen;
class gcDataPresenter;
class gcDataPresenterHighlight;
class gcDataViewLayout;

class gcDataViewContentWidget : public QWidget {
    Q_OBJECT
public:
    gcDataViewContentWidget(QWidget* parent, QString name);
    ~gcDataViewContentWidget() override;

    QSize sizeHint() const override;

    virtual void setScrollBar(QScrollBar* bar);
    virtual void setBuffer(void* data, unsigned physicalByteSize, unsigned usedByteStart, unsigned visibleByteStart,
                           unsigned usedByteSize, bool relative);
    virtual void* getBufferData();
    virtual unsigned getPhysicalBufferByteSize();
    virtual void setBufferStart(unsigned start);
    virtual unsigned getBufferStart();
    virtual void setBufferSize(unsigned size);
    virtual unsigned getBufferSize();
    // a counts words from the first used byte; below 0 counts as 0.
    virtual void setStartAdr(int a);
    virtual int getStartAdr();
    virtual int getBytesPerLine();
    virtual void selectColorSet(int set, bool repaintNow);
    virtual int getColorSet();
    virtual void showContentInfoScreen(bool show);
    virtual bool isContentInfoScreenVisible();
    // Takes ownership; null is allowed. Keeps the first shown byte.
    virtual void setupLayout(gcDataViewLayout* layout);
    virtual gcDataViewLayout* getLayout();
    virtual void doHighlightDataViewAddress(int byteAddr);
    virtual void doHighlightAsciiViewAddress(int byteAddr);
    virtual bool preventMouseTracking();
    virtual void destroyAdrBarLayout();
    virtual void rebuildAdrBarLayout();
    virtual void destroyDataLayout();
    virtual void rebuildDataLayout();
    virtual int getMinDataViewWidth(int n);
    virtual gcDataPresenter* getDataViewPresenter(int byteAddr);
    virtual void destroyAsciiLayout();
    virtual void rebuildAsciiLayout();
    virtual int getMinAsciiViewWidth(int n);
    virtual gcDataPresenter* getAsciiViewPresenter(int byteAddr);
    virtual void adjustViewContentSize();
    virtual void destroyWidgetLayout();
    virtual void rebuildWidgetLayout();
    virtual void handleViewResize();
    virtual void handleMouseMotion(int x, int y);
    virtual int mapDataViewCoordToAddr(int x, int y);
    virtual int mapAsciiViewCoordToAddr(int x, int y);
    virtual void drawBackground(QPainter& p);
    virtual void drawPresenters(QPainter& p, QRect r);
    virtual void redrawAddress(int byteAddr);
    virtual void redrawDataViewAddress(int byteAddr);
    virtual void redrawAsciiViewAddress(int byteAddr);
    virtual void updateContentInfoScreen(int byteAddr, bool copyToScreen);

    // Redraws the whole view into the pixmap now (what a full paint does).
    void renderAll();
    // Schedules a full repaint.
    void repaintFull();
    QPixmap* getPixmap() { return pixmap; }
    gcDataPresenterHighlight* getHighlight() { return highlight; }
    gcContentInfoScreen* getInfoScreen() { return infoScreen; }
    int getCellsPerLine() const { return cellsPerLine; }
    int getNumLines() const { return numLines; }
    int getCellWidth() const { return cellWidth; }
    int getLineHeight() const { return lineHeight; }
    int getDataLeft() const { return dataLeft; }
    int getDataTop() const { return dataTop; }
    int getCellSpacing() const { return cellSpacing; }
    int getLineSpacing() const { return lineSpacing; }
    int getDataViewWidth() const { return dataViewWidth; }
    int getAsciiLeftMargin() const { return asciiLeftMargin; }
    int getContentWidth() const { return contentWidth; }
    bool isRelativeAddresses() const { return relativeAddresses; }
    // The cells, line by line (tests and the editor look at them).
    gcDataPresenter* dataCell(int line, int column);
    gcDataPresenter* lineAddressCell(int line);
    gcDataPresenter* headerCell(int column);
    gcDataPresenter* asciiCell(int line);
    // Word length of the data prototype, at least 1.
    int layoutWordLength();

public slots:
    virtual void handleCursorBlink();
    virtual void handleContentWidgetClose();
    virtual void handleContentWidgetMove();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // Marks a pixmap rectangle as ready to be copied to the screen.
    void copyToScreen(const QRect& r);
    int addressMultiply();
    // Binds a cell to the buffer as the last full paint did.
    void bindLine(int line);

    int cellsPerLine = 0;
    int numLines = 0;
    std::vector<gcDataPresenter*> dataCells;
    std::vector<gcDataPresenter*> lineAddressCells;
    std::vector<gcDataPresenter*> headerCells;
    std::vector<gcDataPresenter*> asciiCells;
    QPixmap* pixmap = nullptr;
    gcContentInfoScreen* infoScreen = nullptr;
    bool infoScreenVisible = false;
    int cellWidth = 0;
    int lineHeight = 0;
    int dataLeft = 10;
    int dataTop = 10;
    int dataRightMargin = 10;
    int cellSpacing = 5;
    int lineSpacing = 1;
    int dataViewWidth = 320;
    int asciiLeftMargin = 0;
    int asciiRightMargin = 0;
    int asciiViewWidth = 0;
    int contentWidth = 0;
    unsigned usedByteStart = 0;
    unsigned usedByteSize = 0;
    bool relativeAddresses = false;
    void* bufferData = nullptr;
    unsigned physicalByteSize = 0;
    int startAdr = 0;
    gcDataViewLayout* layout = nullptr;
    bool fixedCellsPerLine = false;
    gcDataPresenterHighlight* highlight = nullptr;

private:
    void redrawCell(gcDataPresenter* cell);
    void moveMouseHighlight(int byteAddr, bool asciiArea);
    void deleteCells(std::vector<gcDataPresenter*>& cells);
    bool fullPaintPending = true;
    QRegion pendingCopy;
};
