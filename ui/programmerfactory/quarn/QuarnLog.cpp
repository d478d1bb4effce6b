#include "QuarnLog.h"

#include "AlgoData.h"

#include <QApplication>
#include <QMessageBox>

QuarnLogFunction AddLog = nullptr;

namespace {

void showModalBox(const QString& text) { QMessageBox::warning(QApplication::activeWindow(), " error", text); }

} // namespace

QString quarnMessageText(int id)
{
    switch (id) {
    case 2022:
        return "error while buffer execution";
    case 2317:
        return "lock bits or erase check failed";
    case 2370:
        return "the buffer range lies outside the buffer or reaches no device";
    case 2371:
        return "the buffer range is longer than the device";
    case 2356:
        return "the device is not blank; erase it before programming";
    case 2372:
        return "wrong signature";
    case 2500:
        return "This device needs a Quarn4 programmer.";
    case 2596:
        return "the security bit is set";
    case 2990:
        return "no algorithm for this device";
    case 2991:
        return "the device's hardware could not be selected";
    case 2992:
        return "the algorithm could not set up the device";
    case 2993:
        return "cancelled";
    case 2994:
        return "the device did not complete the action";
    case kErrActionNotSupported:
        return "the device does not support this action";
    default:
        return QString();
    }
}

QuarnMessageBoxFunction quarnMessageBox = showModalBox;

void quarnLog(const QString& text, int level)
{
    if (AddLog)
        AddLog(text, level);
}

void quarnShowMessage(int id)
{
    QString text = quarnMessageText(id);
    if (text.isEmpty())
        text = QString("Message %1").arg(id);
    quarnLog(text, 2);
    if (quarnMessageBox)
        quarnMessageBox(text);
}
