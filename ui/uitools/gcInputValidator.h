#pragma once
// Watches several inputs and signals whether all of them are valid, so a
// dialog can enable or disable its action buttons.

#include <QObject>

#include <list>

class gcValidatedInput;

class gcInputValidator : public QObject {
    Q_OBJECT
public:
    explicit gcInputValidator(QObject* parent);
    ~gcInputValidator() override;

    virtual void addWatch(gcValidatedInput* input);
    virtual void handleExtChange();
    virtual void notifyInvalidInput();
    virtual void notifyValidInput();

    // Checks every watched input; emits sigValid when all pass, else sigInvalid.
    void checkValid();
    // Forgets an input (called when the input goes away).
    void removeWatch(gcValidatedInput* input);

signals:
    void sigValid();
    void sigInvalid();

private:
    std::list<gcValidatedInput*> watched;
};
