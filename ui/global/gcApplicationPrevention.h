#pragma once
// Guards that keep the application from quitting. A prevention registers
// itself with the hub for exactly its lifetime.

class gcApplicationPrevention {
public:
    explicit gcApplicationPrevention(const char* reason);
    gcApplicationPrevention(const gcApplicationPrevention&) = delete;
    gcApplicationPrevention& operator=(const gcApplicationPrevention&) = delete;
    virtual ~gcApplicationPrevention();

    virtual char* getReason();
    virtual void preventApplicationExit();
    virtual bool isAppExitPrevented();

private:
    char* reason = nullptr;
    bool exitPrevented = false;
};

// Armed at construction: holding one keeps the application open for its scope.
class gcApplicationExitPrevention : public gcApplicationPrevention {
public:
    explicit gcApplicationExitPrevention(const char* reason);
    ~gcApplicationExitPrevention() override;
    char* getReason() override;
};
