#include "formPixmaps.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace formPixmaps {

namespace {

QPixmap blank(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

} // namespace

QPixmap tool(Tool which)
{
    QPixmap p = blank(22, 22);
    QPainter g(&p);
    const QColor ink(0, 0, 0x83);
    const QColor grey(0x83, 0x81, 0x83);
    g.setPen(ink);
    switch (which) {
    case Tool::New:
        g.setBrush(Qt::white);
        g.drawRect(5, 2, 11, 17);
        break;
    case Tool::Open:
        g.setBrush(QColor(230, 200, 90));
        g.drawRect(2, 7, 17, 11);
        g.drawLine(4, 7, 7, 4);
        break;
    case Tool::Save:
    case Tool::SaveLog:
        g.setBrush(grey);
        g.drawRect(3, 3, 15, 15);
        g.setBrush(Qt::white);
        g.drawRect(6, 3, 9, 6);
        if (which == Tool::SaveLog) {
            g.setPen(QColor(0, 120, 0));
            g.drawLine(7, 13, 14, 13);
            g.setPen(QColor(200, 0, 0));
            g.drawLine(7, 15, 14, 15);
        }
        break;
    case Tool::Undo:
    case Tool::Redo: {
        QPainterPath arc;
        arc.moveTo(which == Tool::Undo ? 17 : 4, 15);
        arc.quadTo(11, 2, which == Tool::Undo ? 4 : 17, 10);
        g.drawPath(arc);
        break;
    }
    case Tool::Cut:
        g.drawEllipse(3, 13, 5, 5);
        g.drawEllipse(13, 13, 5, 5);
        g.drawLine(7, 13, 15, 3);
        g.drawLine(14, 13, 6, 3);
        break;
    case Tool::Copy:
        g.setBrush(Qt::white);
        g.drawRect(3, 3, 10, 12);
        g.drawRect(8, 7, 10, 12);
        break;
    case Tool::Paste:
        g.setBrush(grey);
        g.drawRect(4, 4, 13, 15);
        g.setBrush(Qt::white);
        g.drawRect(8, 8, 10, 12);
        break;
    case Tool::Find:
        g.drawEllipse(3, 3, 10, 10);
        g.drawLine(12, 12, 18, 18);
        break;
    case Tool::Clear:
        g.setBrush(Qt::white);
        g.drawRect(4, 3, 13, 16);
        g.setPen(grey);
        g.drawLine(6, 6, 15, 16);
        g.drawLine(15, 6, 6, 16);
        break;
    }
    return p;
}

QPixmap topicIcon(int width, int height, const QString& text, int greyLevels)
{
    QPixmap p(width, height);
    QPainter g(&p);
    const int levels = std::max(2, greyLevels);
    for (int i = 0; i < levels; ++i) {
        const int v = 250 - i * (150 / (levels - 1));
        g.fillRect(i * width / levels, 0, width / levels + 1, height, QColor(v, v, v));
    }
    g.setPen(Qt::black);
    g.drawText(QRect(0, 0, width, height), Qt::AlignCenter, text);
    return p;
}

QPixmap workspaceBackground()
{
    QPixmap p(76, 76);
    QPainter g(&p);
    static constexpr int tones[7] = {200, 192, 184, 176, 168, 160, 152};
    for (int i = 0; i < 7; ++i)
        g.fillRect(0, i * 11, 76, 11, QColor(tones[i], tones[i], tones[i]));
    return p;
}

QPixmap defaultProgrammer()
{
    QPixmap p(100, 100);
    p.fill(QColor(210, 210, 210));
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(QColor(90, 90, 110));
    g.drawRect(10, 30, 80, 45);
    g.setBrush(QColor(40, 40, 40));
    g.drawRect(35, 40, 30, 20);
    return p;
}

QPixmap defaultDeviceAction()
{
    QPixmap p(100, 100);
    p.fill(QColor(210, 210, 210));
    QPainter g(&p);
    g.setBrush(QColor(30, 30, 30));
    g.drawRect(30, 15, 40, 70);
    g.setPen(QColor(180, 180, 180));
    for (int y = 20; y < 85; y += 8) {
        g.drawLine(22, y, 30, y);
        g.drawLine(70, y, 78, y);
    }
    return p;
}

} // namespace formPixmaps
