#pragma once
// The list of loaded programmers. loadFactories() loads every known
// programmer plug-in from the plug-in directory (by default the directory
// this library was loaded from), enters it through its init entry point and
// lists one factory per programmer that came up.

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QWidget;
class gcProgrammerFactory;

class gcPFList {
public:
    using LogFunction = void (*)(QString, int);

    gcPFList();
    gcPFList(const gcPFList&) = delete;
    gcPFList& operator=(const gcPFList&) = delete;
    virtual ~gcPFList();

    virtual void loadFactories();
    virtual unsigned count();
    // Null beyond the last factory.
    virtual gcProgrammerFactory* at(unsigned index);
    virtual QWidget* getConfigWidget(gcProgrammerFactory* factory, QWidget* parent = nullptr);
    // The list keeps the surface; it is made once per factory.
    virtual QWidget* getSurfaceWidget(gcProgrammerFactory* factory, QWidget* parent = nullptr);
    virtual void setCurrentProgrammer(gcProgrammerFactory* factory);
    virtual gcProgrammerFactory* getCurrentProgrammer();

    // Where loadFactories looks; set before it runs.
    void setPluginDirectory(const std::string& dir);
    const std::string& pluginDirectory() const { return mDir; }
    // The log function handed to the plug-ins. Default: the program's gcAddLog
    // when the process has one, else standard error.
    void setLogFunction(LogFunction log);
    // Why the last plug-in failed to load (empty when all loaded).
    const std::string& lastError() const { return mLastError; }

private:
    std::string mDir;
    LogFunction mLog = nullptr;
    std::vector<std::unique_ptr<gcProgrammerFactory>> mFactories;
    gcProgrammerFactory* mpCurrent = nullptr;
    std::string mLastError;
};
