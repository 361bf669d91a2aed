#pragma once
// The base of the tools that build a new piece of mesh as one new group
// (box, cylinder, sphere, torus, tube, plane, lathe, loft, extrude): a
// unique group name per tool ("Box 3"), the creation of that group, builders
// of triangles, quads and whole quad grids with texture coordinates, the
// matching wireframe drawing, the preview of the tool's dialog, and the size
// check every shape runs before it builds anything.
//
// Shape sizes: count vertices and triangles in 64 bits (int64_t), refuse a
// shape with CheckShapeSize before creating it, and report counts to the
// tools panel through ClampCount, so large option values never wrap.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/TexCoord.h"
#include "model/Vector3.h"
#include "tools/Tool.h"

class CGroup;
class CPainter;
class CTriangle;
class CVertex;

class CToolBaseShape : public CTool {
public:
    // The largest shape the tools build, in vertices and in triangles.
    static constexpr int64_t MAX_SHAPE_ELEMENTS = 4000000;

    // baseName: the first word of the tool's group names ("Box").
    CToolBaseShape(int dialogTemplate, std::string baseName);

    // Moves the counter past every "<base name> <counter>" group the
    // document already holds; the counter never goes back.
    void Activate() override;

    // The preview area of the dialog (frame 1016): empty by default; the
    // loft and plane tools draw their shape here.
    virtual void DrawPreview(CPainter& painter);

    // --- sizes ------------------------------------------------------------------------
    // False, after the message "The shape is too large (more than 4000000
    // vertices or triangles).", when either count exceeds MAX_SHAPE_ELEMENTS;
    // the caller then creates nothing.
    static bool CheckShapeSize(int64_t vertices, int64_t triangles);
    // A count as the tools panel shows it: 0..INT32_MAX.
    static int ClampCount(int64_t count);
    // Whether a shape of these sizes (its radii, height, width, thickness as
    // built) would leave no area: any of them is 0. Such a finish would weld
    // the shape's sides back to back (zero normals, edges of four triangles),
    // so every shape tool makes nothing then and records no step, as for a
    // click without a drag.
    static bool LeavesNoArea(std::initializer_list<float> sizes);

    // --- the shape's group ---------------------------------------------------------------
    // Creates the group "<base name> <counter>" in the document, marked under
    // construction (the views draw it as lines in COLOR_NEW), and makes it
    // the current group.
    void CreateShapeGroup();

    // --- builders: corners are vertices of the working state; each triangle
    //     goes into the current group and the document's current smoothing
    //     group when there is one. Winding swaps the last two corners. ---------
    CTriangle* AddTriangle(CVertex* a, CVertex* b, CVertex* c);
    CTriangle* AddTriangleWinding(CVertex* a, CVertex* b, CVertex* c, bool winding);
    // Each corner keeps its own texture coordinate; tag marks the triangle (tag 1).
    CTriangle* AddTriangleUV(CVertex* a, CVertex* b, CVertex* c, const CTexCoord& ta, const CTexCoord& tb,
                             const CTexCoord& tc, bool winding, bool tag);
    // A quad a, b, c, d (a-b one edge, c-d the opposite one, a facing c):
    // diagonal false gives (a, d, c) and (a, b, d), true (a, b, c) and
    // (b, d, c). Returns the second triangle.
    CTriangle* AddQuad(CVertex* a, CVertex* b, CVertex* c, CVertex* d, bool diagonal, bool winding);
    CTriangle* AddQuadUV(CVertex* a, CVertex* b, CVertex* c, CVertex* d, const CTexCoord& ta, const CTexCoord& tb,
                         const CTexCoord& tc, const CTexCoord& td, bool diagonal, bool winding, bool tag);
    // A grid of rows.size() rows of C vertices each (at least 2 x 2; with
    // close at least 1 column): the quad of rows r, r + 1 and columns k, k + 1
    // with u = (k + 1) / C .. (k + 2) / C and v from 1 (row 0) to 0 (last row),
    // uniform or by the distances along column 0. Pattern 1 alternates the
    // diagonal by column, 2 by row, 3 both (checkerboard), others keep it 0;
    // invert negates it. Close adds the strip from the last column back to
    // column 0 (u 0 .. 1/C).
    void AddQuadGridUV(const std::vector<std::vector<CVertex*>>& rows, bool close, int pattern, bool invert,
                       bool winding, bool vByDistance);

    // --- wireframe previews through a painter (colour and matrices set by the caller) -----
    // One line strip through both triangles of the quad: a, c, d, a, b, d
    // (diagonal false) or b, a, c, b, d, c.
    static void DrawQuad(CPainter& painter, const CVector3& a, const CVector3& b, const CVector3& c,
                         const CVector3& d, bool diagonal);
    // The grid and diagonals AddQuadGridUV would build.
    static void DrawQuadGrid(CPainter& painter, const std::vector<std::vector<CVector3>>& rows, bool close,
                             int pattern, bool invert);

    // The diagonal flag of the quad at row r, column k of a C-column grid
    // (closing: the closing strip's quad of row r).
    static bool GridDiagonal(int pattern, bool invert, int r, int k, int columns, bool closing);

    std::string BaseName;
    int ShapeCounter = 1;
    CGroup* CurrentGroup = nullptr;
};
