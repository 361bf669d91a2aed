#pragma once
// Wavefront OBJ and MTL import into the open model.
//
// ReadObj adds what the file holds to the working model: every "v" as a new
// vertex at once, "vt" texture coordinates, faces of any number of corners as
// triangle fans, "g" groups, "s" smoothing groups (found by name, made when
// missing; every name counts, "off" and "0" too), "usemtl" materials (found
// by name, made without texture when missing) and "mtllib" libraries, read
// with ReadMtl, each file once however its path is spelled. Normals and
// other keywords are skipped. Vertex k of the file is the document vertex
// (vertex count when reading began) + k - 1; -k counts back from the
// latest "v". A face takes texture coordinates when its first
// corner names one (1 or more).
//
// Faces and groups: a face in a group that already holds triangles of
// another material than the current one goes to the group named after the
// current material (made when missing); faces before any "g" go to a new
// group "obj_default". The caller (the import frame) recomputes normals and
// deletes empty groups afterwards.
//
// Malformed input throws CExchangeError and may leave a half-read model (the
// frame restores its backup): a vertex index that is 0, reaches before the
// file's first vertex or past the last vertex read so far, a texture index
// outside the file's list. Lines end with LF or CR LF; numbers read the same
// under any locale; words and faces may be of any length.

#include <string>
#include <string_view>

class CZelkDoc;

// Reads OBJ text into the document; "mtllib" names are resolved against
// folder (the OBJ file's folder) with ResolveTexturePath.
void ReadObj(CZelkDoc& doc, std::string_view text, const std::string& folder);

// Reads MTL text into the document's material list: each "newmtl" appends a
// new material (even when one of that name exists elsewhere; a name the
// library defines again makes none, and what follows it until the next
// "newmtl" is dropped, so the first definition stands); "map_Kd" loads the
// current material's texture from ResolveTexturePath(folder, name); a name
// that cannot be loaded leaves the path set and no image.
void ReadMtl(CZelkDoc& doc, std::string_view text, const std::string& folder);
