#pragma once
// Turning the diagonal between two triangles, shared by Turn Edge and the
// intersection.

class CTriangle;

// Two triangles sharing exactly two corners: a's first shared corner (in a's
// corner order) becomes b's corner that a lacks, and b's second shared
// corner becomes a's corner that b lacks, so the shared edge now joins the
// two other corners and both keep their winding. Otherwise shows "Selected
// triangles must have one shared edge" and changes nothing. Texture
// coordinates and normals are left to the caller.
void TurnSharedEdge(CTriangle* a, CTriangle* b);

// The same without a message: true when it turned. With an axis of 0, 1 or 2
// it turns only when the shared edge and the diagonal through the two other
// corners cross in that axis plane (a convex quadrilateral), so the turned
// triangles cannot fold over each other.
bool TryTurnSharedEdge(CTriangle* a, CTriangle* b, int convexAxis = -1);
