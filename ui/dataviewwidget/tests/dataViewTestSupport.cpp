#include "dataViewTestSupport.h"

#include "gcAddLog.h"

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
