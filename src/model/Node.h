#pragma once
// A navigation node of the Pelmar game data and the nodes it can see.

#include "model/Wall.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CNode : public CObject {
    ZELK_DECLARE_SERIAL(CNode)

public:
    CNode() = default;
    // Copies the position only: links point into the source's own node list
    // and are rebuilt for the copy's list.
    CNode(const CNode& other) : CObject(), x(other.x), y(other.y), z(other.z) {}
    CNode& operator=(const CNode& other);

    // x, y, z: 12 bytes, no schema variants.
    void Serialize(CArchive& ar) override;

    // True when no sight-blocking wall (build part -1 or more) crosses the
    // ground segment between the two nodes; walls are tested in list order.
    // Fences are not passed here: they never block.
    bool CanSee(const CNode& other, const CObjArray<CWall>& walls) const;

    // Recomputes every node's links: node i lists node j (j == i included)
    // when i can see j, in list order (BuildNodeLinks: time about nodes x
    // nodes, whatever the walls).
    static void RebuildLinks(const CObjArray<CNode>& nodes, const CObjArray<CWall>& walls);

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Nodes of the same list that this node can see; not owned, not stored.
    CObjArray<CNode> links;
};
