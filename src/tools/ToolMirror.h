#pragma once
// Edit > Mirror (commands 32838-32841, also on the main toolbar): mirrors
// the selection, or a mirrored copy of it, about a line the artist places in
// an axis view. "Vertical" modes flip along the view's vertical direction,
// "Horizontal" ones along its horizontal direction; the clone modes mirror a
// copy ("<group> - Mirror") and keep the original. One click performs the
// mirror and records "Mirror"; the tool then turns itself off. Its dialog
// (156) is empty and never shown.

#include "model/Vector3.h"
#include "tools/Tool.h"

class CToolMirror : public CTool {
public:
    CToolMirror();

    // The Mirror command that chose the tool (32838-32841).
    int GetMode() const { return Mode; }
    void SetMode(int command) { Mode = command; }
    bool IsCloneMode() const;
    bool IsVerticalMode() const;
    // The model axis a mode flips along in a view looking along viewAxis.
    static int MirrorAxisFor(int mode, int viewAxis);

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    void Cancel() override;

    int Mode;
    CVector3 BoxMin, BoxMax;  // the selection's box at Activate
    int MirrorAxis = 0;
    CVector3 MirrorPoint;

private:
    // The mirror itself (the press).
    void Mirror();
    bool m_turnOffPending = false;  // mirrored: the release turns the tool off
};
