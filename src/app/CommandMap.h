#pragma once
// The one place where the program's command numbers (resources/CommandIds.h)
// meet wxWidgets window ids. wx rejects ids of 0x7FFF and above, and keeps
// 4999-5999 for its own stock items, so every command number gets an id of
// its own in a free block; the mapping is fixed for the life of the process.

// The wx id of a program command number (the same number every time).
int CommandToWxId(int command);
// The program command number of a wx id, or 0 when the id belongs to no command.
int WxIdToCommand(int wxId);
