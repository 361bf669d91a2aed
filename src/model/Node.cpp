#include "model/Node.h"

#include "model/WallGrid.h"
#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CNode, 1, false)

CNode& CNode::operator=(const CNode& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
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
    const CVector2 from(x, z), to(other.x, other.z);
    for (const CWall* wall : walls) {
        if (wall->BlocksSight() && wall->CrossesGroundSegment(from, to)) return false;
    }
    return true;
}

void CNode::RebuildLinks(const CObjArray<CNode>& nodes, const CObjArray<CWall>& walls)
{
    for (CNode* node : nodes) node->links.RemoveAll();
    // Every pair is still asked, but only the walls near its segment are tested.
    CWallGrid grid(walls);
    for (CNode* node : nodes) {
        const CVector2 from(node->x, node->z);
        for (CNode* other : nodes) {
            if (!grid.AnyWallCrosses(from, CVector2(other->x, other->z))) node->links.Add(other);
        }
    }
}
