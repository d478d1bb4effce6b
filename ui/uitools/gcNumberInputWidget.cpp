#include "gcNumberInputWidget.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

constexpr int kPaddingDelayMs = 500;
constexpr int kHighlightMs = 1000;

const char* digitSet(int radix)
{
    switch (radix) {
    case 2:
        return "01";
    case 8:
        return "01234567";
    case 10:
        return "0123456789";
    case 16:
        return "0123456789abcdefABCDEF";
    default:
        return "";
    }
}

QString radixName(int radix)
{
    switch (radix) {
    case 2:
        return QStringLiteral("(bin.)");
    case 8:
        return QStringLiteral("(oct.)");
    case 10:
        return QStringLiteral("(dec.)");
    case 16:
        return QStringLiteral("(hex.)");
    default:
        return QString();
    }
}

} // namespace

gcNumberInputWidget::gcNumberInputWidget(QWidget* parent, const char* name) : QLineEdit(parent)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    digitTimer = new QTimer(this);
    digitTimer->setSingleShot(true);
    highlightTimer = new QTimer(this);
    highlightTimer->setSingleShot(true);
    connect(this, &QLineEdit::textChanged, this, &gcNumberInputWidget::handleTextChange);
    connect(digitTimer, &QTimer::timeout, this, &gcNumberInputWidget::handleDigitTimer);
    connect(highlightTimer, &QTimer::timeout, this, &gcNumberInputWidget::handleHighlightTimer);
    setValue(0, false);
}

gcNumberInputWidget::~gcNumberInputWidget() = default;

std::optional<int> gcNumberInputWidget::parse(const QString& text, int radix)
{
    if (radix < 2 || radix > 36)
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first == last || *first == '+')
        return std::nullopt;
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, radix);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

std::optional<int> gcNumberInputWidget::parsedText() const { return parse(text(), radix); }

long long gcNumberInputWidget::rawValue() { return static_cast<long long>(getValue()) * divisor; }

void gcNumberInputWidget::setMinValue(int raw)
{
    const bool adjust = checkInput() && rawValue() < raw;
    minValue = raw;
    if (adjust)
        setValue(raw / divisor, false);
}

void gcNumberInputWidget::setMaxValue(int raw)
{
    const bool adjust = checkInput() && rawValue() > raw;
    maxValue = raw;
    if (adjust)
        setValue(raw / divisor, false);
}

int gcNumberInputWidget::getMinValue(bool raw) { return raw ? minValue : minValue / divisor; }

int gcNumberInputWidget::getMaxValue(bool raw) { return raw ? maxValue : maxValue / divisor; }

void gcNumberInputWidget::setValue(int value, bool raw)
{
    // A shown value is clamped to the shown limits, a raw one to the raw limits.
    if (raw) {
        value = std::clamp(value, minValue, std::max(minValue, maxValue)) / divisor;
    } else {
        const int lo = getMinValue(false);
        value = std::clamp(value, lo, std::max(lo, getMaxValue(false)));
    }
    handleSetValue(value);
    handleTextChange(text());
}

int gcNumberInputWidget::getValue()
{
    if (auto v = parsedText())
        return *v;
    return getMinValue(false);
}

void gcNumberInputWidget::setDivisor(int d)
{
    const int old = divisor;
    const long long raw = static_cast<long long>(getValue()) * old;
    divisor = d == 0 ? 1 : d;
    setValue(static_cast<int>(std::clamp<long long>(raw, INT_MIN, INT_MAX)), true);
}

int gcNumberInputWidget::getDivisor() { return divisor; }

void gcNumberInputWidget::setNumDigits(int n) { numDigits = n; }

void gcNumberInputWidget::setNumberFormat(tNumberFormat f)
{
    const int v = getValue();
    radix = f;
    handleSetValue(v);
    updateTextLabel();
}

void gcNumberInputWidget::setTextLabel(QLabel* label)
{
    textLabel = label;
    labelText.clear();
    if (label)
        labelText = label->text();
    updateTextLabel();
}

void gcNumberInputWidget::updateTextLabel()
{
    if (textLabel)
        textLabel->setText(labelText + QLatin1Char(' ') + radixName(radix));
}

void gcNumberInputWidget::handleSetValue(int v) { setText(QString::number(v, radix)); }

QColor gcNumberInputWidget::getErrorBackgroundColor() { return QColor(255, 0, 0); }

QColor gcNumberInputWidget::getErrorForegroundColor() { return QColor(255, 255, 255); }

void gcNumberInputWidget::setError()
{
    inputError = true;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, getErrorBackgroundColor());
    pal.setColor(QPalette::Window, getErrorBackgroundColor());
    pal.setColor(QPalette::Text, getErrorForegroundColor());
    pal.setColor(QPalette::WindowText, getErrorForegroundColor());
    setPalette(pal);
    emitInvalid();
}

void gcNumberInputWidget::unsetError()
{
    inputError = false;
    setPalette(QPalette());
    if (checkInput())
        emitValid();
}

bool gcNumberInputWidget::hasSyntaxError() { return text().isEmpty() || !checkInputSyntax(); }

bool gcNumberInputWidget::hasInputError() { return inputError; }

bool gcNumberInputWidget::checkInputSyntax()
{
    const QString digits = QString::fromLatin1(digitSet(radix));
    const QString t = text();
    return std::all_of(t.begin(), t.end(), [&](QChar c) { return digits.contains(c); });
}

bool gcNumberInputWidget::checkInputRange()
{
    const auto v = parsedText();
    if (!v)
        return false;
    const long long d = divisor;
    const long long raw = *v * d;
    return (minValue / divisor) * d <= raw && raw <= (maxValue / divisor) * d;
}

namespace {

gcNumberInputWidget* asNumberInput(gcValidatedInput* other) { return dynamic_cast<gcNumberInputWidget*>(other); }

} // namespace

bool gcNumberInputWidget::isGreaterThan(gcValidatedInput* other)
{
    auto* o = asNumberInput(other);
    return o && o->rawValue() > rawValue();
}

bool gcNumberInputWidget::isLessThan(gcValidatedInput* other)
{
    auto* o = asNumberInput(other);
    return o && o->rawValue() < rawValue();
}

bool gcNumberInputWidget::isGreaterOrEqualThan(gcValidatedInput* other)
{
    auto* o = asNumberInput(other);
    return o && o->rawValue() >= rawValue();
}

bool gcNumberInputWidget::isLessOrEqualThan(gcValidatedInput* other)
{
    auto* o = asNumberInput(other);
    return o && o->rawValue() <= rawValue();
}

void gcNumberInputWidget::notifySituationChanged() { handleTextChange(text()); }

void gcNumberInputWidget::notifyRuleViolationProblem()
{
    highlighted = true;
    highlightTimer->start(kHighlightMs);
    repaint();
}

void gcNumberInputWidget::handleHighlightTimer()
{
    highlighted = false;
    repaint();
}

void gcNumberInputWidget::handleTextChange(const QString& t)
{
    if (inTextHandler)
        return;
    inTextHandler = true;
    digitTimer->start(kPaddingDelayMs);
    if (!t.isEmpty()) {
        if (!checkInput()) {
            setError();
        } else {
            unsetError();
            emit sigValidInput(getValue());
        }
    } else {
        unsetError();
    }
    callListener();
    inTextHandler = false;
}

void gcNumberInputWidget::handleDigitTimer()
{
    if (numDigits == 0)
        return;
    const auto v = parsedText();
    if (!v)
        return;
    QString digits = QString::number(*v < 0 ? -static_cast<long long>(*v) : *v, radix);
    if (digits.size() < numDigits)
        digits = digits.rightJustified(numDigits, QLatin1Char('0'));
    const QString padded = (*v < 0 ? QStringLiteral("-") : QString()) + digits;
    if (padded != text())
        setText(padded);
}

void gcNumberInputWidget::uiCtxSetBin() { setNumberFormat(nfBin); }

void gcNumberInputWidget::uiCtxSetDec() { setNumberFormat(nfDec); }

void gcNumberInputWidget::uiCtxSetOct() { setNumberFormat(nfOct); }

void gcNumberInputWidget::uiCtxSetHex() { setNumberFormat(nfHex); }

void gcNumberInputWidget::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!highlighted)
        return;
    QPainter p(this);
    p.setPen(QColor(255, 255, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void gcNumberInputWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Bin."), this, &gcNumberInputWidget::uiCtxSetBin);
    menu.addAction(QStringLiteral("&Dec."), this, &gcNumberInputWidget::uiCtxSetDec);
    menu.addAction(QStringLiteral("&Oct."), this, &gcNumberInputWidget::uiCtxSetOct);
    menu.addAction(QStringLiteral("&Hex."), this, &gcNumberInputWidget::uiCtxSetHex);
    menu.exec(event->globalPos());
}
