#pragma once
// The message log: numbered lines coloured by their kind, blinking lines,
// a bound after which the log clears itself, and the warning before that.

#include "uiMessagesWidgetBase.h"

#include <QColor>
#include <QTreeWidgetItem>

#include <cstdint>
#include <vector>

class QTimer;
class gcMessagesLogConfigEntry;

// One line of the log.
class gcLogTextListItem : public QTreeWidgetItem {
public:
    gcLogTextListItem(QTreeWidget* parent, int level, unsigned lineNumber);

    // Orders by line number, oldest first, whatever the column.
    bool operator<(const QTreeWidgetItem& other) const override;
    // Text and background of the line's kind, read from the configuration.
    QVariant data(int column, int role) const override;
    // One step of the background pulse.
    virtual void doBlink();

    uint32_t getLineNumber() const { return lineNumber; }
    int getLevel() const { return level; }
    QColor getBlinkColor() const { return blinkColor; }
    void repaint() { emitDataChanged(); }

private:
    uint32_t lineNumber;
    int level;
    QColor blinkColor;
    QColor blinkStep;
    int redDirection = 1;
    int greenDirection = 1;
    int blueDirection = 1;
};

class gcMessagesWidget : public uiMessagesWidgetBase {
    Q_OBJECT
public:
    gcMessagesWidget(QWidget* parent, QString name);
    ~gcMessagesWidget() override;

    static constexpr int kLevelKindMask = 127;
    static constexpr int kLevelBlink = 128;

    void uiClearMessages() override;
    void uiSaveMessages() override;
    void uiConfigureMessages() override;

    virtual void clearLog();
    virtual void saveLog();
    virtual void addLog(QString text, int level);
    virtual void updateButtons();
    virtual void updateLineNumbers();
    virtual void setShowLineNumbers(bool show);
    virtual bool getShowLineNumbers();
    // The log needs a bound of at least 1: smaller values are raised to 1.
    virtual void setMaxMessages(int max);
    virtual int getMaxMessages();
    virtual void setWarnBeforeAutoclear(bool warn);
    virtual bool getWarnBeforeAutoclear();

    uint32_t getLineCount() const { return lineCount; }
    QTimer* getBlinkTimer() const { return blinkTimer; }
    const std::vector<gcLogTextListItem*>& getBlinkItems() const { return blinkItems; }

public slots:
    virtual void applySettingsFromDialog(gcMessagesLogConfigEntry* page);
    virtual void applySettingsToDialog(gcMessagesLogConfigEntry* page);

protected slots:
    virtual void handleBlink();

private:
    uint32_t lineCount = 0;
    QTimer* blinkTimer = nullptr;
    std::vector<gcLogTextListItem*> blinkItems; // entries owned by the list
    bool warnBeforeAutoclear = true;
    bool showLineNumbers = true;
    int maxMessages = 1000;
};
