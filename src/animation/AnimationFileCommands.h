#pragma once
// The animation editor's File > Import (33412) and Export (33413), also sent
// by the animations panel's two buttons: one animation as a "*.anim" file.
// Both work on the open editor (g_pAnimationEditor) and do nothing without one.

void RunAnimationImportCommand();
void RunAnimationExportCommand();
