#pragma once
// One-line entry field for an integer in binary, octal, decimal or
// hexadecimal, with limits, a divisor between the stored (raw) value and the
// shown value, optional zero padding, red error colours, a yellow warning
// frame and a context menu to change the radix.

#include "gcValidatedInput.h"

#include <QColor>
#include <QLineEdit>
#include <QString>

#include <optional>

class QLabel;
class QTimer;

class gcNumberInputWidget : public QLineEdit, public gcValidatedInput {
    Q_OBJECT
public:
    enum tNumberFormat { nfBin = 2, nfOct = 8, nfDec = 10, nfHex = 16 };

    gcNumberInputWidget(QWidget* parent, const char* name = nullptr);
    ~gcNumberInputWidget() override;

    // Limits are raw values, both inclusive.
    virtual void setMinValue(int raw);
    virtual void setMaxValue(int raw);
    // Clamped to the limits; a raw value is divided by the divisor for display.
    virtual void setValue(int value, bool raw);
    virtual void setNumDigits(int n);
    virtual void setNumberFormat(tNumberFormat f);
    virtual int getMinValue(bool raw);
    virtual int getMaxValue(bool raw);
    // The shown value; the lower shown limit when the text does not parse.
    virtual int getValue();
    virtual void setDivisor(int d);
    virtual int getDivisor();
    virtual void setTextLabel(QLabel* label);
    virtual void handleSetValue(int v);
    virtual void updateTextLabel();
    virtual void setError();
    virtual void unsetError();
    virtual QColor getErrorBackgroundColor();
    virtual QColor getErrorForegroundColor();

    int getNumberFormat() const { return radix; }
    int getNumDigits() const { return numDigits; }
    bool isHighlighted() const { return highlighted; }

    bool isGreaterThan(gcValidatedInput* other) override;
    bool isLessThan(gcValidatedInput* other) override;
    bool isGreaterOrEqualThan(gcValidatedInput* other) override;
    bool isLessOrEqualThan(gcValidatedInput* other) override;
    bool hasSyntaxError() override;
    bool hasInputError() override;
    bool checkInputRange() override;
    bool checkInputSyntax() override;
    void notifySituationChanged() override;
    void notifyRuleViolationProblem() override;

    // Parses text as a signed 32-bit number in the radix: digits and an
    // optional minus sign, nothing else.
    static std::optional<int> parse(const QString& text, int radix);

public slots:
    virtual void handleTextChange(const QString& text);
    virtual void uiCtxSetBin();
    virtual void uiCtxSetDec();
    virtual void uiCtxSetOct();
    virtual void uiCtxSetHex();
    virtual void handleDigitTimer();
    virtual void handleHighlightTimer();

signals:
    void sigValidInput(int iValue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Raw value of the shown text (shown value times divisor), widened.
    long long rawValue();
    std::optional<int> parsedText() const;

    QLabel* textLabel = nullptr;
    QString labelText;
    int radix = nfHex;
    int minValue = 0;
    int maxValue = 0x10000;
    int numDigits = 0;
    bool inputError = false;
    bool highlighted = false;
    QTimer* digitTimer = nullptr;
    QTimer* highlightTimer = nullptr;
    bool inTextHandler = false;
    int divisor = 1;
};
