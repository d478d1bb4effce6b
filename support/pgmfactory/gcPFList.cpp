#include "gcPFList.h"

#include "gcHdwAccess.h"
#include "gcProgrammerFactory.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>

namespace {

using InitFunction = bool (*)(gcHdwAccess*&, void (*)(QString, int));

// A programmer plug-in and the companion it shares symbols with. The
// programmer goes first: the companion refers to its classes' data, while the
// programmer only calls the companion's functions, bound on first call.
struct PluginFiles {
    const char* programmer;
    const char* companion;
    const char* init;
    const char* done;
};

constexpr PluginFiles kPlugins[] = {
    {"libqrnquarn.so", "libqrnquarnoptdlg.so", "plugin_quarn_init", "plugin_quarn_done"},
};

void logToStderr(QString text, int level) { std::cerr << "[" << level << "] " << text.toStdString() << std::endl; }

// The directory this library was loaded from, with a trailing '/'.
std::string ownDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownDirectory), &info) == 0 || info.dli_fname == nullptr)
        return "./";
    std::filesystem::path p(info.dli_fname);
    std::string dir = p.parent_path().string();
    return dir.empty() ? std::string("./") : dir + "/";
}

// Kept resident: widgets made by a plug-in may outlive the list.
void* openPlugin(const std::string& path, std::string& error)
{
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : ("cannot load " + path);
    }
    return handle;
}

} // namespace

gcPFList::gcPFList() : mDir(ownDirectory()) {}

gcPFList::~gcPFList()
{
    mpCurrent = nullptr;
    // Programmers go back to their plug-ins in reverse order of loading.
    while (!mFactories.empty())
        mFactories.pop_back();
}

void gcPFList::setPluginDirectory(const std::string& dir)
{
    mDir = dir;
    if (!mDir.empty() && mDir.back() != '/')
        mDir += '/';
}

void gcPFList::setLogFunction(LogFunction log) { mLog = log; }

void gcPFList::loadFactories()
{
    mLastError.clear();
    LogFunction log = mLog;
    if (!log) {
        // The program exports gcAddLog(QString, int).
        log = reinterpret_cast<LogFunction>(dlsym(RTLD_DEFAULT, "_Z8gcAddLog7QStringi"));
        if (!log)
            log = logToStderr;
    }
    for (const PluginFiles& files : kPlugins) {
        std::string error;
        void* programmer = openPlugin(mDir + files.programmer, error);
        void* companion = programmer ? openPlugin(mDir + files.companion, error) : nullptr;
        if (!programmer || !companion) {
            mLastError = error;
            log(QString("Programmer plug-in not loaded: %1").arg(QString::fromStdString(error)), 2);
            if (companion)
                dlclose(companion);
            if (programmer)
                dlclose(programmer);
            continue;
        }
        auto init = reinterpret_cast<InitFunction>(dlsym(programmer, files.init));
        auto done = reinterpret_cast<gcProgrammerFactory::DoneFunction>(dlsym(programmer, files.done));
        gcHdwAccess* access = nullptr;
        if (!init || !done || !init(access, log) || !access) {
            mLastError = std::string(files.programmer) + ": init failed";
            log(QString("Programmer plug-in %1 did not start.").arg(files.programmer), 2);
            if (access && done)
                done(access);
            continue;
        }
        mFactories.push_back(std::make_unique<gcProgrammerFactory>(access, done));
    }
}

unsigned gcPFList::count() { return static_cast<unsigned>(mFactories.size()); }

gcProgrammerFactory* gcPFList::at(unsigned index)
{
    return index < mFactories.size() ? mFactories[index].get() : nullptr;
}

QWidget* gcPFList::getConfigWidget(gcProgrammerFactory* factory, QWidget* parent)
{
    if (!factory || !factory->getProgrammer())
        return nullptr;
    return factory->getProgrammer()->getConfigDialog(parent);
}

QWidget* gcPFList::getSurfaceWidget(gcProgrammerFactory* factory, QWidget* parent)
{
    return factory ? factory->surface(parent) : nullptr;
}

void gcPFList::setCurrentProgrammer(gcProgrammerFactory* factory) { mpCurrent = factory; }

gcProgrammerFactory* gcPFList::getCurrentProgrammer() { return mpCurrent; }
