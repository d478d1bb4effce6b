#pragma once
// Global UI configuration: message log colours, data view colours and font,
// initial buffer size and plug-in directory. Not persisted; every run starts
// from the defaults set here.

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>

// Colours and blinking of the message log.
class gcMessagesLogConfig {
public:
    struct sColorSet {
        QColor textColor;
        QColor backgroundColor;
        QColor blinkStep; // per-channel step added at each blink tick
    };

    gcMessagesLogConfig();
    void setDefaults();

    std::array<sColorSet, 4> kindColors; // 0 info, 1 warning, 2 error, 3 detail
    int blinkInterval = 20;              // ms
};

// One colour set of the data view presenters.
class gcDataViewColorSet {
public:
    std::array<QColor, 12> colors;
};

// Colours, font and initial buffer of the data view.
class gcDataViewConfig {
public:
    gcDataViewConfig();
    void setDefaults();

    std::array<gcDataViewColorSet, 3> colorSets;
    QColor extraColor1;
    QColor extraColor2;
    uint32_t initialBufferSize = 0x400000;
    QFont font;
    bool fixedCellsPerLine = false;
};

class gcPluginConfig {
public:
    gcPluginConfig();
    void setDefaults();

    QString pluginDirectory;
};

class gcGlobalConfig {
public:
    gcGlobalConfig();
    void setDefaults();

    gcMessagesLogConfig messagesLog;
    gcDataViewConfig dataView;
    gcPluginConfig plugin;
};
