#pragma once
// A list of edges that the Intersect command's steps hand on: cut segments,
// constraint edges of a patch.

#include "model/GrowArray.h"

class CEdge;

using CEdgeList = CGrowArray<CEdge*>;
