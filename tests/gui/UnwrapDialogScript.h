#pragma once
// Drives the modal Unfold and Flatten dialog from a timer: each tick runs
// the next step on the open dialog while its modal loop runs.

#include <wx/timer.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/DialogUnwrap.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

class CDialogScript : public wxTimer {
public:
    explicit CDialogScript(std::vector<std::function<void(CDialogUnwrap*)>> steps) : m_steps(std::move(steps)) {}
    void Notify() override {
        CDialogUnwrap* dialog = CDialogUnwrap::Current();
        if (dialog == nullptr && m_next == 0) return;  // not open yet
        if (m_next < m_steps.size()) m_steps[m_next++](dialog);
        if (m_next >= m_steps.size()) Stop();
    }
    // The number of steps run so far.
    size_t Done() const { return m_next; }

private:
    std::vector<std::function<void(CDialogUnwrap*)>> m_steps;
    size_t m_next = 0;
};

// A unit cube "Cube", two triangles per face, every corner mapped onto (5, 5),
// all selected and saved as one step; the group takes the given material.
inline CGroup* AddSelectedUnitCube(CZelkDoc& doc, CMaterial* material) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Cube"));
    group->material = material;
    CVertex* v[8];
    for (int i = 0; i < 8; ++i) {
        v[i] = new CVertex(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1), false);
        doc.AddVertex(v[i]);
    }
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        group->AddTriangle(new CTriangle(v[f[0]], v[f[1]], v[f[2]]));
        group->AddTriangle(new CTriangle(v[f[0]], v[f[2]], v[f[3]]));
    }
    for (CTriangle* t : group->triangles)
        for (CTexCoord& c : t->texCoords) c = CTexCoord(5.0f, 5.0f);
    doc.CalculateNormals();
    group->SelectAll(true);
    doc.RebuildSelection();
    doc.SaveState("Cube");
    return doc.FindGroupByName("Cube");
}
