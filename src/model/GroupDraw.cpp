// GL drawing of a group in the viewports' shading modes. The view sets the
// projection, the lights and the polygon mode; a group makes at most two
// GL_TRIANGLES batches per pass (unselected, then selected) and switches
// from light 0 to the selection light 1 between them.

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/GLDraw.h"
#include "model/Group.h"
#include "model/Material.h"
#include "model/ShownNormal.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {
bool GhostMode() { return g_pDoc != nullptr && g_pDoc->ghostMode; }
uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

// --- passes from arrays ---------------------------------------------------------
// The wireframe's point and line passes and the lit batches send the same
// corners, in the same order, colours, normals and texture coordinates, as
// the vertex-by-vertex emitters, but as one array per group and pass: on a
// large model the per-vertex calls and settings lookups cost more than the
// drawing. Anything but the plain case (ghost mode, a group under
// construction, a hidden corner of a visible triangle, which shifts the
// vertex-by-vertex batch) keeps the emitters.
bool g_meshArrays = true;

// One draw call's corners; kept from frame to frame so its room is reused.
struct SCornerArrays {
    std::vector<float> positions;  // x, y, z per corner
    std::vector<uint8_t> colours;  // r, g, b, a per corner
    void Clear() {
        positions.clear();
        colours.clear();
    }
    void AddPosition(const CVertex& v) { positions.insert(positions.end(), {v.x, v.y, v.z}); }
    void AddColour(uint32_t colour, uint8_t alpha) {
        colours.insert(colours.end(), {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                                       static_cast<uint8_t>((colour >> 16) & 0xFF), alpha});
    }
    GLsizei Count() const { return static_cast<GLsizei>(positions.size() / 3); }
};

SCornerArrays& CornerArrays() {
    static SCornerArrays arrays;
    return arrays;
}

// Draws the corners as GL_TRIANGLES. With colours, the current colour is
// left at the last corner's, as after the emitters.
void DrawCorners(const SCornerArrays& arrays, bool withColours) {
    if (arrays.Count() == 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    if (withColours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, arrays.colours.data());
    }
    glDrawArrays(GL_TRIANGLES, 0, arrays.Count());
    if (withColours) {
        glDisableClientState(GL_COLOR_ARRAY);
        const uint8_t* last = arrays.colours.data() + arrays.colours.size() - 4;
        glColor4ub(last[0], last[1], last[2], last[3]);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

// CVertex::EmitColoured over the visible triangles; false (nothing drawn)
// when a visible triangle has a hidden corner.
bool DrawVertexColourArrays(const CGroup& group, bool highlight, uint8_t alpha) {
    const uint32_t selectedColour = Colour(COLOR_VERTEX_SELECTED);
    const uint32_t plainColour = Colour(highlight ? COLOR_WIREFRAME_OVERLAY : COLOR_VERTEX);
    SCornerArrays& arrays = CornerArrays();
    arrays.Clear();
    for (const CTriangle* triangle : group.triangles) {
        if (!triangle->visible) continue;
        for (const CVertex* corner : triangle->vertices) {
            if (!corner->visible) return false;
            arrays.AddPosition(*corner);
            arrays.AddColour(corner->selected ? selectedColour : plainColour, alpha);
        }
    }
    DrawCorners(arrays, true);
    return true;
}

// CTriangle::DrawWire over the visible triangles of one selection state,
// outside ghost mode: one colour for all of them.
void DrawWireArrays(const CGroup& group, bool selected, bool overlay, uint8_t alpha) {
    SCornerArrays& arrays = CornerArrays();
    arrays.Clear();
    for (const CTriangle* triangle : group.triangles) {
        if (!triangle->visible || triangle->selected != selected) continue;
        for (const CVertex* corner : triangle->vertices) arrays.AddPosition(*corner);
    }
    if (arrays.Count() == 0) return;
    ESettingKey key;
    if (selected) key = overlay ? COLOR_WIREFRAME_OVERLAY_SELECTED : COLOR_WIREFRAME_SELECTED;
    else key = overlay ? COLOR_WIREFRAME_OVERLAY : COLOR_WIREFRAME;
    SetGLColor4(Colour(key), alpha);
    DrawCorners(arrays, false);
}

// Emits the triangles of one selection state in one batch.
template <class Emit>
void Batch(const CGroup& group, bool selected, Emit emit) {
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : group.triangles)
        if (triangle->selected == selected) emit(*triangle);
    glEnd();
}

// What the lit emitters send with each corner: the face normal
// (CTriangle::DrawFlat), the corner normal (DrawSmooth), or the corner
// normal and texture coordinates (DrawTextured).
enum class ELitCorners { Flat, Smooth, Textured };

struct SLitArrays {
    std::vector<float> positions;  // x, y, z per corner
    std::vector<float> normals;    // x, y, z per corner
    std::vector<float> texCoords;  // u, v per corner (textured only)
    void Clear() {
        positions.clear();
        normals.clear();
        texCoords.clear();
    }
    GLsizei Count() const { return static_cast<GLsizei>(positions.size() / 3); }
};

SLitArrays& LitArrays() {
    static SLitArrays arrays;
    return arrays;
}

// The batch of one selection state from arrays: the visible triangles'
// corners as the emitters send them, in one draw. The current normal and
// texture coordinates are left at the last corner's, as after the emitters.
void LitBatchArrays(const CGroup& group, bool selected, ELitCorners kind) {
    SLitArrays& arrays = LitArrays();
    arrays.Clear();
    const bool textured = kind == ELitCorners::Textured;
    for (const CTriangle* triangle : group.triangles) {
        if (!triangle->visible || triangle->selected != selected) continue;
        for (int k = 0; k < 3; ++k) {
            const CVertex& corner = *triangle->vertices[k];
            const CVector3 normal = kind == ELitCorners::Flat ? ShownFaceNormal(*triangle) : triangle->cornerNormals[k];
            arrays.positions.insert(arrays.positions.end(), {corner.x, corner.y, corner.z});
            arrays.normals.insert(arrays.normals.end(), {normal.x, normal.y, normal.z});
            if (textured) arrays.texCoords.insert(arrays.texCoords.end(), {triangle->texCoords[k].u, triangle->texCoords[k].v});
        }
    }
    if (arrays.Count() == 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    glNormalPointer(GL_FLOAT, 0, arrays.normals.data());
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, arrays.texCoords.data());
    }
    glDrawArrays(GL_TRIANGLES, 0, arrays.Count());
    if (textured) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoord2fv(arrays.texCoords.data() + arrays.texCoords.size() - 2);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glNormal3fv(arrays.normals.data() + arrays.normals.size() - 3);
}

// A group the tools are still dragging out: plain lines in COLOR_NEW. The
// state it changes is restored, so groups drawn after it keep their look.
void DrawUnderConstruction(const CGroup& group) {
    glPushAttrib(GL_POLYGON_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    SetGLColor(Colour(COLOR_NEW));
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : group.triangles) triangle->DrawPositions();
    glEnd();
    glPopAttrib();
}

// A hidden group in Ghost Mode: translucent wire lines, unlit.
void DrawGhost(const CGroup& group) {
    glPushAttrib(GL_CURRENT_BIT | GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    glDisable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : group.triangles) triangle->DrawWire(2, false, 128);
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (lighting) glEnable(GL_LIGHTING);
    glPopAttrib();
}

// The visible group's two lit batches (an overlay group's are empty: its
// own pass draws it). withAlpha: the back-face colours are left current
// with alpha 64 (flat) or opaque (smooth, textured).
template <class Emit>
void DrawLitBatches(const CGroup& group, bool withAlpha, ELitCorners kind, Emit emit) {
    const bool overlay = group.IsOverlayGroup();
    auto batch = [&](bool selected) {
        if (g_meshArrays) {
            if (!overlay) LitBatchArrays(group, selected, kind);
            return;
        }
        Batch(group, selected, [&](const CTriangle& t) { if (!overlay) emit(t); });
    };
    batch(false);
    glDisable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    if (withAlpha) SetGLColor4(Colour(COLOR_BACKFACE_SELECTED), 64);
    else SetGLColor(Colour(COLOR_BACKFACE_SELECTED));
    batch(true);
    glDisable(GL_LIGHT1);
    glEnable(GL_LIGHT0);
    if (withAlpha) SetGLColor4(Colour(COLOR_BACKFACE), 64);
    else SetGLColor(Colour(COLOR_BACKFACE));
}

// The shared start of the flat and smooth drawing; true when it drew the
// group already (under construction or ghost) or nothing is to be drawn.
bool DrawSpecialStates(const CGroup& group) {
    if (!group.visible && !GhostMode()) return true;
    if (group.underConstruction) {
        DrawUnderConstruction(group);
        return true;
    }
    if (!group.visible) {
        DrawGhost(group);
        return true;
    }
    return false;
}

const CMaterial* TextureMaterial(const CGroup& group) {
    if (group.material != nullptr && group.material->IsLoaded()) return group.material;
    if (g_pDoc == nullptr || g_pDoc->materials.IsEmpty()) return nullptr;
    return g_pDoc->GetMaterial(0);
}

void SetTextureFilter() {
    const bool filter = g_pDoc != nullptr && g_pDoc->filterTextures;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
}
}  // namespace

void SetMeshArraysEnabled(bool enabled) { g_meshArrays = enabled; }
bool MeshArraysEnabled() { return g_meshArrays; }

void CGroup::DrawFlat() const {
    if (!visible && !GhostMode()) return;
    glShadeModel(GL_FLAT);
    if (DrawSpecialStates(*this)) return;
    DrawLitBatches(*this, true, ELitCorners::Flat, [](const CTriangle& t) { t.DrawFlat(); });
}

void CGroup::DrawSmooth() const {
    if (DrawSpecialStates(*this)) return;
    glShadeModel(GL_SMOOTH);
    DrawLitBatches(*this, false, ELitCorners::Smooth, [](const CTriangle& t) { t.DrawSmooth(); });
}

void CGroup::DrawTextured(int viewportIndex) const {
    if (!visible) return;
    if (underConstruction) {
        DrawUnderConstruction(*this);
        return;
    }
    if (const CMaterial* material = TextureMaterial(*this)) material->BindTexture(viewportIndex);
    SetTextureFilter();
    glShadeModel(GL_SMOOTH);
    DrawLitBatches(*this, false, ELitCorners::Textured, [](const CTriangle& t) { t.DrawTextured(); });
}

void CGroup::DrawVertexColours(bool highlight, uint8_t alpha) const {
    if (!visible) return;
    if (g_meshArrays && DrawVertexColourArrays(*this, highlight, alpha)) return;
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : triangles) triangle->DrawVertexColours(highlight, alpha);
    glEnd();
}

void CGroup::DrawWire(int filter, bool overlay, uint8_t alpha) const {
    if (!visible && !GhostMode()) return;
    if (underConstruction) {
        DrawUnderConstruction(*this);
        return;
    }
    const uint8_t a = visible ? alpha : static_cast<uint8_t>(std::floor(alpha * 0.5));
    if (g_meshArrays && visible && !GhostMode() && (filter == 0 || filter == 1)) {
        DrawWireArrays(*this, filter == 1, overlay, a);
        return;
    }
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : triangles) triangle->DrawWire(filter, overlay, a);
    glEnd();
}

void CGroup::DrawVariantOverlay(int mode) const {
    // A hidden overlay group stays hidden like any other group.
    if (!visible) return;
    glShadeModel(mode == 1 ? GL_FLAT : GL_SMOOTH);
    const bool occupied = name.size() >= 9 && name.compare(name.size() - 9, 9, "_occupied") == 0;
    const bool empty = name.size() >= 6 && name.compare(name.size() - 6, 6, "_empty") == 0;
    auto setBase = [&] {
        if (occupied) SetGLColor4(0x0084F2EF, 128);
        else if (empty) SetGLColor4(0x00A6C94E, 128);
    };
    setBase();
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : triangles) {
        if (triangle->selected) SetGLColor4(Colour(COLOR_FILL_SELECTED), 128);
        if (mode == 1) triangle->DrawFlat();
        else triangle->DrawSmooth();
        if (triangle->selected) setBase();
    }
    glEnd();
}
