#include "gcGlobalConfig.h"

namespace {

struct Rgb {
    int r, g, b;
};

struct LogKindDefaults {
    Rgb text, background, blinkStep;
};

constexpr std::array<LogKindDefaults, 4> kLogKindDefaults{{
    {{0, 0, 0}, {225, 225, 225}, {6, 0, 6}},       // info
    {{200, 50, 50}, {225, 225, 225}, {6, 6, 6}},   // warning
    {{255, 200, 0}, {100, 0, 0}, {6, 0, 0}},       // error
    {{255, 255, 255}, {100, 125, 125}, {0, 6, 6}}, // detail
}};

// Data view colour sets, indexed [set][colour].
constexpr std::array<std::array<Rgb, 12>, 3> kDataViewColors{{
    {{{200, 200, 200},
      {200, 200, 200},
      {200, 200, 200},
      {238, 238, 230},
      {238, 238, 230},
      {55, 55, 55},
      {55, 55, 55},
      {0, 0, 0},
      {255, 255, 255},
      {240, 240, 240},
      {255, 255, 255},
      {240, 240, 240}}},
    // clang-format off
    {{{218, 218, 218}, {218, 218, 218}, {218, 218, 218}, {218, 218, 218}, {218, 218, 218},
      {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {240, 240, 240},
      {240, 240, 240}, {240, 240, 240}}},
    {{{220, 220, 220}, {220, 220, 220}, {220, 220, 220}, {230, 230, 230}, {230, 230, 230},
      {180, 180, 180}, {180, 180, 180}, {180, 180, 180}, {180, 180, 180}, {235, 235, 235},
      {235, 235, 235}, {235, 235, 235}}},
    // clang-format on
}};

QColor toColor(Rgb c) { return QColor(c.r, c.g, c.b); }

} // namespace

gcMessagesLogConfig::gcMessagesLogConfig() { setDefaults(); }

void gcMessagesLogConfig::setDefaults()
{
    for (std::size_t k = 0; k < kindColors.size(); ++k) {
        kindColors[k].textColor = toColor(kLogKindDefaults[k].text);
        kindColors[k].backgroundColor = toColor(kLogKindDefaults[k].background);
        kindColors[k].blinkStep = toColor(kLogKindDefaults[k].blinkStep);
    }
    blinkInterval = 20;
}

gcDataViewConfig::gcDataViewConfig() { setDefaults(); }

void gcDataViewConfig::setDefaults()
{
    for (std::size_t s = 0; s < colorSets.size(); ++s)
        for (std::size_t i = 0; i < colorSets[s].colors.size(); ++i)
            colorSets[s].colors[i] = toColor(kDataViewColors[s][i]);
    extraColor1 = QColor(255, 0, 0);
    extraColor2 = QColor(255, 255, 255);
    initialBufferSize = 0x400000;
    font = QFont(QStringLiteral("fixed"), 10, QFont::Normal, false);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    fixedCellsPerLine = false;
}

gcPluginConfig::gcPluginConfig() { setDefaults(); }

void gcPluginConfig::setDefaults() { pluginDirectory = QStringLiteral("./"); }

gcGlobalConfig::gcGlobalConfig() { setDefaults(); }

void gcGlobalConfig::setDefaults()
{
    messagesLog.setDefaults();
    dataView.setDefaults();
    plugin.setDefaults();
}
