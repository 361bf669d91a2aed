#pragma once
// Rebuilds smoothing groups from per-corner normals after an import. The
// importers build a group's triangles with the corner normals of the source
// file and no smoothing groups; the splitter then gathers triangles that are
// connected through shared vertices with identical corner normals there into
// one smoothing group each, so a hard edge (different normals on its two
// sides) separates smoothing groups.

#include <string>

class CGroup;
class CState;

class CElementSplitter {
public:
    // Does all the work: every triangle of group ends in one new smoothing
    // group named "<group name>.000", ".001", ... appended to state's
    // smoothing-group list (no panel refresh). Nothing for a null or empty group.
    CElementSplitter(CGroup* group, CState& state);
    CElementSplitter(const CElementSplitter&) = delete;
    CElementSplitter& operator=(const CElementSplitter&) = delete;
};

// A non-negative number as decimal text at least three characters wide,
// padded with leading zeros: 7 gives "007", 1234 gives "1234".
std::string FormatIndex3(int value);
