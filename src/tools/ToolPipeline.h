#pragma once
// "Loft Tool" (dialog 166, button 1092): the artist clicks a path point by
// point in the axis views, rounds its corners with fillet arcs and sweeps a
// cross-section along it: a circle of a chosen number of sides or a user
// outline shaped in the Section Editor. A wireframe of the sweep follows
// every change; Create turns it into a new group ("Create Loft"), with
// optional caps at both ends, or as a closed loop after "Close Outline".

#include <functional>
#include <vector>

#include "model/VertexArray.h"
#include "tools/ToolBaseShape.h"

class CToolPipeline : public CToolBaseShape {
public:
    enum EControl {
        ID_CLOSE_CAPS = 1003,      // check box "Close Caps"
        ID_PREVIEW = 1016,         // the section preview; a click opens the Section Editor
        ID_USER = 1070,            // radio "User"
        ID_OUTLINE = 1164,         // radio "Outline"
        ID_FILLET = 1165,          // radio "Fillet"
        ID_SECTION_SCALE = 1166,   // radio "Section Scale"
        ID_SECTION_ROTATE = 1167,  // radio "Section Rotate"
        ID_CIRCLE = 1168,          // radio "Circle"
        ID_SIDES = 1170,           // edit "Sides"
        ID_FILLET_SEGMENTS = 1175, // edit "Fillet Segs:"
        ID_CREATE = 1177,          // button "Create"
        ID_CLOSE_OUTLINE = 1178,   // button "Close Outline"
    };
    enum EEditMode { MODE_OUTLINE = 0, MODE_FILLET = 1, MODE_SECTION_SCALE = 2, MODE_SECTION_ROTATE = 3 };
    enum ESectionType { SECTION_CIRCLE = 0, SECTION_USER = 1 };

    // Runs the Section Editor modally on the section (the GUI installs it;
    // tests install a script). Without one a click on the preview changes nothing.
    using SectionEditor = std::function<void(CVertexArray& section)>;
    static void SetSectionEditor(SectionEditor editor);

    CToolPipeline();
    ~CToolPipeline() override;

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    // A circle section when the section type is Circle.
    void Activate() override;
    void Cancel() override;
    void OnOK() override;
    int GetPreviewVertexCount() const override;
    int GetPreviewTriangleCount() const override;
    void DrawPreview(CPainter& painter) override;

    void Create();
    void CloseOutline();
    // A click in the preview: the Section Editor on the section, then a User section.
    void EditSection();

    // Dialog members.
    int EditMode = MODE_OUTLINE;
    int FilletSegments = 3;
    bool CloseCaps = false;
    int SectionType = SECTION_CIRCLE;
    int CircleSides = 12;

    // What a test may read.
    int PathSize() const { return static_cast<int>(m_path.size()); }
    const std::vector<CVertex*>& FilletedPath() const { return m_filleted; }
    const std::vector<std::vector<CVertex*>>& Grid() const { return m_grid; }
    CVertexArray& Section() { return m_section; }
    float GetRadius() const { return m_radius; }
    float GetRadiusLimit() const { return m_radiusLimit; }
    bool IsClosed() const { return m_closed; }

private:
    void OnOptionClicked();
    void OnSidesChanged(bool killFocus);
    void OnFilletSegmentsChanged();
    void MakeCircleSection();
    void EnableButtons();
    void LimitRadius();
    static float RadiusMargin(const std::vector<CVector3>& path, float limit);
    void RebuildFilletedPath();
    void RebuildGrid();
    void KeepRingsApart(std::vector<std::vector<CVector3>>& rings, const std::vector<CVector3>& planes,
                        const std::vector<CVector3>& at) const;
    std::vector<CVector3> SweptPath() const;
    int64_t SweptRows() const;
    void FreeGrid();
    void ClearPath();

    std::vector<CVertex*> m_path;      // owned; a closed path ends with copies of points 0 and 1
    std::vector<CVertex*> m_filleted;  // owned
    std::vector<CVector3> m_swept;     // the points the filleted path was made from (SweptPath)
    CVertexArray m_section;            // owned; points in the plane x = 0
    std::vector<CVector3> m_sectionBackup;  // the section when a Section Scale drag began
    float m_radius = 0.01f;
    float m_radiusLimit = 0.0f;
    float m_radiusMargin = 0.0f;  // how far below the limit the radius stays (RadiusMargin)
    float m_radiusAtPress = 0.01f;
    float m_sectionScale = 1.0f;
    CVertex* m_hovered = nullptr;
    bool m_hovering = false;
    bool m_draggingPoint = false;
    int m_constraint = 0;  // 0 undecided, 2 horizontal, 3 vertical
    bool m_closed = false;
    bool m_leftAxisViews = false;
    std::vector<std::vector<CVertex*>> m_grid;  // owned until Create
};
