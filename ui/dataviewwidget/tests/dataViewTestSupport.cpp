#include "dataViewTestSupport.h"

#include "gcAddLog.h"

#include <QFont>

gcMainProgDataExchange* gpGlobal = nullptr;

QStringList& logLines()
{
    static QStringList lines;
    return lines;
}

void clearLog() { logLines().clear(); }

QStringList logLinesWith(const QString& text)
{
    QStringList out;
    for (const QString& l : logLines())
        if (l.contains(text))
            out << l;
    return out;
}

void gcAddLog(QString text, int level) { logLines() << QString::number(level) + " " + text; }

HubScope::HubScope() : previous(gpGlobal)
{
    qtTestApp();
    gpGlobal = &hub;
    // One font for every run, whatever "fixed" resolves to on the machine.
    QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    config().dataView.font = font;
    clearLog();
}

HubScope::~HubScope() { gpGlobal = previous; }

std::vector<unsigned char> countingBytes(std::size_t n)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i);
    return v;
}
