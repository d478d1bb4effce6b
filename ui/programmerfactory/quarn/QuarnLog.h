#pragma once
// The plug-in's log channel, set by plugin_quarn_init. Levels: 0 information,
// 2 error, 3 detail.

#include <QString>

using QuarnLogFunction = void (*)(QString text, int level);

extern QuarnLogFunction AddLog;

// Writes through AddLog when one is set.
void quarnLog(const QString& text, int level);

// The text of a numbered message, or empty when it has none.
QString quarnMessageText(int id);

// Shows a numbered message of the algorithm facade in a modal box titled
// " error" (and logs it); the facade reaches it through its message hook.
void quarnShowMessage(int id);
// The box itself; tests replace it to stay non-modal.
using QuarnMessageBoxFunction = void (*)(const QString& text);
extern QuarnMessageBoxFunction quarnMessageBox;
