#pragma once
// Pictures of the program's windows for the manual, the README and a look during
// development: once the main window is laid out and painted, the picture is saved and the
// program quits.
#include "shell/ProgramOptions.h"

#include <QImage>
#include <QWidget>

class TfmMain;

bool IsScreenshotWindow(const std::string& Name);
// Opens the named window (not modal) for the current participant or examination; null when
// the name is unknown. The window belongs to Main.
QWidget* OpenScreenshotWindow(TfmMain& Main, const QString& Name);
// Saves the picture of Options.ScreenshotWindow (or of the main window) to
// Options.Screenshot after the window was shown and painted, then quits with 0 (1 when the
// file cannot be written).
void ScheduleScreenshot(TfmMain& Main, const TProgramOptions& Options);
