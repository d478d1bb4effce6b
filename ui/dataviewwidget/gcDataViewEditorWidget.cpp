#include "gcDataViewEditorWidget.h"

#include "gcDataPresenter.h"
#include "gcDataViewLayout.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {
const QString kDataView = QStringLiteral("dataView");
const QString kAsciiView = QStringLiteral("asciiView");
const QString kCurrent = QStringLiteral("currentContext");
} // namespace

gcDataViewEditorWidget::gcDataViewEditorWidget(QWidget* parent, QString name) : gcDataViewContentWidget(parent, name)
{
    cursorTimer = new QTimer(this);
    connect(cursorTimer, &QTimer::timeout, this, &gcDataViewEditorWidget::handleCursorBlink);
    cursorTimer->start(10);
    highlight->setCursorPosition(0, 0);
    highlight->setEditorContext(kDataView);
    setFocusPolicy(Qt::StrongFocus);
}

gcDataViewEditorWidget::~gcDataViewEditorWidget() = default;

void gcDataViewEditorWidget::setScrollBar(QScrollBar* bar) { scrollBar = bar; }
bool gcDataViewEditorWidget::preventMouseTracking() { return trackingLocked; }

void gcDataViewEditorWidget::handleCursorBlink()
{
    if (!highlight)
        return;
    highlight->setCursorVisible(!preventEdit());
    if (isContentInfoScreenVisible())
        return;
    highlight->updateCursor();
    if (static_cast<int>(highlight->getCursorAddress()) >= 0)
        redrawAddress(static_cast<int>(highlight->getCursorAddress()));
}

void gcDataViewEditorWidget::setCursorPos(unsigned addr, unsigned sub, QString context)
{
    const unsigned previous = highlight->getCursorAddress();
    if (context != kCurrent)
        cursorContext = context;
    highlight->setEditorContext(cursorContext);
    highlight->setCursorPosition(addr, sub);
    if (cursorContext == kDataView)
        doHighlightDataViewAddress(static_cast<int>(addr));
    else if (cursorContext == kAsciiView)
        doHighlightAsciiViewAddress(static_cast<int>(addr + sub));
    redrawAddress(static_cast<int>(previous));
    redrawAddress(static_cast<int>(addr));
    makeSureAddressVisible(static_cast<int>(addr));
}

void gcDataViewEditorWidget::setReadOnly(bool r)
{
    readOnly = r;
    trackingLocked = false;
    repaintFull();
}

bool gcDataViewEditorWidget::isReadOnly() { return readOnly; }
bool gcDataViewEditorWidget::preventEdit() { return readOnly || !hasFocus(); }

gcDataPresenter* gcDataViewEditorWidget::cursorPrototype()
{
    if (!layout)
        return nullptr;
    if (cursorContext == kAsciiView)
        return layout->getAsciiViewPresenter();
    return layout->getPresenterBase();
}

int gcDataViewEditorWidget::getMaxSubAddr()
{
    if (!highlight)
        return 0;
    gcDataPresenter* proto = cursorPrototype();
    return proto ? proto->getMaxSubAddr() : 0;
}

int gcDataViewEditorWidget::getWordLength()
{
    if (!highlight)
        return 0;
    gcDataPresenter* proto = cursorPrototype();
    return proto ? proto->getWordLength() : 1;
}

int gcDataViewEditorWidget::getDataViewWordLength()
{
    if (!highlight)
        return 0;
    gcDataPresenter* proto = layout ? layout->getPresenterBase() : nullptr;
    return proto ? proto->getWordLength() : 1;
}

void gcDataViewEditorWidget::moveCursor(int a, unsigned sub) { setCursorPos(static_cast<unsigned>(a), sub, kCurrent); }

void gcDataViewEditorWidget::onKeyRight()
{
    int a = static_cast<int>(highlight->getCursorAddress());
    unsigned s = highlight->getCursorSubAddress();
    const unsigned m = static_cast<unsigned>(getMaxSubAddr());
    if (m != 0 && s + 1 <= m) {
        ++s;
    } else {
        if (m != 0)
            s = 0;
        a += getWordLength();
    }
    correctCursorAddr(a);
    moveCursor(a, s);
}

void gcDataViewEditorWidget::onKeyLeft()
{
    int a = static_cast<int>(highlight->getCursorAddress());
    unsigned s = highlight->getCursorSubAddress();
    const unsigned m = static_cast<unsigned>(getMaxSubAddr());
    if (m != 0 && s >= 1) {
        --s;
    } else {
        if (m != 0)
            s = m;
        a -= getWordLength();
    }
    correctCursorAddr(a);
    moveCursor(a, s);
}

void gcDataViewEditorWidget::onKeyUp()
{
    int a = static_cast<int>(highlight->getCursorAddress()) - getBytesPerLine();
    unsigned s = highlight->getCursorSubAddress();
    if (correctCursorAddr(a))
        s = 0;
    moveCursor(a, s);
}

void gcDataViewEditorWidget::onKeyDown()
{
    int a = static_cast<int>(highlight->getCursorAddress()) + getBytesPerLine();
    unsigned s = highlight->getCursorSubAddress();
    if (correctCursorAddr(a))
        s = static_cast<unsigned>(getMaxSubAddr());
    moveCursor(a, s);
}

void gcDataViewEditorWidget::onKeyPgUp()
{
    int a = static_cast<int>(highlight->getCursorAddress()) - (numLines - 1) * getBytesPerLine();
    unsigned s = highlight->getCursorSubAddress();
    if (correctCursorAddr(a))
        s = 0;
    moveCursor(a, s);
}

void gcDataViewEditorWidget::onKeyPgDn()
{
    int a = static_cast<int>(highlight->getCursorAddress()) + (numLines - 1) * getBytesPerLine();
    unsigned s = highlight->getCursorSubAddress();
    if (correctCursorAddr(a))
        s = static_cast<unsigned>(getMaxSubAddr());
    moveCursor(a, s);
}

void gcDataViewEditorWidget::onEditKey(char c)
{
    if (c == 0)
        return;
    gcDataPresenter* p = cursorPos();
    if (!p)
        return;
    if (p->handleEdit(c)) {
        trackingLocked = true;
        redrawAddress(p->getAddr());
        onKeyRight();
    }
}

int gcDataViewEditorWidget::getMaxScrollValue()
{
    int wl = getDataViewWordLength();
    if (wl < 1)
        wl = 1;
    return static_cast<int>(usedByteSize / static_cast<unsigned>(wl));
}

int gcDataViewEditorWidget::getCurrentScrollValue() { return startAdr; }

bool gcDataViewEditorWidget::correctCursorAddr(int& a)
{
    const long long start = usedByteStart;
    const long long lastWord = start + usedByteSize - getWordLength();
    if (a < start) {
        a = static_cast<int>(start);
        return true;
    }
    // Unsigned comparison: a negative address counts as large.
    if (static_cast<unsigned long long>(static_cast<unsigned>(a)) >= static_cast<unsigned long long>(lastWord)) {
        a = static_cast<int>(lastWord);
        return true;
    }
    return false;
}

void gcDataViewEditorWidget::makeSureAddressVisible(int addr)
{
    const int w = getDataViewWordLength();
    if (w <= 0)
        return;
    const int base = static_cast<int>(usedByteStart / static_cast<unsigned>(w));
    int v = scrollBar ? scrollBar->value() : startAdr - base;
    // A step that does not move the view (no cells per line, or a limit
    // reached) ends the search instead of looping.
    while (v + base > addr / w) {
        const int next = scrollLineUp(v);
        if (next == v)
            break;
        v = next;
    }
    while ((static_cast<long long>(cellsPerLine) * numLines + v + base) * w <= addr && v < getMaxScrollValue()) {
        const int next = scrollLineDn(v);
        if (next == v)
            break;
        v = next;
    }
    setStartAdr(v);
    if (scrollBar)
        scrollBar->setValue(v);
}

int gcDataViewEditorWidget::scrollLineUp(int v)
{
    const int w = getDataViewWordLength();
    return std::max(0, v - (w > 0 ? getBytesPerLine() / w : 0));
}

int gcDataViewEditorWidget::scrollLineDn(int v)
{
    const int w = getDataViewWordLength();
    return std::min(getMaxScrollValue(), v + (w > 0 ? getBytesPerLine() / w : 0));
}

gcDataPresenter* gcDataViewEditorWidget::cursorPos()
{
    if (!highlight)
        return nullptr;
    const int a = static_cast<int>(highlight->getCursorAddress());
    if (cursorContext == kDataView)
        return getDataViewPresenter(a);
    if (cursorContext == kAsciiView)
        return getAsciiViewPresenter(a);
    return nullptr;
}

void gcDataViewEditorWidget::mousePressEvent(QMouseEvent* event)
{
    gcDataViewContentWidget::mousePressEvent(event);
    if (event->isAccepted() || !highlight || preventEdit())
        return;
    event->accept();
    const QPoint pos = event->position().toPoint();
    handleMouseMotion(pos.x(), pos.y());
    if (event->button() != Qt::LeftButton)
        return;
    trackingLocked = !trackingLocked;
    const int a = highlight->getMousePointingAdr();
    if (a >= 0 && !preventEdit()) {
        if (highlight->mousePointsToAsciiView())
            setCursorPos(static_cast<unsigned>(a), 0, kAsciiView);
        else if (highlight->mousePointsToDataView())
            setCursorPos(static_cast<unsigned>(a), 0, kDataView);
    }
}

void gcDataViewEditorWidget::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    switch (event->key()) {
    case Qt::Key_Right:
        onKeyRight();
        return;
    case Qt::Key_Left:
    case Qt::Key_Backspace:
        onKeyLeft();
        return;
    case Qt::Key_Up:
        onKeyUp();
        return;
    case Qt::Key_Down:
        onKeyDown();
        return;
    case Qt::Key_PageUp:
        onKeyPgUp();
        return;
    case Qt::Key_PageDown:
        onKeyPgDn();
        return;
    default:
        break;
    }
    if (preventEdit())
        return;
    const QString text = event->text();
    const char c = text.isEmpty() ? 0 : text.at(0).toLatin1();
    onEditKey(text.isEmpty() || text.at(0).unicode() > 0xFF ? 0 : c);
}
