#pragma once
// Base of a device option page: a widget that shows settings a device keeps
// in its own buffer. takeSettings() fills the controls from the device with
// write-back suppressed; every later user change reaches makeSettings().
// Small diamond marks left of a group of options say what kind they are.

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class QPoint;
class gcDeviceAccess;
class gcDeviceOptionWidgetBase;

// A coloured mark painted on the page to the left of one widget.
class gcDeviceOptionMark : public QObject {
    Q_OBJECT
public:
    enum direction {
        actionControl = 0,   // yellow diamond
        unmarkedLeft = 1,    // nothing drawn
        unmarkedRight = 2,   // nothing drawn
        deviceDependent = 3, // green and red diamond
        deviceDependentAlt = 4,
    };

    gcDeviceOptionMark(QWidget* widget, direction dir, int dx, int dy);

    virtual void paintMark(QPainter* painter);
    // Page coordinates; (0, 0, -1, -1) without a widget or picture.
    virtual QRect getRect();
    virtual QString getToolTipMessage();

    // The 16 x 16 pictures of the two mark kinds.
    static QPixmap actionPicture();
    static QPixmap devicePicture();

private:
    int dx;
    int dy;
    QWidget* widget;
    std::optional<QPixmap> picture;
    direction dir;
    QString toolTipText;
};

// Shows the tip of the mark under the pointer.
class gcOptionMarkToolTip {
public:
    explicit gcOptionMarkToolTip(gcDeviceOptionWidgetBase* page);
    virtual ~gcOptionMarkToolTip() = default;

    // Shows the tip of the first mark containing pos; false when none does.
    virtual bool maybeTip(const QPoint& pos);
    // Text and place of the tip at pos, without showing it.
    bool tipAt(const QPoint& pos, QString& text, QRect& rect);

private:
    gcDeviceOptionWidgetBase* page;
};

class gcDeviceOptionWidgetBase : public QWidget {
    Q_OBJECT
public:
    gcDeviceOptionWidgetBase(QWidget* parent, const char* name);
    ~gcDeviceOptionWidgetBase() override;

    virtual bool setDevice(gcDeviceAccess* device);
    virtual void paintChildMarks(QPainter* painter);
    // Takes ownership; a null mark is ignored.
    virtual void addOptionMark(gcDeviceOptionMark* mark);
    // Null means the page itself. Dangerous tints the background red.
    virtual void markDangerous(QWidget* widget, bool dangerous);
    virtual void preventMakeSettings(bool prevent);
    virtual QList<gcDeviceOptionMark*>* getOptionMarks();

    bool isMakeSettingsPrevented() const { return preventFlag; }

public slots:
    virtual void makeSettings();
    virtual void takeSettings();

protected slots:
    virtual void uiOptionChanged();
    virtual void uiOptionChanged(bool);
    virtual void uiOptionChanged(int);
    virtual void uiOptionChanged(const QString&);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    gcOptionMarkToolTip* toolTip;
    QList<gcDeviceOptionMark*> marks;
    bool preventFlag = false;
};
