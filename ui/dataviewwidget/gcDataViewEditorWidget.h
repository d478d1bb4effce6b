#pragma once
// The painted buffer view as an editor: a keyboard cursor moving digit by
// digit, word, line and page; typed characters written straight into the
// buffer by the presenter under the cursor; clicks that place the cursor;
// a 10 ms timer that pulses the block cursor.

#include "gcDataViewContentWidget.h"

class QTimer;

class gcDataViewEditorWidget : public gcDataViewContentWidget {
    Q_OBJECT
public:
    gcDataViewEditorWidget(QWidget* parent, QString name);
    ~gcDataViewEditorWidget() override;

    void setScrollBar(QScrollBar* bar) override;
    bool preventMouseTracking() override;
    void handleCursorBlink() override;

    virtual void setCursorPos(unsigned addr, unsigned subAddr, QString context);
    virtual void setReadOnly(bool readOnly);
    virtual bool isReadOnly();
    // True while read-only or without keyboard focus.
    virtual bool preventEdit();
    virtual void onKeyRight();
    virtual void onKeyLeft();
    virtual void onKeyUp();
    virtual void onKeyDown();
    virtual void onKeyPgUp();
    virtual void onKeyPgDn();
    virtual void onEditKey(char c);
    virtual int getMaxScrollValue();
    virtual int getCurrentScrollValue();
    virtual int getMaxSubAddr();
    virtual int getWordLength();
    virtual int getDataViewWordLength();
    // Clamps into the used range; true when it clamped.
    virtual bool correctCursorAddr(int& addr);
    virtual void makeSureAddressVisible(int addr);
    virtual int scrollLineUp(int v);
    virtual int scrollLineDn(int v);

    // The presenter holding the cursor, or null.
    gcDataPresenter* cursorPos();
    QString getCursorContext() const { return cursorContext; }
    bool isTrackingLocked() const { return trackingLocked; }
    QTimer* getCursorTimer() { return cursorTimer; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The prototype of the cell kind in the cursor's area.
    gcDataPresenter* cursorPrototype();
    void moveCursor(int addr, unsigned sub);

    QString cursorContext = QStringLiteral("dataView");
    bool trackingLocked = false;
    QScrollBar* scrollBar = nullptr;
    QTimer* cursorTimer = nullptr;
    bool readOnly = false;
};
