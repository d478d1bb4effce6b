// Fuzz target: the definition interpreter over one definition file, with every list query
// and the device walk of the device tree.
#include "gcdefinterpreter.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The input as a file, removed when the fuzzing process ends.
struct InputFile {
    std::string name;
    InputFile()
    {
        char pattern[] = "/tmp/fuzz-definterp-XXXXXX";
        int fd = ::mkstemp(pattern);
        if (fd < 0)
            std::abort();
        ::close(fd);
        name = pattern;
    }
    ~InputFile() { std::remove(name.c_str()); }
};

const std::string& inputFile()
{
    static const InputFile file;
    return file.name;
}

void walkDevices(gcDefInterpreter& def, gcTextContent* root)
{
    if (!root || !root->getChilds())
        return;
    const gcTextContentList& children = *root->getChilds();
    for (auto it = children.begin(); it != children.end(); ++it) {
        auto* name = dynamic_cast<gcTextStringContent*>(it->get());
        auto next = std::next(it);
        if (!name || next == children.end())
            continue;
        gcDefDeviceInfo info;
        if (!def.getDeviceInformation(name->getString(), dynamic_cast<gcTextBlockContent*>(next->get()), &info, true))
            continue;
        gcDeviceQRNXItem item;
        info.applyDeviceInformation("", 0, &item);
        delete[] item.getQRNXArguments();
        info.getNumDefLines(1);
        info.getHousingIdList();
        gcDefDeviceInfo copy;
        copy.copyFrom(&info);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(inputFile().c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    static gcDefInterpreter def; // one object: its destructor writes a trace line
    def.loadFile(inputFile());
    def.getVersion();
    def.getAdapterArray();
    def.getHousingArray();
    def.getBufferLayoutNameArray();
    def.getBufferLayoutArray();
    walkDevices(def, def.getMainContext());
    if (size > 0) {
        gcDefDeviceInfo info;
        def.getDeviceInformation(std::string(reinterpret_cast<const char*>(data), size < 16 ? size : 16), &info);
    }
    def.cleanUp();
    return 0;
}
