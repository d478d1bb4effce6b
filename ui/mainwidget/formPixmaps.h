#pragma once
// Pictures of the main program's forms, drawn at run time.

#include <QPixmap>

namespace formPixmaps {

// 22 x 22 tool bar pictures.
enum class Tool { New, Open, Save, Undo, Redo, Cut, Copy, Paste, Find, Clear, SaveLog };
QPixmap tool(Tool which);
// A w x h picture in grey levels with a caption, used as a settings topic icon.
QPixmap topicIcon(int width, int height, const QString& text, int greyLevels);
// The tiled 76 x 76 workspace background in seven grey tones.
QPixmap workspaceBackground();
// The default 100 x 100 pictures of the action page.
QPixmap defaultProgrammer();
QPixmap defaultDeviceAction();

} // namespace formPixmaps
