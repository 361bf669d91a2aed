#pragma once
// Wavefront OBJ and MTL export of the whole model.
//
// The OBJ file holds every vertex (unused ones too), then per group (hidden
// ones too) and per triangle three "vt" and three "vn" lines, one per corner,
// then the faces: "g" and "usemtl" per group and an "s" line whenever the
// smoothing group changes (numbered 0 to 30 over the whole file, then 0
// again; triangles without one write none). Names lose every white-space
// character ("Box 1" is written "Box1"); a group without material names
// "default". With two materials or more an MTL library beside it lists
// materials 1 onwards ("newmtl", "d 1.0", "map_Kd" with the texture's file
// name) and the OBJ names it with "mtllib". Both are Windows text files (CR
// LF; the OBJ ends with "\r\ng" and no line end); numbers are "%f" in the C
// locale. Only the triangles' corner-index scratch slots change.

#include <string>

class CZelkDoc;

// The path an export writes: ".obj" appended unless the path ends with it
// (compared ignoring case).
std::string ObjExportPath(const std::string& chosen);
// The material library beside the OBJ path: its last four characters
// replaced by ".mtl".
std::string MtlPathFor(const std::string& objPath);

// Writes the OBJ file (and its library) at objPath under the wait cursor;
// reports "Could not save file" and returns false when a file cannot be
// created or a write fails. Each file is written beside its target and
// renamed over it once both are complete, so a failure (a library that
// cannot be created included) leaves the files that were there as they
// were and no cut file.
bool WriteObjFile(CZelkDoc& doc, const std::string& objPath);
