#include "gcInputValidator.h"
#include "gcNumberInputWidget.h"
#include "qtTestApp.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

struct NumberInput : ::testing::Test {
    void SetUp() override { qtTestApp(); }
};

TEST_F(NumberInput, NewFieldShowsZeroInHexWithDefaultLimits)
{
    gcNumberInputWidget f(nullptr, "field");
    EXPECT_EQ(f.objectName(), QString("field"));
    EXPECT_EQ(f.text(), QString("0"));
    EXPECT_EQ(f.getNumberFormat(), 16);
    EXPECT_EQ(f.getMinValue(true), 0);
    EXPECT_EQ(f.getMaxValue(true), 0x10000);
    EXPECT_FALSE(f.hasInputError());

    QSignalSpy valid(&f, &gcNumberInputWidget::sigValidInput);
    f.setText("10000");
    EXPECT_FALSE(f.hasInputError());
    ASSERT_EQ(valid.size(), 1);
    EXPECT_EQ(valid.at(0).at(0).toInt(), 0x10000);

    f.setText("10001");
    EXPECT_TRUE(f.hasInputError());
    EXPECT_EQ(f.palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(f.palette().color(QPalette::Text), QColor(255, 255, 255));
    EXPECT_EQ(f.getValue(), 0x10001) << "a parsable text is its value";
    EXPECT_EQ(valid.size(), 1) << "no value report for a red field";

    f.setText("zz");
    EXPECT_EQ(f.getValue(), 0) << "unparsable text gives the lower limit";
}

TEST_F(NumberInput, AcceptsAndRejectsTheStatedForms)
{
    struct Case {
        int radix;
        const char* text;
        bool accepted;
    };
    // clang-format off
    const Case cases[] = {
        {16, "1aF", true},      {16, "0x1A", false},    {16, "-1", false},
        {16, " 1", false},      {16, "ffff", true},     {16, "7fffffff", true},
        {16, "80000000", false}, {2, "101", true},      {2, "102", false},
        {8, "777", true},       {8, "8", false},        {10, "65535", true},
        {10, "12a", false},     {10, "+5", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        gcNumberInputWidget f(nullptr);
        f.setMaxValue(INT_MAX);
        f.setNumberFormat(static_cast<gcNumberInputWidget::tNumberFormat>(c.radix));
        f.setText(c.text);
        EXPECT_EQ(f.checkInput(), c.accepted) << c.text << " in radix " << c.radix;
        EXPECT_EQ(f.hasInputError(), !c.accepted) << c.text << " in radix " << c.radix;
    }
    gcNumberInputWidget f(nullptr);
    f.setText("");
    EXPECT_FALSE(f.hasInputError()) << "an empty field is not red";
    EXPECT_TRUE(f.hasSyntaxError());
    EXPECT_FALSE(f.checkInput());
}

TEST_F(NumberInput, DivisorSeparatesShownAndRawValues)
{
    gcNumberInputWidget f(nullptr);
    f.setText("100");
    f.setDivisor(2);
    EXPECT_EQ(f.text(), QString("80")) << "the raw value is kept";
    EXPECT_EQ(f.getMaxValue(false), 0x8000);
    EXPECT_EQ(f.getMaxValue(true), 0x10000);
    f.setText("8000");
    EXPECT_FALSE(f.hasInputError());
    f.setText("8001");
    EXPECT_TRUE(f.hasInputError());

    f.setValue(0x3000, true);
    EXPECT_EQ(f.text(), QString("1800"));
    f.setValue(0x20000, true);
    EXPECT_EQ(f.text(), QString("8000")) << "raw values are clamped to the raw limits";
    f.setValue(0x9000, false);
    EXPECT_EQ(f.text(), QString("8000")) << "shown values are clamped to the shown limits";

    f.setDivisor(0);
    EXPECT_EQ(f.getDivisor(), 1);
    EXPECT_EQ(f.text(), QString("10000"));

    gcNumberInputWidget g(nullptr);
    g.setDivisor(4);
    g.setMaxValue(16);
    g.setValue(5, false);
    EXPECT_EQ(g.text(), QString("4"));
    EXPECT_FALSE(g.hasInputError());
}

TEST_F(NumberInput, NewLimitsPullAValidValueInside)
{
    gcNumberInputWidget f(nullptr);
    f.setText("200");
    f.setMaxValue(0x100);
    EXPECT_EQ(f.text(), QString("100"));
    f.setMinValue(0x180);
    EXPECT_EQ(f.text(), QString("180"));

    f.setText("x"); // invalid input: only the limit is stored
    f.setMaxValue(0x1000);
    EXPECT_EQ(f.text(), QString("x"));
    EXPECT_EQ(f.getMaxValue(true), 0x1000);
}

TEST_F(NumberInput, PaddingAndRadixSwitchKeepTheValue)
{
    gcNumberInputWidget f(nullptr);
    f.setNumDigits(4);
    f.clear();
    QTest::keyClicks(&f, "a");
    EXPECT_EQ(f.text(), QString("a"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.text() == "000a"; }, 2000));
    f.setText("12345");
    QTest::qWait(700);
    EXPECT_EQ(f.text(), QString("12345")) << "a longer number is left as it is";

    QLabel label("Start:");
    gcNumberInputWidget g(nullptr);
    g.setTextLabel(&label);
    EXPECT_EQ(label.text(), QString("Start: (hex.)"));
    g.setText("ff");
    g.uiCtxSetBin();
    EXPECT_EQ(g.text(), QString("11111111"));
    EXPECT_EQ(label.text(), QString("Start: (bin.)"));
    g.uiCtxSetOct();
    EXPECT_EQ(g.text(), QString("377"));
    g.uiCtxSetDec();
    EXPECT_EQ(g.text(), QString("255"));
    EXPECT_EQ(label.text(), QString("Start: (dec.)"));
    g.uiCtxSetHex();
    EXPECT_EQ(g.text(), QString("ff"));
}

TEST_F(NumberInput, ContextMenuOffersTheFourRadixes)
{
    gcNumberInputWidget f(nullptr);
    f.show();
    f.setText("ff");
    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            entries << a->text();
        menu->actions().at(0)->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), f.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&f, &event);
    EXPECT_EQ(entries, QStringList({"&Bin.", "&Dec.", "&Oct.", "&Hex."}));
    EXPECT_EQ(f.getNumberFormat(), 2);
    EXPECT_EQ(f.text(), QString("11111111"));
}

struct LinkedFields : NumberInput {
    void SetUp() override
    {
        NumberInput::SetUp();
        validator = std::make_unique<gcInputValidator>(nullptr);
        start = std::make_unique<gcNumberInputWidget>(nullptr);
        end = std::make_unique<gcNumberInputWidget>(nullptr);
        validator->addWatch(start.get());
        validator->addWatch(end.get());
        start->addRule(new gcValidationRule(gcValidationRule::ruleLessOrEqual, end.get()));
        end->addRule(new gcValidationRule(gcValidationRule::ruleGreaterOrEqual, start.get()));
        start->setText("10");
        end->setText("20");
    }
    std::unique_ptr<gcInputValidator> validator;
    std::unique_ptr<gcNumberInputWidget> start, end;
};

TEST_F(LinkedFields, StartAboveEndTurnsStartRedAndFramesEnd)
{
    QSignalSpy valid(validator.get(), &gcInputValidator::sigValid);
    QSignalSpy invalid(validator.get(), &gcInputValidator::sigInvalid);
    start->setText("30");
    EXPECT_TRUE(start->hasInputError());
    EXPECT_FALSE(end->hasInputError());
    EXPECT_TRUE(end->isHighlighted());
    EXPECT_FALSE(start->isHighlighted());
    end->show();
    EXPECT_EQ(end->grab().toImage().pixelColor(0, 0), QColor(255, 255, 0)) << "yellow frame";
    EXPECT_FALSE(invalid.isEmpty());
    valid.clear();
    invalid.clear();
    validator->checkValid();
    EXPECT_EQ(invalid.size(), 1);
    EXPECT_TRUE(valid.isEmpty());

    EXPECT_TRUE(QTest::qWaitFor([&] { return !end->isHighlighted(); }, 2000));
    EXPECT_NE(end->grab().toImage().pixelColor(0, 0), QColor(255, 255, 0)) << "frame gone";

    // Correcting the end clears both fields.
    valid.clear();
    end->setText("40");
    EXPECT_FALSE(start->hasInputError());
    EXPECT_FALSE(end->hasInputError());
    EXPECT_FALSE(valid.isEmpty());
}

TEST_F(LinkedFields, CorrectingTheStartClearsBoth)
{
    start->setText("30");
    ASSERT_TRUE(start->hasInputError());
    QSignalSpy valid(validator.get(), &gcInputValidator::sigValid);
    start->setText("15");
    EXPECT_FALSE(start->hasInputError());
    EXPECT_FALSE(end->hasInputError());
    EXPECT_FALSE(valid.isEmpty());
}

TEST_F(NumberInput, EmptiedFieldIsNotRedAndSendsNoReport)
{
    gcInputValidator v(nullptr);
    gcNumberInputWidget f(nullptr);
    v.addWatch(&f);
    f.setText("12345678");
    ASSERT_TRUE(f.hasInputError());
    QSignalSpy valid(&v, &gcInputValidator::sigValid);
    QSignalSpy invalid(&v, &gcInputValidator::sigInvalid);
    f.setText("");
    EXPECT_FALSE(f.hasInputError());
    EXPECT_TRUE(valid.isEmpty());
    EXPECT_TRUE(invalid.isEmpty());
    v.checkValid();
    EXPECT_EQ(invalid.size(), 1) << "the validator counts it as invalid";
    EXPECT_TRUE(valid.isEmpty());
}

TEST_F(LinkedFields, EmptiedStartKeepsTheDialogInvalid)
{
    QSignalSpy valid(validator.get(), &gcInputValidator::sigValid);
    QSignalSpy invalid(validator.get(), &gcInputValidator::sigInvalid);
    start->setText("");
    EXPECT_FALSE(start->hasInputError());
    EXPECT_FALSE(end->hasInputError()) << "an incomplete partner never blames";
    EXPECT_TRUE(valid.isEmpty());
    EXPECT_FALSE(invalid.isEmpty());
}

TEST_F(LinkedFields, DestroyedPartnerLeavesNoDanglingLinks)
{
    end.reset();
    start->setText("30"); // would re-check the partner if it were still linked
    EXPECT_FALSE(start->hasInputError());
    validator->checkValid();
}

TEST(InputValidator, WithoutInputsIsValid)
{
    qtTestApp();
    gcInputValidator v(nullptr);
    QSignalSpy valid(&v, &gcInputValidator::sigValid);
    v.checkValid();
    EXPECT_EQ(valid.size(), 1);
}

TEST(ValidationRules, RemoveRulesTakesEveryRuleOfThatReference)
{
    qtTestApp();
    gcNumberInputWidget a(nullptr), b(nullptr), c(nullptr);
    a.setText("50");
    b.setText("10");
    c.setText("90");
    a.addRule(new gcValidationRule(gcValidationRule::ruleLess, &b));
    a.addRule(new gcValidationRule(gcValidationRule::ruleLessOrEqual, &b));
    a.addRule(new gcValidationRule(gcValidationRule::ruleGreater, &c));
    a.addRule(new gcValidationRule(gcValidationRule::ruleGreaterOrEqual, &b));
    EXPECT_FALSE(a.checkDependencys());
    a.removeRules(&c);
    EXPECT_FALSE(a.checkDependencys());
    a.removeRules(&b);
    EXPECT_TRUE(a.checkDependencys()) << "no rule is left";
    a.removeRules(nullptr);

    // Each kind, with the checked field 50 against references 10, 50 and 90.
    struct Case {
        gcValidationRule::tRule kind;
        const char* ref;
        bool violated;
    };
    // clang-format off
    const Case cases[] = {
        {gcValidationRule::ruleGreater, "10", false}, {gcValidationRule::ruleGreater, "50", true},
        {gcValidationRule::ruleLess, "90", false},    {gcValidationRule::ruleLess, "50", true},
        {gcValidationRule::ruleGreaterOrEqual, "50", false},
        {gcValidationRule::ruleGreaterOrEqual, "90", true},
        {gcValidationRule::ruleLessOrEqual, "50", false},
        {gcValidationRule::ruleLessOrEqual, "10", true},
    };
    // clang-format on
    for (const Case& k : cases) {
        b.setText(k.ref);
        gcValidationRule rule(k.kind, &b);
        EXPECT_EQ(rule.isViolated(&a), k.violated) << "kind " << k.kind << " ref " << k.ref;
    }
    gcValidationRule rule(gcValidationRule::ruleGreater, &b);
    EXPECT_TRUE(rule.isViolated(nullptr));
    b.setText("");
    EXPECT_FALSE(rule.isViolated(&a)) << "an incomplete partner never blames";
    b.setText("fffff");
    EXPECT_FALSE(rule.isViolated(&a)) << "a red partner never blames";
}

} // namespace
