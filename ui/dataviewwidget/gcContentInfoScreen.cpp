#include "gcContentInfoScreen.h"

#include "gcDataPresenter.h"
#include "gcDataViewContentWidget.h"
#include "gcGlobalConfig.h"

#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kIcon = 11;
const QColor kRed(0xFF, 0x00, 0x00);

QPixmap* closeIcon()
{
    QImage img(kIcon, kIcon, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int i = 0; i < kIcon; ++i) {
        img.setPixelColor(i, i, kRed);
        img.setPixelColor(kIcon - 1 - i, i, kRed);
    }
    return new QPixmap(QPixmap::fromImage(img));
}

QPixmap* moveIcon()
{
    QImage img(kIcon, kIcon, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int r : {1, 2, 8, 9})
        for (int c : {1, 2, 8, 9})
            img.setPixelColor(c, r, kRed);
    img.setPixelColor(5, 4, kRed);
    for (int c = 4; c <= 6; ++c)
        img.setPixelColor(c, 5, kRed);
    img.setPixelColor(5, 6, kRed);
    return new QPixmap(QPixmap::fromImage(img));
}

QFont panelFont(int points)
{
    QFont f(QStringLiteral("typewriter"), points, 75, false);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    return f;
}

} // namespace

// --- gcContentInfoScreenButton ---

gcContentInfoScreenButton::gcContentInfoScreenButton(gcContentInfoScreen* screen, QPixmap* i)
    : QObject(nullptr), icon(i), ownerScreen(screen)
{
}

gcContentInfoScreenButton::~gcContentInfoScreenButton() { delete icon; }

void gcContentInfoScreenButton::setPos(int x, int y)
{
    if (icon)
        buttonRect = QRect(x, y, icon->width(), icon->height());
    else
        buttonRect = QRect(0, 0, -1, -1);
}

QSize gcContentInfoScreenButton::sizeHint() { return icon ? icon->size() : QSize(16, 16); }

QRect gcContentInfoScreenButton::getRect()
{
    if (buttonRect.isEmpty() || !ownerScreen)
        return buttonRect;
    return buttonRect.translated(ownerScreen->getRect().topLeft());
}

void gcContentInfoScreenButton::paint(QPainter& p)
{
    const QRect g = getRect();
    if (!ownerScreen || g.isEmpty())
        return;
    if (hover)
        p.fillRect(g, QColor(255, 255, 255));
    if (icon)
        p.drawPixmap(g.topLeft(), *icon);
    p.setPen(QColor(0, 0, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(g);
}

bool gcContentInfoScreenButton::handleMouseEvent(QMouseEvent& e)
{
    const QRect g = getRect();
    const QPoint pos = e.position().toPoint();
    if (e.type() == QEvent::MouseMove) {
        if (g.contains(pos)) {
            hover = true;
            if (ownerScreen)
                ownerScreen->updateButton(this);
        } else if (hover) {
            hover = false;
            if (ownerScreen)
                ownerScreen->updateButton(this);
        }
    } else if (e.type() == QEvent::MouseButtonPress && g.contains(pos)) {
        emit clicked();
        return true;
    }
    return hover;
}

// --- gcContentInfoScreen ---

QFont gcContentInfoScreen::titleFont() { return panelFont(20); }

QFont gcContentInfoScreen::textFont() { return panelFont(15); }

gcContentInfoScreen::TextLayout gcContentInfoScreen::measure()
{
    const QFontMetrics title(titleFont());
    const QFontMetrics text(textFont());
    TextLayout l{};
    l.titleY = std::max(30, title.ascent() + 8);
    l.addressY = l.titleY + std::max(50, title.descent() + text.lineSpacing() + 16);
    l.rowStep = std::max(30, text.lineSpacing() + 6);
    l.firstValueY = l.addressY + std::max(40, text.lineSpacing() + 12);
    int labels = 0;
    for (const char* label : {"Data (hex):", "Data (dec):", "Data (bin):", "Unicode:"})
        labels = std::max(labels, text.horizontalAdvance(QString::fromLatin1(label)));
    l.valueX = std::max(150, 10 + labels + 12);
    // The widest values: 16 binary digits, a 32-bit address.
    const int values = l.valueX + text.horizontalAdvance(QString(16, QLatin1Char('0')));
    const int address = 10 + text.horizontalAdvance(QStringLiteral("Byte Address: 0xffffffff"));
    const int heading = 10 + title.horizontalAdvance(QStringLiteral("- Info -")) + 2 * 12 + 4;
    l.size = QSize(std::max({kWidth, values + 12, address + 12, heading}),
                   std::max(kHeight, l.firstValueY + 3 * l.rowStep + text.descent() + 20));
    return l;
}

gcContentInfoScreen::gcContentInfoScreen(gcDataViewContentWidget* owner)
    : textLayout(measure()), infoPixmap(new QPixmap(textLayout.size)), contentWidget(owner)
{
    if (!owner)
        return;
    const int width = textLayout.size.width();
    closeButton = new gcContentInfoScreenButton(this, closeIcon());
    const int w = closeButton->sizeHint().width();
    closeButton->setPos(width - 1 - w, 1);
    QObject::connect(closeButton, &gcContentInfoScreenButton::clicked, owner,
                     &gcDataViewContentWidget::handleContentWidgetClose);
    moveButton = new gcContentInfoScreenButton(this, moveIcon());
    moveButton->setPos(width - 1 - 2 * w, 1);
    QObject::connect(moveButton, &gcContentInfoScreenButton::clicked, owner,
                     &gcDataViewContentWidget::handleContentWidgetMove);
}

gcContentInfoScreen::~gcContentInfoScreen()
{
    delete closeButton;
    delete moveButton;
    delete infoPixmap;
}

QRect gcContentInfoScreen::getRect()
{
    if (!infoPixmap || !contentWidget)
        return QRect(0, 0, -1, -1);
    const QSize size = textLayout.size;
    const int x = (contentWidget->width() >> 1) - (size.width() >> 1);
    const int y = (contentWidget->height() >> 1) - (size.height() >> 1);
    if (x < 0 || y < 0)
        return QRect(0, 0, -1, -1);
    return QRect(QPoint(x, y), size);
}

void gcContentInfoScreen::setCurrentAddrAndValue(unsigned a, unsigned long v)
{
    currentAddr = a;
    currentValue = v;
}

void gcContentInfoScreen::updateButton(gcContentInfoScreenButton* b)
{
    if (b && contentWidget)
        contentWidget->repaintFull();
}

void gcContentInfoScreen::paint(QPixmap* target)
{
    const QRect r = getRect();
    if (!target || !infoPixmap || r.isEmpty())
        return;
    paintContent(target);
    QPainter p(target);
    p.drawPixmap(r.topLeft(), *infoPixmap);
}

bool gcContentInfoScreen::handleMouseEvent(QMouseEvent& e)
{
    bool taken = false;
    if (closeButton && closeButton->getRect().contains(e.position().toPoint()) && e.type() == QEvent::MouseButtonPress)
        taken = true;
    if (moveButton && moveButton->getRect().contains(e.position().toPoint()) && e.type() == QEvent::MouseButtonPress)
        taken = true;
    if (closeButton)
        closeButton->handleMouseEvent(e);
    if (moveButton)
        moveButton->handleMouseEvent(e);
    if (e.type() == QEvent::MouseButtonPress)
        e.setAccepted(taken);
    return (closeButton && closeButton->isHover()) || (moveButton && moveButton->isHover());
}

QStringList gcContentInfoScreen::valueTexts(unsigned long value)
{
    // clang-format off
    return {QStringLiteral("0x") + QString::number(value, 16), QString::number(value, 10),
            QString::number(value, 2),
            QStringLiteral("\"") + QChar(static_cast<char16_t>(value & 0xFFFF)) +
                QStringLiteral("\"")};
    // clang-format on
}

void gcContentInfoScreen::paintContent(QPixmap* target)
{
    if (!contentWidget || !target || !infoPixmap)
        return;
    const QRect r = getRect();
    QPixmap scratch(target->width(), target->height());
    scratch.fill(gcDataPresenter::config().colorSets[2].colors[0]);
    {
        QPainter sp(&scratch);
        const int saved = contentWidget->getColorSet();
        contentWidget->selectColorSet(2, false);
        contentWidget->drawPresenters(sp, r);
        contentWidget->selectColorSet(saved, false);
        if (closeButton)
            closeButton->paint(sp);
        if (moveButton)
            moveButton->paint(sp);
    }
    QPainter p(infoPixmap);
    p.drawPixmap(QPoint(0, 0), scratch, r);

    const QFont title = titleFont();
    const QFont text = textFont();
    const TextLayout& l = textLayout;
    const QStringList values = valueTexts(currentValue);
    p.setPen(QColor(255, 255, 255));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, infoPixmap->width(), infoPixmap->height());

    QColor titleColors[2] = {QColor(255, 255, 255), QColor(50, 50, 50)};
    QColor labelColors[2] = {QColor(255, 255, 255), QColor(100, 100, 100)};
    QColor valueColors[2] = {QColor(255, 255, 255), QColor(50, 50, 50)};
    p.setFont(title);
    paintShadedText(p, 10, l.titleY, QStringLiteral("- Info -"), titleColors);
    p.setFont(text);
    paintShadedText(p, 10, l.addressY, QString::asprintf("Byte Address: 0x%x", currentAddr), labelColors);
    const char* labels[] = {"Data (hex):", "Data (dec):", "Data (bin):", "Unicode:"};
    for (int i = 0; i < 4; ++i) {
        paintShadedText(p, 10, l.firstValueY + l.rowStep * i, QString::fromLatin1(labels[i]), labelColors);
        paintShadedText(p, l.valueX, l.firstValueY + l.rowStep * i, values[i], valueColors);
    }
}

void gcContentInfoScreen::paintShadedText(QPainter& p, int x, int y, QString s, QColor* colors)
{
    if (!colors)
        return;
    p.setPen(colors[0]);
    p.drawText(x, y, s);
    p.setPen(colors[1]);
    p.drawText(x + 1, y + 1, s);
}
