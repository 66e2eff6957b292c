// EditorSession — `velto-host editor`: a plug-in's editor in a top-level X11 window of its own, idled about
// 30 times a second, with the plug-in's timer ticked and its audio processed (and dropped) at the pace of the
// wall clock, mouse and key events replayed from a file (through XTest, so the plug-in receives real X
// events) and a PNG of the window, with any pop-up menu open on it, at the end.
#pragma once

#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include <string>
#include <vector>

namespace velto::host
{

/// One line of an events file: wait MS | move X Y | press X Y [B] | release X Y [B] | click X Y [B] |
/// drag X1 Y1 X2 Y2 [B] | wheel X Y STEPS | key KEYSYM. Coordinates are the editor window's; B is the X
/// button number (1 left, 2 middle, 3 right); STEPS are positive upwards; KEYSYM is an X keysym name.
struct EditorEvent
{
    std::string kind;
    std::vector<int> numbers;
    std::string keysym;
};

/// Reads an events file; false with a reason (file and line) on a line that is not one of the forms.
bool readEditorEvents(const std::string& path, std::vector<EditorEvent>& events, std::string& error);

struct EditorSettings
{
    std::string pngPath;             // empty: no picture
    std::vector<EditorEvent> events; // replayed after the editor opened
    int idleMs = -1;                 // how long to keep the editor open; -1 until the window is closed
};

/// Opens the editor of a loaded plug-in on $DISPLAY and runs it as settings say. The events are replayed from
/// a thread of their own, so that they go on while the editor runs a pop-up menu inside its idle. [control]
bool runEditor(LoadedPlugin& plugin, HostContext& context, const EditorSettings& settings,
               std::string& error);

} // namespace velto::host
