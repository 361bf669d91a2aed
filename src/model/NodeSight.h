#pragma once
// Which nodes see which past the sight-blocking walls: the links of every
// node (CNode::RebuildLinks), each pair decided by the walls' crossing test
// (CWall::CrossesGroundSegment) exactly as a walk over all walls decides it.
//
// The walls are first looked up in a grid along each pair's segment. Walls
// the grid cannot tell apart (many in the cells a node's segments pass, as
// when walls bunch together, run long beside the nodes or all lie in one
// point) would make that cost nodes x nodes x walls; so once the grid has
// spent a budget on one node, that node's pairs are decided by a sweep
// around it instead: the walls sorted by the angle they cover as seen from
// the node, each pair's segment tested only against the walls that cover
// its direction and come nearer than its other end (with a margin far wider
// than the crossing test's rounding), nearest first.
//
// A wall or a segment with a coordinate that is not finite never crosses
// (the crossing test's arithmetic gives no number then), so such walls are
// left out and such nodes see every node.

#include <cstdint>

#include "platform/ObArray.h"

class CNode;
class CWall;

// The grid's budget per node, in wall tests, when none is given: a few per
// node and wall.
constexpr int64_t kAutomaticSightBudget = -1;

// Fills every node's links (node i lists node j, j == i included, when i
// sees j, in list order; the old links are dropped). gridBudget: the wall
// tests the grid may spend on one node before its pairs go to the sweep (0:
// every node by the sweep; a huge value: the grid only). Returns the work
// done: wall tests, and walls placed around a node by the sweep.
int64_t BuildNodeLinks(const CObjArray<CNode>& nodes, const CObjArray<CWall>& walls,
                       int64_t gridBudget = kAutomaticSightBudget);
