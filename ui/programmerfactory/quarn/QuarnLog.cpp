#include "QuarnLog.h"

#include <QApplication>
#include <QMessageBox>

QuarnLogFunction AddLog = nullptr;

namespace {

void showModalBox(const QString& text)
{
    QMessageBox::warning(QApplication::activeWindow(), " error", text);
}

QString messageText(int id)
{
    switch (id) {
    case 2500:
        return "This device needs a Quarn4 programmer.";
    default:
        return QString("Message %1").arg(id);
    }
}

} // namespace

QuarnMessageBoxFunction quarnMessageBox = showModalBox;

void quarnLog(const QString& text, int level)
{
    if (AddLog)
        AddLog(text, level);
}

void quarnShowMessage(int id)
{
    const QString text = messageText(id);
    quarnLog(text, 2);
    if (quarnMessageBox)
        quarnMessageBox(text);
}
