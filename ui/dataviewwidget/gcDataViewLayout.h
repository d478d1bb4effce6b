#pragma once
// How a buffer is shown: the presenter prototypes of the data cells, column
// headers, line addresses and ASCII column, the cells per line at a fixed
// line width and the buffer organisation the view stands for.

#include <QString>

class gcDataPresenter;

class gcDataViewLayout {
public:
    gcDataViewLayout();
    gcDataViewLayout(const gcDataViewLayout&) = delete;
    gcDataViewLayout& operator=(const gcDataViewLayout&) = delete;
    virtual ~gcDataViewLayout();

    virtual QString getLayoutName();
    virtual gcDataPresenter* getPresenterBase();
    virtual gcDataPresenter* getAdrOffsetPresenter();
    virtual gcDataPresenter* getAdrAbsPresenter();
    virtual gcDataPresenter* getAddrCurrentPresenter();
    virtual gcDataPresenter* getAsciiViewPresenter();
    virtual int numLineEntrys() = 0;
    virtual int getBufferOrganize();

protected:
    gcDataPresenter* presenterBase = nullptr;
    gcDataPresenter* adrOffsetPresenter = nullptr;
    gcDataPresenter* adrAbsPresenter = nullptr;
    gcDataPresenter* addrCurrentPresenter = nullptr;
    gcDataPresenter* asciiViewPresenter = nullptr;
    QString layoutName = QStringLiteral("template layout");
    int bufferOrganize = 5;
};

class gcDataViewLayoutHex8 : public gcDataViewLayout {
public:
    gcDataViewLayoutHex8();
    int numLineEntrys() override;
};

class gcDataViewLayoutHex16 : public gcDataViewLayout {
public:
    gcDataViewLayoutHex16();
    int numLineEntrys() override;
};

class gcDataViewLayoutHex16BE : public gcDataViewLayout {
public:
    gcDataViewLayoutHex16BE();
    int numLineEntrys() override;
};

class gcDataViewLayoutJedec1 : public gcDataViewLayout {
public:
    gcDataViewLayoutJedec1();
    int numLineEntrys() override;
};
