/*
 * Stores a node's position, copies it without links, and tests or rebuilds sight between nodes
 * across the ground plane, leaving the link building to BuildNodeLinks.
 */
#include "model/Node.h"

#include "model/NodeSight.h"
#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CNode, 1, false)

CNode& CNode::operator=(const CNode& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    // The copy keeps no links from the source's list; they stay empty until links are rebuilt.
    links.RemoveAll();
    return *this;
}

void CNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << x << y << z;
    else
        ar >> x >> y >> z;
}

bool CNode::CanSee(const CNode& other, const CObjArray<CWall>& walls) const
{
    // Only x and z count, so height never affects sight.
    const CVector2 from(x, z), to(other.x, other.z);
    for (const CWall* wall : walls) {
        if (wall->BlocksSight() && wall->CrossesGroundSegment(from, to)) return false;
    }
    return true;
}

void CNode::RebuildLinks(const CObjArray<CNode>& nodes, const CObjArray<CWall>& walls)
{
    BuildNodeLinks(nodes, walls);
}
