#include "gcInputValidator.h"

#include "gcValidatedInput.h"

#include <iostream>

gcInputValidator::gcInputValidator(QObject* parent) : QObject(parent) {}

gcInputValidator::~gcInputValidator()
{
    std::cout << "~inputvalidator" << std::endl;
    for (gcValidatedInput* input : watched)
        if (input->getInputValidator() == this)
            input->setInputValidator(nullptr);
    watched.clear();
}

void gcInputValidator::addWatch(gcValidatedInput* input)
{
    if (!input)
        return;
    watched.push_back(input);
    input->setInputValidator(this);
    checkValid();
}

void gcInputValidator::handleExtChange() { checkValid(); }

void gcInputValidator::notifyInvalidInput() { emit sigInvalid(); }

void gcInputValidator::notifyValidInput() { checkValid(); }

void gcInputValidator::checkValid()
{
    bool all = true;
    const auto current = watched;
    for (gcValidatedInput* input : current)
        if (!input->checkInput())
            all = false;
    if (all)
        emit sigValid();
    else
        emit sigInvalid();
}

void gcInputValidator::removeWatch(gcValidatedInput* input) { watched.remove(input); }
