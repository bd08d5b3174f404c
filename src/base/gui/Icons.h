#pragma once
// The program's own icon set (SVG, compiled in): the window, the tool bar and the lists.
#include <QIcon>

QIcon AppIcon();
// The action and examination image list by index: 0 add participant, 1 delete participant,
// 2 new examination, 3 delete examination, 4 settings, 5 help, 6 find participant,
// 7 examination not complete, 8 + DataType complete examinations (8 recorded ECG,
// 9 imported text).
QIcon ActionImage(int Index);
QIcon PatientImage();
QIcon ImportImage();
// Images of the view switch: 0 "show examinations", 1 "show participants".
QIcon ViewSwitchImage(int Index);
// A picture of the icon set by its file name without ".svg" (e.g. "conclusion-print").
QIcon ProgramIcon(const char* Name);
