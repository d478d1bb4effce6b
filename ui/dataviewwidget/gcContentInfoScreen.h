#pragma once
// Floating panel (320 x 240, larger for a wide font) drawn over the centre of a buffer view: the byte
// address last highlighted and its cell's value in hex, decimal, binary and
// as a character, over the view redrawn in the dimmed colour set. Not a
// widget: the owner feeds it, paints it and passes it mouse events.

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QColor;
class QMouseEvent;
class QPainter;
class gcContentInfoScreen;
class gcDataViewContentWidget;

// A small icon button in the panel's top right corner.
class gcContentInfoScreenButton : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the icon.
    gcContentInfoScreenButton(gcContentInfoScreen* screen, QPixmap* icon);
    ~gcContentInfoScreenButton() override;

    virtual void setPos(int x, int y);
    virtual QSize sizeHint();
    // In the owner widget's coordinates.
    virtual QRect getRect();
    virtual void paint(QPainter& p);
    // Returns whether the pointer is over the button.
    virtual bool handleMouseEvent(QMouseEvent& e);

    bool isHover() const { return hover; }

signals:
    void clicked();

private:
    QRect buttonRect{0, 0, -1, -1};
    QPixmap* icon;
    gcContentInfoScreen* ownerScreen;
    bool hover = false;
};

class gcContentInfoScreen {
public:
    explicit gcContentInfoScreen(gcDataViewContentWidget* owner);
    gcContentInfoScreen(const gcContentInfoScreen&) = delete;
    gcContentInfoScreen& operator=(const gcContentInfoScreen&) = delete;
    virtual ~gcContentInfoScreen();

    // Centred in the owner; empty when the owner is smaller than the panel.
    virtual QRect getRect();
    virtual void setCurrentAddrAndValue(unsigned addr, unsigned long value);
    virtual void updateButton(gcContentInfoScreenButton* b);
    virtual void paint(QPixmap* target);
    virtual bool handleMouseEvent(QMouseEvent& e);
    virtual void paintContent(QPixmap* target);
    virtual void paintShadedText(QPainter& p, int x, int y, QString text, QColor* colors);

    gcContentInfoScreenButton* getCloseButton() { return closeButton; }
    gcContentInfoScreenButton* getMoveButton() { return moveButton; }
    QPixmap* getInfoPixmap() { return infoPixmap; }
    unsigned getCurrentAddr() const { return currentAddr; }
    unsigned long getCurrentValue() const { return currentValue; }
    // The texts of the value lines: hex (with 0x), decimal, binary, quoted character.
    static QStringList valueTexts(unsigned long value);

    // The smallest panel; a wider or taller font makes it larger.
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    // The panel's fonts and where its texts go, measured from the fonts.
    struct TextLayout {
        int titleY;
        int addressY;
        int firstValueY;
        int rowStep;
        int valueX;
        QSize size;
    };
    static QFont titleFont();
    static QFont textFont();
    static TextLayout measure();

private:
    TextLayout textLayout;
    QPixmap* infoPixmap;
    unsigned currentAddr = 0;
    unsigned long currentValue = 0;
    gcDataViewContentWidget* contentWidget;
    gcContentInfoScreenButton* closeButton = nullptr;
    gcContentInfoScreenButton* moveButton = nullptr;
};
