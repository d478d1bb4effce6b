#include "gcDataViewLayout.h"

#include "gcDataPresenter.h"

gcDataViewLayout::gcDataViewLayout() = default;

gcDataViewLayout::~gcDataViewLayout()
{
    delete presenterBase;
    delete adrOffsetPresenter;
    delete adrAbsPresenter;
    delete addrCurrentPresenter;
    delete asciiViewPresenter;
}

QString gcDataViewLayout::getLayoutName() { return layoutName; }
gcDataPresenter* gcDataViewLayout::getPresenterBase() { return presenterBase; }
gcDataPresenter* gcDataViewLayout::getAdrOffsetPresenter() { return adrOffsetPresenter; }
gcDataPresenter* gcDataViewLayout::getAdrAbsPresenter() { return adrAbsPresenter; }
gcDataPresenter* gcDataViewLayout::getAddrCurrentPresenter() { return addrCurrentPresenter; }
gcDataPresenter* gcDataViewLayout::getAsciiViewPresenter() { return asciiViewPresenter; }
int gcDataViewLayout::getBufferOrganize() { return bufferOrganize; }

gcDataViewLayoutHex8::gcDataViewLayoutHex8()
{
    layoutName = QStringLiteral("hex8");
    bufferOrganize = 0;
    presenterBase = new gcDataPresenterHex8(0, 0, nullptr);
    adrOffsetPresenter = new gcDataPresenterAdr8(0, 0, nullptr);
    adrAbsPresenter = new gcDataPresenterAdr32(0, 0, nullptr);
    addrCurrentPresenter = new gcDataPresenterAdr32(0, 0, nullptr);
    asciiViewPresenter = new gcDataPresenterAscii(0, 0, nullptr);
}

int gcDataViewLayoutHex8::numLineEntrys() { return 16; }

gcDataViewLayoutHex16::gcDataViewLayoutHex16()
{
    layoutName = QStringLiteral("hex16 (little endian)");
    bufferOrganize = 1;
    presenterBase = new gcDataPresenterHex16(0, 0, nullptr);
    adrOffsetPresenter = new gcDataPresenterAdr16(0, 0, nullptr);
    adrAbsPresenter = new gcDataPresenterAdr32(0, 0, nullptr);
    addrCurrentPresenter = new gcDataPresenterAdr32(0, 0, nullptr);
    asciiViewPresenter = new gcDataPresenterAscii(0, 0, nullptr);
}

int gcDataViewLayoutHex16::numLineEntrys() { return 8; }

gcDataViewLayoutHex16BE::gcDataViewLayoutHex16BE()
{
    layoutName = QStringLiteral("hex16 (big endian)");
    bufferOrganize = 1;
    presenterBase = new gcDataPresenterHex16BE(0, 0, nullptr);
    adrOffsetPresenter = new gcDataPresenterAdr16(0, 0, nullptr);
    adrAbsPresenter = new gcDataPresenterAdr32(0, 0, nullptr);
    addrCurrentPresenter = new gcDataPresenterAdr32(0, 0, nullptr);
    asciiViewPresenter = new gcDataPresenterAscii(0, 0, nullptr);
}

int gcDataViewLayoutHex16BE::numLineEntrys() { return 8; }

gcDataViewLayoutJedec1::gcDataViewLayoutJedec1()
{
    layoutName = QStringLiteral("jedec (16vX)");
    bufferOrganize = 4;
    presenterBase = new gcDataPresenterContentJedec1(0, 0, nullptr);
    adrAbsPresenter = new gcDataPresenterAdr32(0, 0, nullptr);
}

int gcDataViewLayoutJedec1::numLineEntrys() { return 8; }
