#include "gcQuarnConfig.h"

#include "HdwDirectory.h"
#include "HdwFileData.h"
#include "quarndrv/QuarnDriver.h"

#include <QFileInfo>

gcQuarnConfig::gcQuarnConfig() { setDefaults(); }

gcQuarnConfig::~gcQuarnConfig() = default;

void gcQuarnConfig::setDefaults()
{
    device = quarndrv::kDeviceNode;
    hardwareDirectory = "hdw-files/";
    portIndex = 0;
    delayBeforeStrobe = 5;
    delayBeforeRead = 0;
    delaySaveMargin = 1;
}

QString hardwareDirectoryInEffect(const QString& dir)
{
    return QString::fromLatin1(HdwDirInEffect(dir.toLatin1().toStdString()));
}

QString hardwareDirectoryProblem(const QString& dir)
{
    const QString folder = hardwareDirectoryInEffect(dir);
    // Every image is checked against the checksum file beside it.
    if (QFileInfo::exists(folder + kHdwCrcFileName))
        return QString();
    const QFileInfo info(folder);
    if (!info.exists())
        return QString("Hdw.-Path: the folder %1 does not exist").arg(folder);
    if (!info.isDir())
        return QString("Hdw.-Path: %1 is not a folder").arg(folder);
    return QString("Hdw.-Path: the folder %1 holds no hardware files (%2 is missing)").arg(folder, kHdwCrcFileName);
}
