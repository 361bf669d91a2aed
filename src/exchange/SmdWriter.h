#pragma once
// Half-Life SMD reference export of the whole model, and the pieces of text
// that the SMD sequence writer and the MDL export share with it.
//
// The model is y-up, SMD files are z-up: a model point or normal (x, y, z)
// is written as (x, -z, y). The file holds the node list (one node
// "bone<i>" per bone with its parent, or one node "Zelk" when the model has
// no bones), the skeleton at time 0 (each bone relative to its parent, no
// rotations) and every triangle of every group (hidden ones too) as its
// texture's file name ("default.bmp" without one) and three corner lines:
// bone, position, normal, u, v. Files are Windows text (CR LF) with numbers
// in the C locale.
//
// A bone whose parent index names no bone before it in the list is written
// as a root (parent -1): SMD lists parents before their children, and a
// reader would otherwise find no parent transform to build on.

#include <string>

#include "platform/ObArray.h"

class CBone;
class CTextFileWriter;
class CZelkDoc;

// The path written: ".smd" appended unless the path ends with it (compared
// ignoring case; a path of four characters or fewer is compared whole).
std::string SmdExportPath(const std::string& chosen);

// The parent of bone i as the SMD files carry it: its parent index when
// that names a bone before it in the list, else -1.
int SmdParentOf(const CObjArray<CBone>& bones, int i);

// "version 1", the node list and "end" for a model with bones.
void WriteSmdNodes(CTextFileWriter& out, const CObjArray<CBone>& bones);

// The whole fixed head of a file for a model without bones: one node "Zelk"
// at the origin, up to and including the skeleton's "end".
void WriteSmdNoBonesHead(CTextFileWriter& out);

// "triangles", every triangle of every group (its texture line and three
// corner lines) and "end".
void WriteSmdTriangles(CTextFileWriter& out, const CZelkDoc& doc);

// Writes the reference file at path (taken as it is); "Could not open file
// <path>" when it cannot be created, "Could not save file" when a write
// fails. Returns success. Changes nothing in the model.
bool WriteSmdReference(const CZelkDoc& doc, const std::string& path);
