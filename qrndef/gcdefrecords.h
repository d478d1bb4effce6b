// Records the definition interpreter fills: buffers, buffer layouts, adapters and devices.
#pragma once

#include "gcdeviceqrnxitem.h"
#include "gctextcontent.h"

#include <memory>
#include <string>
#include <vector>

using gcStringList = std::vector<std::string>;

// One buffer of a layout: symbolic definition in the loaded tree, resolved values per device.
class gcDefBufferInfo {
public:
    gcDefBufferInfo();
    explicit gcDefBufferInfo(const gcDefBufferInfo* other);
    virtual ~gcDefBufferInfo();
    gcDefBufferInfo(const gcDefBufferInfo&) = delete;
    gcDefBufferInfo& operator=(const gcDefBufferInfo&) = delete;

    virtual std::string getName() const;
    virtual long getByteStartAddr() const;
    virtual long getVisibleByteStartAddr() const;
    virtual long getByteSize() const;
    virtual long getPreferredOrg() const;
    virtual bool isVirtual() const;
    virtual bool tryUse(gcTextBlockContent* arguments, gcTextBlockContent* parameters, const gcStringList* names);
    virtual int getNumFixedArguments() const;
    virtual bool setDefinitionBlock(gcTextBlockContent* block);
    virtual bool isVariable(gcTextStringContent* node) const;
    virtual gcTextStringContent* resolveParameter(int index, gcTextBlockContent* arguments,
                                                  gcTextBlockContent* parameters) const;
    virtual long resolveLongParameter(int index, gcTextBlockContent* arguments, gcTextBlockContent* parameters,
                                      bool* ok) const;
    virtual std::string resolveStringParameter(int index, gcTextBlockContent* arguments, gcTextBlockContent* parameters,
                                               bool* ok) const;
    virtual gcTextStringContent* getPrm(gcTextBlockContent* block, int index) const;
    virtual int getNumArguments(gcTextBlockContent* block) const;
    virtual long getLongValue(gcTextStringContent* node, bool* ok) const;
    virtual int searchStringInBlock(gcTextBlockContent* block, const std::string& text) const;
    virtual void clear();
    virtual void copyFrom(const gcDefBufferInfo* other);

    gcTextBlockContent* getDefinitionBlock() const { return m_definitionBlock; }
    long getNameIndex() const { return m_nameIndex; }
    // Size in units of the organisation.
    long getSize() const { return m_size; }
    // Largest byte size a buffer may have: the paged memory addresses 32 bits.
    static constexpr unsigned long maxByteSize = 0x100000000ul;
    // False for a negative size or one whose byte size does not fit.
    bool hasUsableSize() const;

private:
    long m_nameIndex = 0;
    std::string m_name;
    long m_byteStartAddr = 0;
    long m_visibleByteStartAddr = 0;
    long m_size = 0;
    long m_preferredOrg = 0;
    bool m_virtual = false;
    gcTextBlockContent* m_definitionBlock = nullptr; // not owned; null in copies
};

// A named, parameterised buffer layout.
class gcDefBufferLayoutInfo {
public:
    gcDefBufferLayoutInfo(std::string name, gcTextBlockContent* parameters);
    explicit gcDefBufferLayoutInfo(const gcDefBufferLayoutInfo* other);
    virtual ~gcDefBufferLayoutInfo();
    gcDefBufferLayoutInfo(const gcDefBufferLayoutInfo&) = delete;
    gcDefBufferLayoutInfo& operator=(const gcDefBufferLayoutInfo&) = delete;

    virtual std::string getName() const;
    virtual int getNumBuffers() const;
    virtual gcDefBufferInfo* getBuffer(int index) const;
    virtual bool addBufferDesc(gcTextBlockContent* definition);
    virtual int getNumArguments() const;
    virtual bool applyArguments(gcTextBlockContent* arguments, const gcStringList* names);
    virtual std::string checkArguments() const;
    // The first buffer whose resolved size is unusable, or null.
    const gcDefBufferInfo* findUnusableSize() const;
    virtual void clear();
    virtual void copyFrom(const gcDefBufferLayoutInfo* other);

private:
    std::string m_name;
    std::vector<std::unique_ptr<gcDefBufferInfo>> m_buffers;
    gcTextBlockContent* m_parameters = nullptr; // not owned; null in copies
};

// One programming adapter of the adapter list.
class gcDefAdapterInfo {
public:
    // entry: four words separated by white space: id, type, name, maker.
    explicit gcDefAdapterInfo(const std::string& entry);
    virtual ~gcDefAdapterInfo();

    virtual bool isValid() const;
    long getId() const { return m_id; }
    long getType() const { return m_type; }
    const std::string& getName() const { return m_name; }
    const std::string& getManufacture() const { return m_maker; }

private:
    long m_id = 0;
    long m_type = 0;
    std::string m_name;
    std::string m_maker;
};

// One device: housings, resolved buffer layout and definition lines.
class gcDefDeviceInfo {
public:
    gcDefDeviceInfo();
    virtual ~gcDefDeviceInfo();
    gcDefDeviceInfo(const gcDefDeviceInfo&) = delete;
    gcDefDeviceInfo& operator=(const gcDefDeviceInfo&) = delete;

    virtual void addHousingEntry(int index);
    virtual void setDeviceName(std::string name);
    virtual std::string getDeviceName() const;
    virtual void setBufferLayout(const gcDefBufferLayoutInfo* layout);
    virtual gcDefBufferLayoutInfo* getBufferLayout() const;
    virtual unsigned long getNumDefLines(unsigned long generation) const;
    virtual void addDefLine(std::string line);
    virtual bool applyDeviceInformation(std::string keyword, int package, gcDeviceQRNXItem* item) const;
    virtual bool getQrnXLineInformation(std::string line, gcDeviceQRNXItem* item) const;
    virtual std::vector<int> getHousingIdList() const;
    virtual void copyFrom(const gcDefDeviceInfo* other);
    virtual void clear();

    const std::vector<int>& getHousingEntries() const { return m_housingEntries; }
    const std::vector<std::string>& getDefLines() const { return m_defLines; }

private:
    std::vector<int> m_housingEntries;
    std::vector<std::string> m_defLines;
    std::string m_deviceName;
    std::unique_ptr<gcDefBufferLayoutInfo> m_bufferLayout;
};
