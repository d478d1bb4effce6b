#include "gcDeviceOptionWidgetBase.h"

#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QToolTip>

#include <cstdlib>
#include <iostream>

namespace {

// Diamond with a black outline and centre line; row 0 stays transparent.
QPixmap diamond(QColor left, QColor right)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QColor black(0, 0, 0);
    for (int r = 1; r <= 15; ++r) {
        const int w = 7 - std::abs(r - 8);
        if (w < 0)
            continue;
        for (int c = 8 - w + 1; c < 8; ++c)
            img.setPixelColor(c, r, left);
        for (int c = 9; c < 8 + w; ++c)
            img.setPixelColor(c, r, right);
        img.setPixelColor(8 - w, r, black);
        img.setPixelColor(8, r, black);
        img.setPixelColor(8 + w, r, black);
    }
    return QPixmap::fromImage(img);
}

} // namespace

// --- gcDeviceOptionMark ---

gcDeviceOptionMark::gcDeviceOptionMark(QWidget* w, direction d, int x, int y)
    : QObject(nullptr), dx(x), dy(y), widget(w), dir(d), toolTipText("No help available.")
{
    switch (d) {
    case actionControl:
        toolTipText = tr("Theese options are action controlls.");
        picture = actionPicture();
        break;
    case deviceDependent:
    case deviceDependentAlt:
        toolTipText = tr("Theese options are device dependent. You can read out and program them.");
        picture = devicePicture();
        break;
    case unmarkedLeft:
    case unmarkedRight:
    default:
        toolTipText = tr("No help available.");
        break;
    }
}

QPixmap gcDeviceOptionMark::actionPicture() { return diamond(QColor(0xFF, 0xEE, 0x00), QColor(0xFF, 0xEE, 0x00)); }

QPixmap gcDeviceOptionMark::devicePicture() { return diamond(QColor(0x00, 0xFF, 0x15), QColor(0xFF, 0x00, 0x00)); }

QRect gcDeviceOptionMark::getRect()
{
    if (!widget || !picture)
        return QRect(0, 0, -1, -1);
    const QPoint p = widget->pos();
    const int w = picture->width();
    const int h = picture->height();
    const int left = p.x() - 5 - w + dx;
    const int top = dy != 0 ? p.y() + (h >> 1) + dy : p.y() + (widget->height() >> 1) - (h >> 1);
    return QRect(left, top, w, h);
}

void gcDeviceOptionMark::paintMark(QPainter* painter)
{
    if (!painter || !widget || !picture)
        return;
    painter->drawPixmap(getRect().topLeft(), *picture);
}

QString gcDeviceOptionMark::getToolTipMessage() { return toolTipText; }

// --- gcOptionMarkToolTip ---

gcOptionMarkToolTip::gcOptionMarkToolTip(gcDeviceOptionWidgetBase* p) : page(p) {}

bool gcOptionMarkToolTip::tipAt(const QPoint& pos, QString& text, QRect& rect)
{
    if (!page || !page->getOptionMarks())
        return false;
    for (gcDeviceOptionMark* mark : *page->getOptionMarks()) {
        const QRect r = mark->getRect();
        if (r.contains(pos)) {
            text = mark->getToolTipMessage();
            rect = r;
            return true;
        }
    }
    return false;
}

bool gcOptionMarkToolTip::maybeTip(const QPoint& pos)
{
    QString text;
    QRect rect;
    if (!tipAt(pos, text, rect))
        return false;
    QToolTip::showText(page->mapToGlobal(pos), text, page, rect);
    return true;
}

// --- gcDeviceOptionWidgetBase ---

gcDeviceOptionWidgetBase::gcDeviceOptionWidgetBase(QWidget* parent, const char* name)
    : QWidget(parent), toolTip(new gcOptionMarkToolTip(this))
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

gcDeviceOptionWidgetBase::~gcDeviceOptionWidgetBase()
{
    qDeleteAll(marks);
    marks.clear();
    delete toolTip;
}

bool gcDeviceOptionWidgetBase::setDevice(gcDeviceAccess*) { return false; }

void gcDeviceOptionWidgetBase::makeSettings() {}

void gcDeviceOptionWidgetBase::takeSettings()
{
    preventMakeSettings(true);
    preventMakeSettings(false);
}

void gcDeviceOptionWidgetBase::uiOptionChanged()
{
    std::cerr << "uiOptionChanged()" << std::endl;
    if (!preventFlag)
        makeSettings();
}

void gcDeviceOptionWidgetBase::uiOptionChanged(bool) { uiOptionChanged(); }
void gcDeviceOptionWidgetBase::uiOptionChanged(int) { uiOptionChanged(); }
void gcDeviceOptionWidgetBase::uiOptionChanged(const QString&) { uiOptionChanged(); }

void gcDeviceOptionWidgetBase::paintChildMarks(QPainter* painter)
{
    if (!painter)
        return;
    for (gcDeviceOptionMark* mark : marks)
        mark->paintMark(painter);
}

void gcDeviceOptionWidgetBase::addOptionMark(gcDeviceOptionMark* mark)
{
    if (mark)
        marks.append(mark);
}

void gcDeviceOptionWidgetBase::markDangerous(QWidget* widget, bool dangerous)
{
    if (!widget)
        widget = this;
    if (dangerous) {
        QPalette pal = widget->palette();
        QColor c = pal.color(widget->backgroundRole());
        c.setRed(255);
        pal.setColor(widget->backgroundRole(), c);
        widget->setPalette(pal);
    } else {
        widget->setPalette(QPalette());
    }
}

void gcDeviceOptionWidgetBase::preventMakeSettings(bool prevent) { preventFlag = prevent; }

QList<gcDeviceOptionMark*>* gcDeviceOptionWidgetBase::getOptionMarks() { return &marks; }

void gcDeviceOptionWidgetBase::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    paintChildMarks(&painter);
}

bool gcDeviceOptionWidgetBase::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!toolTip->maybeTip(help->pos())) {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}
