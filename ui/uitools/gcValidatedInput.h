#pragma once
// Validation side of an input field: syntax and range checks, comparison
// rules against partner fields, and listeners that re-check when a partner
// changes. Mixed into widgets such as gcNumberInputWidget.

#include <list>

class gcInputValidator;
class gcValidatedInput;

// One comparison rule: the input that owns the rule must be greater, less,
// greater or equal, or less or equal than the reference input.
class gcValidationRule {
public:
    enum tRule {
        ruleGreater = 0,
        ruleLess = 1,
        ruleGreaterOrEqual = 2,
        ruleLessOrEqual = 3,
    };

    gcValidationRule(tRule kind, gcValidatedInput* reference);
    gcValidationRule(const gcValidationRule&) = delete;
    gcValidationRule& operator=(const gcValidationRule&) = delete;
    virtual ~gcValidationRule();

    gcValidatedInput* getInputInstance() const { return reference; }
    tRule getKind() const { return kind; }
    // True when the rule does not hold for `checked`; an incomplete input on
    // either side never counts as a violation of the checked one.
    bool isViolated(gcValidatedInput* checked) const;

private:
    gcValidatedInput* reference;
    tRule kind;
};

class gcValidatedInput {
public:
    gcValidatedInput() = default;
    gcValidatedInput(const gcValidatedInput&) = delete;
    gcValidatedInput& operator=(const gcValidatedInput&) = delete;
    virtual ~gcValidatedInput();

    // Takes ownership of the rule; the reference becomes a listener.
    virtual void addRule(gcValidationRule* rule);
    // Syntax, then range, then rules; stops at the first that fails.
    virtual bool checkInput();
    // Comparisons ask: is OTHER's value greater (less, ...) than this one's?
    virtual bool isGreaterThan(gcValidatedInput* other);
    virtual bool isLessThan(gcValidatedInput* other);
    virtual bool isGreaterOrEqualThan(gcValidatedInput* other);
    virtual bool isLessOrEqualThan(gcValidatedInput* other);
    virtual bool hasSyntaxError();
    virtual bool hasInputError();
    virtual bool checkInputRange();
    virtual bool checkInputSyntax();
    virtual void notifySituationChanged();
    virtual void notifyRuleViolationProblem();
    virtual void setInputValidator(gcInputValidator* validator);
    virtual void emitValid();
    virtual void emitInvalid();
    // Removes and deletes every rule whose reference is `other`.
    virtual void removeRules(gcValidatedInput* other);
    virtual void callListener();
    // Evaluates every rule; each violated one warns its reference.
    virtual bool checkDependencys();
    virtual void addListener(gcValidatedInput* other);
    virtual void removeListener(gcValidatedInput* other);

    gcInputValidator* getInputValidator() const { return validator; }

private:
    std::list<gcValidationRule*> rules;
    std::list<gcValidatedInput*> listeners;
    gcInputValidator* validator = nullptr;
    // Inputs linked to this one by a rule in either direction; on destruction
    // they drop every rule and listener entry that names this input.
    std::list<gcValidatedInput*> partners;
};
