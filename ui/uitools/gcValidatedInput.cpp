#include "gcValidatedInput.h"

#include "gcInputValidator.h"

#include <algorithm>
#include <iostream>

gcValidationRule::gcValidationRule(tRule k, gcValidatedInput* ref) : reference(ref), kind(k) {}

gcValidationRule::~gcValidationRule() { std::cout << "Remove Rule!" << std::endl; }

bool gcValidationRule::isViolated(gcValidatedInput* checked) const
{
    if (!checked)
        return true;
    if (checked->hasSyntaxError())
        return false;
    if (!reference || reference->hasSyntaxError() || reference->hasInputError())
        return false;
    switch (kind) {
    case ruleGreater:
        return !reference->isGreaterThan(checked);
    case ruleLess:
        return !reference->isLessThan(checked);
    case ruleGreaterOrEqual:
        return !reference->isGreaterOrEqualThan(checked);
    case ruleLessOrEqual:
        return !reference->isLessOrEqualThan(checked);
    }
    return false;
}

namespace {

void addUnique(std::list<gcValidatedInput*>& list, gcValidatedInput* input)
{
    list.remove(input);
    list.push_back(input);
}

} // namespace

gcValidatedInput::~gcValidatedInput()
{
    for (gcValidatedInput* p : partners) {
        p->removeRules(this);
        p->removeListener(this);
        p->partners.remove(this);
    }
    for (gcValidationRule* r : rules)
        delete r;
    rules.clear();
    listeners.clear();
    if (validator)
        validator->removeWatch(this);
}

void gcValidatedInput::addRule(gcValidationRule* rule)
{
    if (!rule || !rule->getInputInstance())
        return;
    gcValidatedInput* ref = rule->getInputInstance();
    rules.push_back(rule);
    addListener(ref);
    if (ref != this) {
        addUnique(partners, ref);
        addUnique(ref->partners, this);
    }
}

bool gcValidatedInput::checkInput() { return checkInputSyntax() && checkInputRange() && checkDependencys(); }

bool gcValidatedInput::isGreaterThan(gcValidatedInput*) { return false; }
bool gcValidatedInput::isLessThan(gcValidatedInput*) { return false; }
bool gcValidatedInput::isGreaterOrEqualThan(gcValidatedInput*) { return false; }
bool gcValidatedInput::isLessOrEqualThan(gcValidatedInput*) { return false; }
bool gcValidatedInput::hasSyntaxError() { return true; }
bool gcValidatedInput::hasInputError() { return false; }
bool gcValidatedInput::checkInputRange() { return false; }
bool gcValidatedInput::checkInputSyntax() { return false; }
void gcValidatedInput::notifySituationChanged() {}
void gcValidatedInput::notifyRuleViolationProblem() {}

void gcValidatedInput::setInputValidator(gcInputValidator* v) { validator = v; }

void gcValidatedInput::emitValid()
{
    if (validator)
        validator->notifyValidInput();
}

void gcValidatedInput::emitInvalid()
{
    if (validator)
        validator->notifyInvalidInput();
}

void gcValidatedInput::removeRules(gcValidatedInput* other)
{
    if (!other)
        return;
    for (auto it = rules.begin(); it != rules.end();) {
        if ((*it)->getInputInstance() == other) {
            delete *it;
            it = rules.erase(it);
        } else {
            ++it;
        }
    }
}

void gcValidatedInput::callListener()
{
    // A listener's re-check may not change this list, but copy to be safe.
    const auto current = listeners;
    for (gcValidatedInput* l : current)
        l->notifySituationChanged();
}

bool gcValidatedInput::checkDependencys()
{
    bool ok = true;
    for (gcValidationRule* r : rules) {
        if (r->isViolated(this)) {
            ok = false;
            r->getInputInstance()->notifyRuleViolationProblem();
        }
    }
    return ok;
}

void gcValidatedInput::addListener(gcValidatedInput* other)
{
    if (other)
        addUnique(listeners, other);
}

void gcValidatedInput::removeListener(gcValidatedInput* other)
{
    if (other)
        listeners.remove(other);
}
