// gcDefInterpreter: reader of the device definition database. Loads the definition file and
// answers for its version, housings, buffer names, buffer layouts, adapters and devices.
#pragma once

#include "gcdefparse.h"
#include "gcdefrecords.h"

#include <memory>
#include <string>
#include <vector>

using gcDefAdapterList = std::vector<std::unique_ptr<gcDefAdapterInfo>>;
using gcDefBufferLayoutList = std::vector<std::unique_ptr<gcDefBufferLayoutInfo>>;

class gcDefInterpreter : public gcDefParse {
public:
    gcDefInterpreter();
    ~gcDefInterpreter() override;

    void cleanUp() override;

    virtual float getVersion();
    // The lists stay owned by the interpreter until the next call of the same operation,
    // cleanUp, loadFile or the destructor.
    virtual gcStringList* getHousingArray();
    virtual gcDefAdapterList* getAdapterArray();
    virtual gcStringList* getBufferLayoutNameArray();
    virtual gcDefBufferLayoutList* getBufferLayoutArray();
    virtual bool getDeviceInformation(std::string name, gcDefDeviceInfo* info);
    virtual bool getDeviceInformation(std::string name, gcTextBlockContent* block, gcDefDeviceInfo* info,
                                      bool withHousings);
    virtual void handleInterpreterWarning(std::string text);
    virtual void handleInterpreterError(std::string text);
    virtual bool getDeviceHousingInformation(gcTextContent* block, gcDefDeviceInfo* info);
    virtual std::unique_ptr<gcDefBufferLayoutInfo> readBufferInfoBlock(gcTextContentList* children,
                                                                       gcTextPosition* position);
    virtual bool applyDeviceBufferLayout(std::string device, std::string layout, gcTextBlockContent* arguments,
                                         gcDefDeviceInfo* info);
    virtual std::unique_ptr<gcStringList> getStringVector(std::string key, gcTextContent* context);
    virtual void cleanUpLists();
    virtual void cleanUpAdapterList();
    virtual void cleanUpBufferLayoutList();

private:
    std::unique_ptr<gcStringList> m_housingNames;
    std::unique_ptr<gcDefAdapterList> m_adapters;
    std::unique_ptr<gcStringList> m_bufferNames;
    std::unique_ptr<gcDefBufferLayoutList> m_bufferLayouts;
};
