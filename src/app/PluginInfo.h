#pragma once
// One import or export plug-in found at start-up: the frame's plug-in list
// holds one record per usable plug-in, and its menu command finds it by number.

#include <string>

struct msPluginInfo {
    std::string title;    // the menu item's text, as the plug-in reported it
    std::string dllName;  // the plug-in's file name, without folder
    int type = 0;         // 1 import, 2 export
    int command = 0;      // 33033 + the record's index in the list
};
