#include "gcDataViewContentWidget.h"

#include "gcContentInfoScreen.h"
#include "gcDataPresenter.h"
#include "gcDataViewLayout.h"
#include "gcGlobalConfig.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

QColor viewColor(gcDataPresenterHighlight* h, int k)
{
    const int set = h ? h->getColorSet() : 0;
    return gcDataPresenter::config().colorSets[set].colors[k];
}

} // namespace

gcDataViewContentWidget::gcDataViewContentWidget(QWidget* parent, QString name) : QWidget(parent)
{
    setObjectName(name);
    fixedCellsPerLine = gcDataPresenter::config().fixedCellsPerLine;
    infoScreen = new gcContentInfoScreen(this);
    highlight = new gcDataPresenterHighlight;
    setupLayout(nullptr);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(0, 320);
    setMouseTracking(true);
}

gcDataViewContentWidget::~gcDataViewContentWidget()
{
    delete infoScreen;
    infoScreen = nullptr;
    delete layout;
    layout = nullptr;
    destroyWidgetLayout();
    delete highlight;
    delete pixmap;
}

QSize gcDataViewContentWidget::sizeHint() const { return size(); }

void gcDataViewContentWidget::setScrollBar(QScrollBar*) {}

int gcDataViewContentWidget::layoutWordLength()
{
    gcDataPresenter* proto = layout ? layout->getPresenterBase() : nullptr;
    return proto ? std::max(1, proto->getWordLength()) : 1;
}

int gcDataViewContentWidget::addressMultiply()
{
    gcDataPresenter* proto = layout ? layout->getPresenterBase() : nullptr;
    return proto ? proto->getAddressMultiply() : 1;
}

void gcDataViewContentWidget::setBuffer(void* buffer, unsigned physSize, unsigned usedStart, unsigned visibleStart,
                                        unsigned usedSize, bool relative)
{
    bufferData = buffer;
    physicalByteSize = physSize;
    usedByteStart = usedStart;
    usedByteSize = usedSize;
    relativeAddresses = relative || visibleStart != usedStart;
    startAdr = static_cast<int>(usedByteStart / static_cast<unsigned>(layoutWordLength()));
    repaintFull();
}

void* gcDataViewContentWidget::getBufferData() { return bufferData; }
unsigned gcDataViewContentWidget::getPhysicalBufferByteSize() { return physicalByteSize; }
void gcDataViewContentWidget::setBufferStart(unsigned s) { usedByteStart = s; }
unsigned gcDataViewContentWidget::getBufferStart() { return usedByteStart; }
void gcDataViewContentWidget::setBufferSize(unsigned s) { usedByteSize = s; }
unsigned gcDataViewContentWidget::getBufferSize() { return usedByteSize; }

void gcDataViewContentWidget::setStartAdr(int a)
{
    if (a < 0)
        a = 0;
    startAdr = a + static_cast<int>(usedByteStart / static_cast<unsigned>(layoutWordLength()));
    repaintFull();
}

int gcDataViewContentWidget::getStartAdr() { return startAdr; }

int gcDataViewContentWidget::getBytesPerLine()
{
    gcDataPresenter* proto = layout ? layout->getPresenterBase() : nullptr;
    return proto ? proto->getNumAddresses() * cellsPerLine : 0;
}

void gcDataViewContentWidget::selectColorSet(int set, bool repaintNow)
{
    highlight->selectColorSet(set);
    if (repaintNow)
        repaintFull();
}

int gcDataViewContentWidget::getColorSet() { return highlight->getColorSet(); }

void gcDataViewContentWidget::showContentInfoScreen(bool show)
{
    infoScreenVisible = show;
    repaintFull();
}

bool gcDataViewContentWidget::isContentInfoScreenVisible() { return infoScreen && infoScreenVisible; }

void gcDataViewContentWidget::setupLayout(gcDataViewLayout* newLayout)
{
    const long long firstByte = static_cast<long long>(startAdr) * (layout ? layoutWordLength() : 1);
    delete layout;
    layout = newLayout;
    destroyWidgetLayout();
    delete pixmap;
    pixmap = nullptr;

    cellsPerLine = 0;
    dataViewWidth = 320;
    cellWidth = 0;
    lineHeight = 0;
    dataLeft = 10;
    dataTop = 10;
    int wl = 1;
    if (layout) {
        cellsPerLine = layout->numLineEntrys();
        if (gcDataPresenter* adr = layout->getAdrAbsPresenter()) {
            const QSize s = adr->sizeHint();
            dataLeft += s.width();
            cellWidth = s.width();
            lineHeight = s.height();
        }
        if (gcDataPresenter* hdr = layout->getAdrOffsetPresenter())
            dataTop += hdr->sizeHint().height();
        if (gcDataPresenter* presenter = layout->getPresenterBase()) {
            wl = std::max(1, presenter->getWordLength());
            const QSize s = presenter->sizeHint();
            cellWidth = s.width();
            lineHeight = s.height();
        }
        dataViewWidth = getMinDataViewWidth(cellsPerLine);
    }
    asciiLeftMargin = 0;
    asciiRightMargin = 0;
    if (layout && layout->getAsciiViewPresenter()) {
        layout->getAsciiViewPresenter()->setStringLength(wl * cellsPerLine);
        asciiLeftMargin = 10;
        asciiRightMargin = 10;
    }
    asciiViewWidth = getMinAsciiViewWidth(cellsPerLine);
    contentWidth = dataViewWidth + asciiViewWidth;

    rebuildWidgetLayout();
    handleViewResize();
    if (fixedCellsPerLine) {
        setMinimumWidth(contentWidth);
        setMaximumWidth(contentWidth);
        if (parentWidget())
            parentWidget()->adjustSize();
    }
    highlight->setEditorContext(QStringLiteral("dataView"));
    startAdr = static_cast<int>(firstByte / wl);
    repaintFull();
}

gcDataViewLayout* gcDataViewContentWidget::getLayout() { return layout; }

void gcDataViewContentWidget::moveMouseHighlight(int a, bool asciiArea)
{
    const int old = highlight->getMousePointingAdr();
    highlight->setMousePointingAdr(a);
    if (asciiArea)
        highlight->setMousePointsToAsciiView();
    else
        highlight->setMousePointsToDataView();
    if (a >= 0) {
        if (old >= 0)
            redrawAddress(old);
        redrawAddress(a);
        updateContentInfoScreen(a, true);
    }
}

void gcDataViewContentWidget::doHighlightDataViewAddress(int a) { moveMouseHighlight(a, false); }
void gcDataViewContentWidget::doHighlightAsciiViewAddress(int a) { moveMouseHighlight(a, true); }

bool gcDataViewContentWidget::preventMouseTracking() { return false; }

void gcDataViewContentWidget::deleteCells(std::vector<gcDataPresenter*>& cells)
{
    for (gcDataPresenter* c : cells)
        delete c;
    cells.clear();
}

void gcDataViewContentWidget::destroyAdrBarLayout()
{
    deleteCells(lineAddressCells);
    deleteCells(headerCells);
}

void gcDataViewContentWidget::rebuildAdrBarLayout()
{
    destroyAdrBarLayout();
    if (!layout || numLines <= 0 || cellsPerLine <= 0)
        return;
    if (gcDataPresenter* adr = layout->getAdrAbsPresenter())
        for (int l = 0; l < numLines; ++l)
            lineAddressCells.push_back(
                adr->createObject(0, static_cast<unsigned>(dataTop + l * (lineHeight + lineSpacing)), highlight));
    if (gcDataPresenter* hdr = layout->getAdrOffsetPresenter()) {
        const int step = hdr->sizeHint().width() + cellSpacing;
        for (int i = 0; i < cellsPerLine; ++i)
            headerCells.push_back(hdr->createObject(static_cast<unsigned>(dataLeft + i * step), 0, highlight));
    }
}

void gcDataViewContentWidget::destroyDataLayout() { deleteCells(dataCells); }

void gcDataViewContentWidget::rebuildDataLayout()
{
    destroyDataLayout();
    gcDataPresenter* proto = layout ? layout->getPresenterBase() : nullptr;
    if (!proto || numLines <= 0 || cellsPerLine <= 0)
        return;
    dataCells.reserve(static_cast<std::size_t>(numLines) * static_cast<std::size_t>(cellsPerLine));
    for (int l = 0; l < numLines; ++l) {
        int x = dataLeft;
        const int y = dataTop + l * (lineHeight + lineSpacing);
        for (int j = 0; j < cellsPerLine; ++j) {
            gcDataPresenter* cell = proto->createObject(static_cast<unsigned>(x), static_cast<unsigned>(y), highlight);
            dataCells.push_back(cell);
            x += (cell ? cell->sizeHint().width() : cellWidth) + cellSpacing;
        }
    }
}

int gcDataViewContentWidget::getMinDataViewWidth(int n)
{
    return std::max(0, dataLeft + n * cellWidth + (n - 1) * cellSpacing + dataRightMargin);
}

gcDataPresenter* gcDataViewContentWidget::getDataViewPresenter(int byteAddr)
{
    for (gcDataPresenter* c : dataCells)
        if (c && c->isInAddr(byteAddr))
            return c;
    return nullptr;
}

void gcDataViewContentWidget::destroyAsciiLayout() { deleteCells(asciiCells); }

void gcDataViewContentWidget::rebuildAsciiLayout()
{
    destroyAsciiLayout();
    gcDataPresenter* proto = layout ? layout->getAsciiViewPresenter() : nullptr;
    if (!proto || numLines <= 0 || cellsPerLine <= 0)
        return;
    for (int l = 0; l < numLines; ++l)
        asciiCells.push_back(proto->createObject(static_cast<unsigned>(dataViewWidth + asciiLeftMargin),
                                                 static_cast<unsigned>(dataTop + l * (lineHeight + lineSpacing)),
                                                 highlight));
}

int gcDataViewContentWidget::getMinAsciiViewWidth(int n)
{
    int w = asciiLeftMargin + asciiRightMargin;
    if (layout && layout->getAsciiViewPresenter()) {
        gcDataPresenter* proto = layout->getAsciiViewPresenter();
        proto->setStringLength(n * layoutWordLength());
        w += proto->sizeHint().width();
    }
    return std::max(0, w);
}

gcDataPresenter* gcDataViewContentWidget::getAsciiViewPresenter(int byteAddr)
{
    for (gcDataPresenter* c : asciiCells)
        if (c && c->isInAddr(byteAddr))
            return c;
    return nullptr;
}

void gcDataViewContentWidget::adjustViewContentSize()
{
    const int s = std::max(1, cellWidth + cellSpacing);
    const int r = std::max(1, lineHeight + lineSpacing);
    if (!fixedCellsPerLine) {
        int n = std::max(0, (width() - dataLeft - dataRightMargin) / s);
        if (layout && layout->getAsciiViewPresenter()) {
            while ((width() - getMinAsciiViewWidth(n) - dataLeft - dataRightMargin) / s < n) {
                --n;
                if (n < 1)
                    break;
            }
        }
        cellsPerLine = std::max(0, n);
        dataViewWidth = getMinDataViewWidth(cellsPerLine);
        asciiViewWidth = getMinAsciiViewWidth(cellsPerLine);
    } else {
        cellsPerLine = layout ? layout->numLineEntrys() : 0;
    }
    numLines = std::max(0, (height() - dataTop) / r + 1);
}

void gcDataViewContentWidget::destroyWidgetLayout()
{
    destroyAdrBarLayout();
    destroyDataLayout();
    destroyAsciiLayout();
}

void gcDataViewContentWidget::rebuildWidgetLayout()
{
    destroyWidgetLayout();
    adjustViewContentSize();
    rebuildDataLayout();
    rebuildAdrBarLayout();
    rebuildAsciiLayout();
}

void gcDataViewContentWidget::handleViewResize()
{
    const int w = fixedCellsPerLine ? std::max(width(), contentWidth) : width();
    delete pixmap;
    pixmap = new QPixmap(std::max(0, w), std::max(0, height() + lineHeight));
    repaintFull();
}

void gcDataViewContentWidget::handleMouseMotion(int x, int y)
{
    const int d = mapDataViewCoordToAddr(x, y);
    const int a = mapAsciiViewCoordToAddr(x, y);
    if (preventMouseTracking())
        return;
    if (d >= 0) {
        updateContentInfoScreen(d, false);
        doHighlightDataViewAddress(d);
    }
    if (a >= 0) {
        updateContentInfoScreen(a, false);
        doHighlightAsciiViewAddress(a);
    }
}

int gcDataViewContentWidget::mapDataViewCoordToAddr(int x, int y)
{
    if (dataCells.empty())
        return -1;
    const int dx = x - dataLeft;
    const int dy = y - dataTop;
    if (dx < 0 || dy < 0)
        return -1;
    const int col = dx / std::max(1, cellWidth + cellSpacing);
    const int row = dy / std::max(1, lineHeight + lineSpacing);
    if (x > dataLeft + (col + 1) * cellWidth + col * cellSpacing)
        return -1;
    if (y < dataTop + row * lineHeight + (row + 1) * lineSpacing ||
        y > dataTop + (row + 1) * lineHeight + row * lineSpacing)
        return -1;
    if (col >= cellsPerLine || row >= numLines)
        return -1;
    gcDataPresenter* c = dataCell(row, col);
    return c ? c->getAddr() : -1;
}

int gcDataViewContentWidget::mapAsciiViewCoordToAddr(int x, int y)
{
    if (dataCells.empty())
        return -1;
    const int dy = y - dataTop;
    if (dy < 0)
        return -1;
    const int row = dy / std::max(1, lineHeight + lineSpacing);
    if (y < dataTop + row * lineHeight + (row + 1) * lineSpacing ||
        y > dataTop + (row + 1) * lineHeight + row * lineSpacing)
        return -1;
    if (x < dataViewWidth + asciiLeftMargin || x > dataViewWidth + asciiRightMargin + asciiViewWidth)
        return -1;
    if (row >= numLines || asciiCells.empty())
        return -1;
    gcDataPresenter* c = asciiCell(row);
    if (!c)
        return -1;
    const int i = c->mapAbsCoordToCharIndex(x, y);
    return i >= 0 ? c->getColumnAddr(i) : -1;
}

void gcDataViewContentWidget::drawBackground(QPainter& p)
{
    const QRect all = pixmap ? pixmap->rect().united(rect()) : rect();
    p.fillRect(all, viewColor(highlight, 0));
    if (!bufferData)
        return;
    if (layout && layout->getAdrAbsPresenter())
        p.fillRect(0, 0, layout->getAdrAbsPresenter()->sizeHint().width(), dataTop, viewColor(highlight, 3));
    const int h =
        (layout && layout->getAdrOffsetPresenter()) ? layout->getAdrOffsetPresenter()->sizeHint().height() : dataTop;
    p.fillRect(0, 0, width(), h, viewColor(highlight, 3));
}

void gcDataViewContentWidget::bindLine(int l)
{
    const long long wl = layoutWordLength();
    const int mul = addressMultiply();
    const long long lastLL = static_cast<long long>(usedByteStart) + usedByteSize - 1;
    const int last = static_cast<int>(std::min<long long>(lastLL, 0x7FFFFFFF));
    const long long w = static_cast<long long>(startAdr) + static_cast<long long>(l) * cellsPerLine;
    if (l < static_cast<int>(lineAddressCells.size()) && lineAddressCells[l]) {
        auto* a = static_cast<gcDataPresenterAddrViewContent*>(lineAddressCells[l]);
        if (relativeAddresses)
            a->setBufferAndAddr(bufferData, physicalByteSize, static_cast<int>((w - usedByteStart / wl) * mul),
                                last - static_cast<int>(usedByteStart), static_cast<int>(wl), mul);
        else
            a->setBufferAndAddr(bufferData, physicalByteSize, static_cast<int>(w * mul), last, static_cast<int>(wl),
                                mul);
    }
    if (l < static_cast<int>(asciiCells.size()) && asciiCells[l]) {
        gcDataPresenter* a = asciiCells[l];
        a->setXPos(static_cast<unsigned>(dataViewWidth + asciiLeftMargin));
        a->setBufferAndAddr(bufferData, physicalByteSize, static_cast<int>(w * wl), last);
        long long n = wl * cellsPerLine;
        const long long k = ((static_cast<long long>(usedByteStart) + usedByteSize - w * wl) / wl) * wl;
        if (k < n)
            n = std::max(0LL, k);
        a->setStringLength(static_cast<int>(n));
    }
    for (int j = 0; j < cellsPerLine; ++j)
        if (gcDataPresenter* c = dataCell(l, j))
            c->setBufferAndAddr(bufferData, physicalByteSize, static_cast<int>((w + j) * wl), last);
}

void gcDataViewContentWidget::drawPresenters(QPainter& p, QRect r)
{
    if (r.isEmpty())
        return;
    const int wl = layoutWordLength();
    const int mul = addressMultiply();
    const long long lastLL = static_cast<long long>(usedByteStart) + usedByteSize - 1;
    const int last = static_cast<int>(std::min<long long>(lastLL, 0x7FFFFFFF));
    for (int i = 0; i < static_cast<int>(headerCells.size()); ++i) {
        auto* h = static_cast<gcDataPresenterAddrViewContent*>(headerCells[i]);
        if (!h)
            continue;
        h->setBufferAndAddr(bufferData, physicalByteSize, startAdr * mul + i, last, wl, mul);
        if (h->intersectsRect(r))
            h->paint(p, false);
    }
    for (int l = 0; l < numLines; ++l) {
        bindLine(l);
        if (l < static_cast<int>(lineAddressCells.size()) && lineAddressCells[l] &&
            lineAddressCells[l]->intersectsRect(r))
            lineAddressCells[l]->paint(p, true);
        if (l < static_cast<int>(asciiCells.size()) && asciiCells[l] && asciiCells[l]->intersectsRect(r))
            asciiCells[l]->paint(p, false);
        for (int j = 0; j < cellsPerLine; ++j) {
            gcDataPresenter* c = dataCell(l, j);
            if (c && c->intersectsRect(r))
                c->paint(p, false);
        }
    }
}

void gcDataViewContentWidget::redrawAddress(int a)
{
    redrawDataViewAddress(a);
    redrawAsciiViewAddress(a);
}

void gcDataViewContentWidget::redrawCell(gcDataPresenter* cell)
{
    if (!cell || !pixmap || pixmap->isNull())
        return;
    {
        QPainter p(pixmap);
        cell->paint(p, true);
    }
    updateContentInfoScreen(-1, false);
    copyToScreen(cell->getRect());
}

void gcDataViewContentWidget::redrawDataViewAddress(int a)
{
    if (!dataCells.empty())
        redrawCell(getDataViewPresenter(a));
}

void gcDataViewContentWidget::redrawAsciiViewAddress(int a)
{
    if (!asciiCells.empty())
        redrawCell(getAsciiViewPresenter(a));
}

void gcDataViewContentWidget::updateContentInfoScreen(int a, bool copy)
{
    if (!isContentInfoScreenVisible())
        return;
    if (a >= 0) {
        gcDataPresenter* cell = getDataViewPresenter(a);
        if (!cell)
            cell = getAsciiViewPresenter(a);
        if (!cell || !cell->checkAdr())
            return;
        infoScreen->setCurrentAddrAndValue(static_cast<unsigned>(a), cell->getData());
    }
    if (!pixmap || pixmap->isNull())
        return;
    infoScreen->paint(pixmap);
    if (copy)
        copyToScreen(infoScreen->getRect());
}

gcDataPresenter* gcDataViewContentWidget::dataCell(int line, int column)
{
    const std::size_t i =
        static_cast<std::size_t>(line) * static_cast<std::size_t>(cellsPerLine) + static_cast<std::size_t>(column);
    return line >= 0 && column >= 0 && column < cellsPerLine && i < dataCells.size() ? dataCells[i] : nullptr;
}

gcDataPresenter* gcDataViewContentWidget::lineAddressCell(int line)
{
    return line >= 0 && line < static_cast<int>(lineAddressCells.size()) ? lineAddressCells[line] : nullptr;
}

gcDataPresenter* gcDataViewContentWidget::headerCell(int column)
{
    return column >= 0 && column < static_cast<int>(headerCells.size()) ? headerCells[column] : nullptr;
}

gcDataPresenter* gcDataViewContentWidget::asciiCell(int line)
{
    return line >= 0 && line < static_cast<int>(asciiCells.size()) ? asciiCells[line] : nullptr;
}

void gcDataViewContentWidget::handleCursorBlink() {}
void gcDataViewContentWidget::handleContentWidgetClose() { showContentInfoScreen(false); }
void gcDataViewContentWidget::handleContentWidgetMove() {}

void gcDataViewContentWidget::renderAll()
{
    if (!pixmap || pixmap->isNull())
        return;
    {
        QPainter p(pixmap);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        drawBackground(p);
        drawPresenters(p, rect());
    }
    updateContentInfoScreen(-1, false);
    fullPaintPending = false;
}

void gcDataViewContentWidget::repaintFull()
{
    fullPaintPending = true;
    pendingCopy = QRegion();
    update();
}

void gcDataViewContentWidget::copyToScreen(const QRect& r)
{
    pendingCopy += r;
    update(r);
}

void gcDataViewContentWidget::paintEvent(QPaintEvent* event)
{
    // Cells drawn singly are already in the pixmap; anything else is a full paint.
    if (fullPaintPending || !(event->region() - pendingCopy).isEmpty())
        renderAll();
    pendingCopy = QRegion();
    QPainter p(this);
    if (pixmap && !pixmap->isNull())
        p.drawPixmap(event->rect(), *pixmap, event->rect());
}

void gcDataViewContentWidget::resizeEvent(QResizeEvent*)
{
    handleViewResize();
    rebuildWidgetLayout();
}

void gcDataViewContentWidget::mousePressEvent(QMouseEvent* event)
{
    // A hidden panel takes no clicks.
    if (isContentInfoScreenVisible())
        infoScreen->handleMouseEvent(*event);
    else
        event->ignore();
}

void gcDataViewContentWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (isContentInfoScreenVisible() && infoScreen->handleMouseEvent(*event))
        return;
    const QPoint pos = event->position().toPoint();
    handleMouseMotion(pos.x(), pos.y());
}
