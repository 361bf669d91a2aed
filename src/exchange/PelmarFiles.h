#pragma once
// The Pelmar game's binary files (little-endian, no padding, int32 and
// float32 fields; a text is an int32 length and its characters):
//   skeleton: bone count, then per bone its parent index and position;
//   floor:    corner count, then the position of every corner of every
//             triangle of every group (hidden and special groups too);
//   model:    "version9" and the first group's texture path, merged vertex
//             records (position, corner normal, uv, bone), the triangles and
//             groups of the ordinary groups, nodes, walls (build parts -2
//             and -3 left out), fences, bones, doors, the "_floor" group's
//             triangles and the outlines of the "_occupied" and "_empty"
//             groups. A path ending exactly in ".build" writes the build
//             variant, which adds each group's resource name and milestone.
// Every writer reports "Could not save file" when the file cannot be created
// or written, and changes nothing but the triangles' corner-index slots.

#include <cstdint>
#include <string>
#include <vector>

class CZelkDoc;

std::vector<uint8_t> PelmarSkeletonBytes(const CZelkDoc& doc);
std::vector<uint8_t> PelmarFloorBytes(const CZelkDoc& doc);
std::vector<uint8_t> PelmarModelBytes(CZelkDoc& doc, bool buildVariant);

// Whether the path names the build variant: its last six characters are
// exactly ".build".
bool IsPelmarBuildPath(const std::string& path);

bool WritePelmarSkeleton(const CZelkDoc& doc, const std::string& path);
bool WritePelmarFloor(const CZelkDoc& doc, const std::string& path);
bool WritePelmarModel(CZelkDoc& doc, const std::string& path);

// The name the Pelmar exports propose: the document's title without ".zlm".
std::string PelmarProposedName(const CZelkDoc& doc);
