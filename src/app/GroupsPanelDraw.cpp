// The groups panel's marks in the views (GL drawing, GUI build).
#include "app/GroupsPanel.h"

#include "model/GLDraw.h"

void CGroupsPanel::DrawSelectedGroupBoxes() const {
    // The marks belong to the panel: hidden with it, they go too.
    if (!IsShownOnScreen()) return;
    for (const auto& [boxMin, boxMax] : m_logic.SelectedGroupBoxes()) DrawSelectionCorners(boxMin, boxMax);
}
