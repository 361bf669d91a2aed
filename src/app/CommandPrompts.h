#pragma once
// The status-bar prompts of commands: what status pane 0 shows while a menu
// item is highlighted or the pointer rests on a toolbar button.

// The prompt of a command number; "" when it has none.
const char* CommandPrompt(int command);
