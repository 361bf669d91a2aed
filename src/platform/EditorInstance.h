#pragma once
// Which of the editors running on one profile this process is. Each running
// editor holds a slot of the per-user data folder: a lock file that it keeps
// locked while it runs (the lock goes with the process, however it ends)
// and that carries its crash mark, and an autosave file of its own. So two
// editors never share or overwrite an autosave, and a start offers the work
// of an editor that ended without closing, never of one still running.

#include <string>

// Claims a slot in folder (with a trailing '/'): the slot of an editor that
// ended without closing when there is one (its autosave is then this
// editor's), else the first free one, and marks it running. Returns whether
// the slot's previous editor ended without closing. A claim made earlier by
// this process is given up first. Without a usable folder no slot is held
// and the result is false.
bool ClaimEditorSlot(const std::string& folder);

// A normal end: the slot is marked closed and given up.
void ReleaseEditorSlot();

// The slot this process holds, -1 when none.
int CurrentEditorSlot();

// The autosave file name of a slot: "autosave" for slot 0 (and for none),
// "autosave-<slot>" for the others.
std::string AutosaveFileName(int slot);
