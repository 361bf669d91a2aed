#pragma once
// Small fixed-function OpenGL helpers shared by the viewports, the tools and
// the UV editor: colours given as 0x00BBGGRR values, a translation, and the
// gizmo drawings (circles, discs, wire spheres, cylinders, rectangles, boxes
// and the fading corner marks of selected groups). Declared without GL types
// so headless code can name them; defined in GizmoDraw.cpp (GUI build only).
// Each drawing uses the current colour and matrices and makes its own
// glBegin/glEnd batch, except where a colour is named.

#include <cstdint>

#include "model/Vector3.h"

// glColor3ub from the red (bits 0-7), green (8-15) and blue (16-23) bytes.
void SetGLColor(uint32_t colour);
// The same with glColor4ub and an alpha byte.
void SetGLColor4(uint32_t colour, uint8_t alpha);
// glTranslatef(v.x, v.y, v.z).
void GLTranslate(const CVector3& v);
// The groups' wire, vertex and lit passes are sent as arrays (the default)
// or vertex by vertex; the pictures are the same (GroupDraw.cpp).
void SetMeshArraysEnabled(bool enabled);
bool MeshArraysEnabled();

// Circles have 64 segments, point i at i x 5.625 degrees, from +x
// counter-clockwise in the x-y plane of the current matrix.
// A line loop of the circle around the centre.
void DrawCircle(const CVector3& centre, float radius);
// The same points as one filled polygon.
void DrawDisc(const CVector3& centre, float radius);
// Three perpendicular circles; the matrix is restored.
void DrawSphereWire(const CVector3& centre, float radius);
// Around the z axis: circles at z = -height/2 and +height/2 and 12 side lines.
void DrawCylinderWire(const CVector3& centre, float radius, float height);
// A line loop (x1, y1), (x1, y2), (x2, y2), (x2, y1).
void DrawRectWire(float x1, float y1, float x2, float y2);
// The box's 12 edges; face 0..5 (+x, +y, +z, -x, -y, -z, the numbering of
// SegmentBoxFace) is also filled as one quad, any other number fills nothing.
void DrawBoxWire(const CVector3& boxMin, const CVector3& boxMax, int face = -1);
// At each corner three ticks running inward a quarter of the box's extent,
// in COLOR_GROUP_MARK fading from opaque at the corner to alpha 0.
void DrawSelectionCorners(const CVector3& boxMin, const CVector3& boxMax);
