// The exact cut's public side: the cut made again while crossings are taken
// onto edges (Compute), the sides of the pieces made, their writing into the
// model, and whether a group crosses itself.
#include "intersect/ExactCut.h"

#include "intersect/ExactCutState.h"

CExactCut::CExactCut() : m(std::make_unique<SState>()) {}
CExactCut::~CExactCut() = default;

const std::vector<std::pair<CVertex*, CVector3>>& CExactCut::NewPositions() const { return m->newPositions; }
const std::vector<CVertex*>& CExactCut::StandingCorners() const { return m->standing; }
bool CExactCut::CutAgain() const { return m->Snapping(); }
const std::vector<const CTriangle*>& CExactCut::MadeTriangles() const { return m->made; }
const SJoinedCorners& CExactCut::Joined() const { return m->joined; }
void CExactCut::SetTurnedShells(CTurnedShells* turned) { m->turned = turned; }
void CExactCut::SetImprintWholeGroups(bool whole) { m->imprintWholeGroups = whole; }

ECutOutcome CExactCut::Compute(const CSelectedByGroup& selected, const CWorkingFrame& frame, SIntersectRun& run) {
    ECutOutcome outcome = ComputeOnce(selected, frame, run);
    // Pieces the rounding turned over lie along an edge or at a corner that
    // a crossing nearly lies on: cut again with those crossings taken onto
    // them, while that finds more.
    // A cut that joined corners a float step apart while it recorded its
    // points located some of them against the corners' places before the
    // join: it is made again with those corners on one place from the start.
    constexpr int kCutsAgain = 3;
    for (int again = 0; again < kCutsAgain && (outcome == ECutOutcome::Unsound || !m->nearJoins.empty()); ++again) {
        std::set<SSnap> snapped = m->snapped, snappedToEnd = m->snappedToEnd;
        std::set<SPairSnap> snappedPairs = m->snappedPairs;
        auto snappedCorners = m->snappedCorners;
        auto snappedEnds = m->snappedEnds;
        auto joinedNear = m->joinedNear;
        CTurnedShells* turned = m->turned;
        const bool imprintWholeGroups = m->imprintWholeGroups;
        const size_t before = snapped.size() + snappedToEnd.size() + snappedPairs.size() + snappedCorners.size() +
                              snappedEnds.size() + joinedNear.size();
        if (outcome == ECutOutcome::Unsound) {
            snapped.insert(m->slivers.begin(), m->slivers.end());
            snappedToEnd.insert(m->sliversAtEnds.begin(), m->sliversAtEnds.end());
            snappedPairs.insert(m->sliverPairs.begin(), m->sliverPairs.end());
            snappedCorners.insert(m->sliverCorners.begin(), m->sliverCorners.end());
            snappedEnds.insert(m->sliverEnds.begin(), m->sliverEnds.end());
        }
        joinedNear.insert(m->nearJoins.begin(), m->nearJoins.end());
        if (snapped.size() + snappedToEnd.size() + snappedPairs.size() + snappedCorners.size() + snappedEnds.size() +
                joinedNear.size() ==
            before)
            break;
        m = std::make_unique<SState>();
        m->snapped = std::move(snapped);
        m->snappedToEnd = std::move(snappedToEnd);
        m->snappedPairs = std::move(snappedPairs);
        m->snappedCorners = std::move(snappedCorners);
        m->snappedEnds = std::move(snappedEnds);
        m->joinedNear = std::move(joinedNear);
        m->turned = turned;
        m->imprintWholeGroups = imprintWholeGroups;
        run.cutTriangles.Clear();
        outcome = ComputeOnce(selected, frame, run);
    }
    return outcome;
}

const CTriangle* CExactCut::SourceOf(const CTriangle* made) const {
    const SState& s = *m;
    const size_t index = static_cast<size_t>(made->cornerIndices[1]);
    if (made->cornerIndices[1] < 0 || index >= s.made.size() || s.made[index] != made) return nullptr;
    const int triangle = s.pieces[s.madeFrom[index]].triangle;
    if (triangle < 0 || static_cast<size_t>(triangle) >= s.triangles.size()) return nullptr;
    return s.triangles[static_cast<size_t>(triangle)].triangle;
}

int CExactCut::SideOf(const CTriangle* made, const CBoundsVolume& bounds) {
    SState& s = *m;
    // Write numbered each triangle it made in the copies' scratch numbers.
    const size_t index = static_cast<size_t>(made->cornerIndices[1]);
    if (made->cornerIndices[1] < 0 || index >= s.made.size() || s.made[index] != made) return -1;
    SState::SPiece& piece = s.pieces[s.madeFrom[index]];
    return s.PieceSide(piece, &bounds);
}

bool CExactCut::LiesOnOtherSurface(const CTriangle* made) {
    SState& s = *m;
    const size_t index = static_cast<size_t>(made->cornerIndices[1]);
    if (made->cornerIndices[1] < 0 || index >= s.made.size() || s.made[index] != made) return false;
    const SState::SPiece& piece = s.pieces[s.madeFrom[index]];
    if (piece.facing != 0) return true;
    if (piece.region < 0) return false;
    int& onOther = s.parts[static_cast<size_t>(piece.region)].onOther;
    if (onOther == -2) onOther = s.PartNearOtherSurface(piece.region) ? 1 : 0;
    return onOther == 1;
}

std::vector<int> CExactCut::SState::WrittenCorners() {
    std::vector<int> written(vertices.size());
    for (size_t v = 0; v < written.size(); ++v) written[v] = static_cast<int>(v);
    // The corners the cut took as one, each class with the corner standing
    // for it (the earliest) first.
    std::unordered_map<int, std::vector<int>> classes;
    for (size_t v = 0; v < vertices.size(); ++v) {
        const int root = Find(static_cast<int>(v));
        if (root == static_cast<int>(v)) continue;
        std::vector<int>& members = classes[root];
        if (members.empty()) members.push_back(root);
        members.push_back(static_cast<int>(v));
    }
    if (classes.empty()) return written;
    // The places of a group where an edge holds a point of the cut short of
    // its ends, and the points a cut edge ends at.
    std::unordered_set<int> placesOnCut, cutEnds;
    for (const SEdge& e : edges) {
        const int a = VertexPoint(Find(e.a)), b = VertexPoint(Find(e.b));
        for (int p : e.points) {
            const int r = Resolve(p);
            const int v = points[static_cast<size_t>(r)].vertex;
            if (r == a || r == b || (v >= 0 && (SamePlace(v, e.a) || SamePlace(v, e.b)))) continue;
            placesOnCut.insert(e.a);
            placesOnCut.insert(e.b);
            break;
        }
    }
    for (const auto& edge : cutEdges) cutEnds.insert(edge[0]), cutEnds.insert(edge[1]);
    auto groupOf = [this](int v) -> const CGroup* {
        const CVertex* vertex = vertices[static_cast<size_t>(v)].vertex;
        return vertex->triangles.IsEmpty() ? nullptr : (*vertex->triangles.begin())->group;
    };
    auto movedBy = [this](int v, int to) {
        const CVertex* a = vertices[static_cast<size_t>(v)].vertex;
        const CVertex* b = vertices[static_cast<size_t>(to)].vertex;
        return a->x != b->x || a->y != b->y || a->z != b->z;
    };
    auto allCut = [this](int v) {
        for (CTriangle* t : vertices[static_cast<size_t>(v)].vertex->triangles) {
            const int* id = triangleIds.Find(t);
            if (id == nullptr || !triangles[static_cast<size_t>(*id)].listed) return false;
        }
        return true;
    };
    for (const auto& [root, members] : classes) {
        // Corners of one group on one place joined by its triangles of no
        // area (the walls a face extruded by zero length leaves), where an
        // edge there holds a cut point: those walls would keep the edge
        // whole beside its cut pieces, so the corners become one vertex and
        // the walls, left with a corner twice, are swept (as Weld does).
        std::vector<int> wall(members.size());
        for (size_t i = 0; i < members.size(); ++i) wall[i] = static_cast<int>(i);
        std::function<int(int)> top = [&](int i) { return wall[static_cast<size_t>(i)] == i ? i : top(wall[static_cast<size_t>(i)]); };
        for (size_t i = 0; i < members.size(); ++i)
            for (CTriangle* n : vertices[static_cast<size_t>(members[i])].vertex->triangles) {
                if (placesOnCut.count(PlaceOf(members[i], n->group)) == 0) continue;
                for (CVertex* corner : n->vertices) {
                    const int* w = vertexIds.Find(corner);
                    if (w == nullptr || *w == members[i] || !SamePlace(*w, members[i]) || movedBy(*w, members[i])) continue;
                    const auto at = std::find(members.begin(), members.end(), *w);
                    if (at == members.end()) continue;
                    const int a = top(static_cast<int>(i)), b = top(static_cast<int>(at - members.begin()));
                    if (a != b) wall[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
                }
            }
        // The sets of corners the walls join, the standing corner's first,
        // each led by its earliest corner.
        std::vector<std::vector<int>> sets;
        for (size_t i = 0; i < members.size(); ++i) {
            if (top(static_cast<int>(i)) != static_cast<int>(i)) continue;
            sets.emplace_back();
            for (size_t j = 0; j < members.size(); ++j)
                if (top(static_cast<int>(j)) == static_cast<int>(i)) sets.back().push_back(members[j]);
        }
        // Each other set joins the standing one only where the cut needs it:
        // a corner a float step away that the cut takes onto it (its triangles
        // follow it, or its surface would open by that step); or, at a place
        // the cut runs through, the corners of the other group, one set of
        // it, where every triangle of one of the two is cut (that one takes
        // the other's vertex). Others stay as they were.
        std::vector<int> to(sets.size());
        for (size_t i = 0; i < sets.size(); ++i) to[i] = sets[i][0];
        const bool onCut = cutEnds.count(vertices[static_cast<size_t>(root)].point) != 0;
        std::vector<const CGroup*> joinedGroups = {groupOf(root)};
        for (size_t i = 1; i < sets.size(); ++i) {
            if (std::any_of(sets[i].begin(), sets[i].end(), [&](int v) { return movedBy(v, root); })) {
                to[i] = root;
                continue;
            }
            const CGroup* group = groupOf(sets[i][0]);
            if (!onCut || std::find(joinedGroups.begin(), joinedGroups.end(), group) != joinedGroups.end()) continue;
            if (std::all_of(sets[i].begin(), sets[i].end(), allCut)) {
                to[i] = root;
                joinedGroups.push_back(group);
            } else if (to[0] == root && std::all_of(sets[0].begin(), sets[0].end(), allCut)) {
                to[0] = sets[i][0];
                joinedGroups.push_back(group);
            }
        }
        for (size_t i = 0; i < sets.size(); ++i)
            for (int v : sets[i]) written[static_cast<size_t>(v)] = to[i] == root ? to[0] : to[i];
    }
    return written;
}

std::vector<CVertex*> CExactCut::Write(const COutputTable& outputs, SIntersectRun& run, CFacings& facings,
                                       CCutEdges& cutEdges) {
    SState& s = *m;
    // Corners the cut joins (WrittenCorners): the one standing for the
    // others takes their place in every triangle. What each joined triangle
    // and vertex was is noted once, before it changes.
    const std::vector<int> written = s.WrittenCorners();
    std::vector<CVertex*> unused;
    std::unordered_set<const void*> noted;
    for (size_t v = 0; v < s.vertices.size(); ++v) {
        CVertex* kept = s.vertices[static_cast<size_t>(written[v])].vertex;
        CVertex* gone = s.vertices[v].vertex;
        if (kept == gone) continue;
        const std::vector<CTriangle*> users(gone->triangles.begin(), gone->triangles.end());
        for (CVertex* listed : {gone, kept})
            if (noted.insert(listed).second) s.joined.vertexLists.emplace_back(listed, listed->triangles);
        for (CTriangle* t : users) {
            if (noted.insert(t).second)
                s.joined.triangles.emplace_back(t, std::array<CVertex*, 3>{t->vertices[0], t->vertices[1], t->vertices[2]});
            t->ReplaceVertex(gone, kept);
        }
        unused.push_back(gone);
        s.standing.push_back(kept);
    }
    // The places where the vertex standing for the corners the cut took as
    // one is one of several vertices of its group there (its corners split
    // there and left apart): by the corner standing for the place.
    auto groupOf = [&s](int v) -> const CGroup* {
        const CVertex* vertex = s.vertices[static_cast<size_t>(v)].vertex;
        return vertex->triangles.IsEmpty() ? nullptr : (*vertex->triangles.begin())->group;
    };
    std::unordered_set<int> splitAt;
    for (size_t v = 0; v < s.vertices.size(); ++v) {
        const int root = s.Find(static_cast<int>(v));
        const int standing = written[static_cast<size_t>(root)], as = written[v];
        if (root != static_cast<int>(v) && as != standing && groupOf(as) == groupOf(standing)) splitAt.insert(root);
    }
    // The vertex the cut makes at each such place.
    std::unordered_map<int, CVertex*> madeAtSplit;
    auto newVertex = [&](const SState::SPoint& point) {
        auto* made = new CVertex(static_cast<float>(point.frame[0]), static_cast<float>(point.frame[1]),
                                 static_cast<float>(point.frame[2]), false);
        run.newVertices.Add(made);
        s.newPositions.emplace_back(made, CVector3(point.model[0], point.model[1], point.model[2]));
        return made;
    };
    // The vertex of point p in the pieces of cut triangle t: a corner of the
    // cut is the triangle's own corner there as written, so that the cut
    // leaves apart what was apart; else the corner standing for the place.
    // But where that corner is one of several of its group left apart there,
    // it belongs to some faces of the group and not to others: the pieces
    // with no corner of their own there take none of them, but a vertex the
    // cut makes at the place (one, as at a point the cut makes).
    auto vertexOf = [&](int p, int t) -> CVertex* {
        SState::SPoint& point = s.points[static_cast<size_t>(p)];
        if (point.vertex >= 0) {
            const int root = s.Find(point.vertex);
            for (int corner : s.triangles[static_cast<size_t>(t)].v)
                if (s.Find(corner) == root) return s.vertices[static_cast<size_t>(written[static_cast<size_t>(corner)])].vertex;
            if (splitAt.count(root) == 0) return s.vertices[static_cast<size_t>(written[static_cast<size_t>(root)])].vertex;
            CVertex*& made = madeAtSplit[root];
            if (made == nullptr) made = newVertex(point);
            return made;
        }
        if (point.out == nullptr) point.out = newVertex(point);
        return point.out;
    };
    // Room in each outside group for its pieces at once.
    std::vector<size_t> piecesOf(outputs.size(), 0);
    for (const SState::SPiece& piece : s.pieces) {
        const CGroup* group = s.triangles[static_cast<size_t>(piece.triangle)].triangle->group;
        if (const SOutputGroups* output = FindOutputGroups(outputs, group))
            ++piecesOf[static_cast<size_t>(output - outputs.data())];
    }
    for (size_t o = 0; o < outputs.size(); ++o) {
        std::vector<CTriangle*>& list = outputs[o].outside->triangles.Items();
        list.reserve(list.size() + piecesOf[o]);
    }
    for (const SState::SPiece& piece : s.pieces) {
        CTriangle* input = s.triangles[static_cast<size_t>(piece.triangle)].triangle;
        const SOutputGroups* output = FindOutputGroups(outputs, input->group);
        if (output == nullptr) continue;
        CVertex* corner[3];
        for (int k = 0; k < 3; ++k) corner[k] = vertexOf(piece.corners[k], piece.triangle);
        auto* made = new CTriangle(corner[0], corner[1], corner[2]);
        made->cornerIndices[1] = static_cast<int32_t>(s.made.size());
        s.made.push_back(made);
        s.madeFrom.push_back(static_cast<size_t>(&piece - s.pieces.data()));
        output->outside->AddTriangle(made);
        if (input->smoothingGroup != nullptr) input->smoothingGroup->AddTriangle(made);
        for (int k = 0; k < 3; ++k) {
            int own = -1;
            for (int j = 0; j < 3; ++j)
                if (input->vertices[j] == corner[k]) own = j;
            made->texCoords[k] = own >= 0 ? input->texCoords[own] : TexCoordAt(input, corner[k]->GetPosition());
        }
        made->ComputeFaceNormal();
        if (piece.facing != 0) facings[made] = piece.facing;
        if (s.TurnSign(piece.triangle) < 0) s.turned->AddPiece(made);
    }
    for (const auto& [a, b, t] : s.cutEdges) {
        const CVertex* u = vertexOf(a, t);
        const CVertex* v = vertexOf(b, t);
        cutEdges.Insert(u, v);
    }
    for (const auto& [a, b, t] : s.imprintEdges) cutEdges.InsertImprint(vertexOf(a, t), vertexOf(b, t));
    // Triangles not cut that lie on a triangle of the other group.
    for (const SState::STriangle& t : s.triangles) {
        if (t.listed || t.partners.empty() || t.sign == 0) continue;
        const SExactPoint centre = Centroid(s.Corner(t, 0), s.Corner(t, 1), s.Corner(t, 2));
        for (int other : t.partners) {
            const SState::STriangle& o = s.triangles[static_cast<size_t>(other)];
            if (s.Locate(centre, o, t.axis).where == ELocation::Outside) continue;
            const double dot = t.normal[0] * o.normal[0] + t.normal[1] * o.normal[1] + t.normal[2] * o.normal[2];
            facings[t.triangle] = (dot > 0 ? 1 : -1) * s.TurnSign(static_cast<int>(&t - s.triangles.data())) * s.TurnSign(other);
            break;
        }
    }
    return unused;
}

namespace {

// The side of grid point b against the plane through point p, point q and
// grid point a: the sign of (p - a) x (q - a) . (b - a), taken on the
// points' integer rows (W > 0, so the sign is the orientation's). Among the
// three edges (a, b) of a triangle, whether the line through p and q passes
// within it.
int LineEdgeSide(const SExactPoint& p, const SExactPoint& q, const double a[3], const double b[3]) {
    p.EnsureExact(), q.EnsureExact();
    mpz_class u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) {
        const mpz_class ak(a[k]);
        u[k] = p.X[k] - p.W * ak;
        v[k] = q.X[k] - q.W * ak;
        w[k] = mpz_class(b[k]) - ak;
    }
    const mpz_class det =
        u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) + u[2] * (v[0] * w[1] - v[1] * w[0]);
    return sgn(det);
}

}  // namespace

bool CExactCut::CrossesItself(const CSelectedByGroup& selected, double floatStep, bool anywhere) {
    SState& s = *m;
    // How far off a plane a corner may lie and still be on it: a few of the
    // model's float steps (on the grid). Faces that lie on each other, turned
    // by an odd angle, are rounded apart by about that much.
    constexpr double kStepsOnPlane = 8;
    const double onPlane = kStepsOnPlane * floatStep * kGridScale;
    // The corners of x as far off y's plane as onPlane at most (never where
    // the step is not known).
    auto liesOn = [&](const SState::STriangle& x, const SState::STriangle& y) {
        if (!(onPlane > 0)) return false;
        const double length = std::sqrt(y.normal[0] * y.normal[0] + y.normal[1] * y.normal[1] + y.normal[2] * y.normal[2]);
        if (!(length > 0)) return false;
        const double* o = s.G(y.v[0]);
        for (int k = 0; k < 3; ++k) {
            const double* p = s.G(x.v[k]);
            const double off = (y.normal[0] * (p[0] - o[0]) + y.normal[1] * (p[1] - o[1]) + y.normal[2] * (p[2] - o[2])) / length;
            if (std::fabs(off) > onPlane) return false;
        }
        return true;
    };
    // Where x meets y's plane, through x's inside: its two ends (corners on
    // the plane, or crossings of x's edges with it); false where x does not
    // lie on both sides of the plane (it only touches it, along an edge or
    // at a corner, or lies in it).
    auto chord = [&](const SState::STriangle& x, const SState::STriangle& y, const int (&side)[3], SExactPoint (&ends)[2]) {
        bool above = false, below = false;
        for (int k = 0; k < 3; ++k) above = above || side[k] > 0, below = below || side[k] < 0;
        if (!above || !below) return false;
        int found = 0;
        for (int k = 0; k < 3 && found < 2; ++k) {
            if (side[k] == 0) ends[found++] = SExactPoint::FromGrid(s.G(x.v[k]));
            else if (side[k] * side[(k + 1) % 3] < 0)
                ends[found++] = s.EdgeTrianglePoint(x.v[k], x.v[(k + 1) % 3], y);
        }
        return found == 2;
    };
    // Whether the insides of x and y pass through each other: each lies on
    // both sides of the other's plane, and the two stretches of the line
    // where the planes meet overlap by more than a point. Where they do, the
    // overlap is the segment along which they cross (crossing).
    auto cross = [&](const SState::STriangle& x, const SState::STriangle& y, SExactPoint (&crossing)[2]) {
        if (x.sign == 0 || y.sign == 0) return false;
        int sx[3], sy[3];
        for (int k = 0; k < 3; ++k) sx[k] = Orient3D(s.G(y.v[0]), s.G(y.v[1]), s.G(y.v[2]), s.G(x.v[k]));
        for (int k = 0; k < 3; ++k) sy[k] = Orient3D(s.G(x.v[0]), s.G(x.v[1]), s.G(x.v[2]), s.G(y.v[k]));
        SExactPoint a[2], b[2];
        if (!chord(x, y, sx, a) || !chord(y, x, sy, b)) return false;
        // Two faces that lie on each other, a float step apart where their
        // corners were rounded, only touch.
        if (liesOn(x, y) && liesOn(y, x)) return false;
        for (int axis = 0; axis < 3; ++axis) {
            int along = CompareAlong(a[1], a[0], axis);
            if (along == 0) continue;
            if (along < 0) std::swap(a[0], a[1]);
            if (CompareAlong(b[1], b[0], axis) < 0) std::swap(b[0], b[1]);
            // Open stretches overlap: each starts before the other ends.
            if (!(CompareAlong(a[0], b[1], axis) < 0 && CompareAlong(b[0], a[1], axis) < 0)) return false;
            crossing[0] = CompareAlong(a[0], b[0], axis) >= 0 ? a[0] : b[0];
            crossing[1] = CompareAlong(a[1], b[1], axis) <= 0 ? a[1] : b[1];
            return true;
        }
        return false;
    };
    // Whether the segment (of two distinct points) meets triangle z, its
    // edges and corners included.
    auto meets = [&](const SExactPoint (&segment)[2], const SState::STriangle& z) {
        if (z.sign == 0) return false;
        const double* c[3] = {s.G(z.v[0]), s.G(z.v[1]), s.G(z.v[2])};
        const int p = s.PlaneSide(z, segment[0]), q = s.PlaneSide(z, segment[1]);
        if (p * q > 0) return false;
        if (p != 0 || q != 0) {
            // The segment reaches z's plane at one point: within z where the
            // line through it passes no edge on the far side.
            bool ahead = false, behind = false;
            for (int k = 0; k < 3; ++k) {
                const int side = LineEdgeSide(segment[0], segment[1], c[k], c[(k + 1) % 3]);
                ahead = ahead || side > 0, behind = behind || side < 0;
            }
            return !(ahead && behind);
        }
        // The segment lies in z's plane: an end within z, or the segment
        // crossing an edge of z or passing through a corner.
        const SExactPoint corner[3] = {SExactPoint::FromGrid(c[0]), SExactPoint::FromGrid(c[1]),
                                       SExactPoint::FromGrid(c[2])};
        const int axis = z.axis;
        for (const SExactPoint& end : segment) {
            bool left = false, right = false;
            for (int k = 0; k < 3; ++k) {
                const int side = Orient2D(corner[k], corner[(k + 1) % 3], end, axis);
                left = left || side > 0, right = right || side < 0;
            }
            if (!(left && right)) return true;
        }
        int along = 0;
        while (along < 3 && CompareAlong(segment[0], segment[1], along) == 0) ++along;
        for (int k = 0; k < 3; ++k) {
            const SExactPoint& u = corner[k];
            const SExactPoint& v = corner[(k + 1) % 3];
            const int su = Orient2D(segment[0], segment[1], u, axis), sv = Orient2D(segment[0], segment[1], v, axis);
            if (su * sv < 0 && Orient2D(u, v, segment[0], axis) * Orient2D(u, v, segment[1], axis) < 0) return true;
            if (su == 0 && along < 3 &&
                CompareAlong(u, segment[0], along) * CompareAlong(u, segment[1], along) <= 0)
                return true;
        }
        return false;
    };
    // The candidates of the other group each triangle of a group may meet
    // (their boxes overlap), by their places in the selection.
    std::vector<std::vector<std::vector<int>>> near(selected.size());
    for (size_t g = 0; g < selected.size(); ++g) near[g].resize(selected[g].triangles.size());
    if (!anywhere) ForEachCandidatePairAt(selected, [&](size_t a, int i, size_t b, int j) {
        near[a][static_cast<size_t>(i)].push_back(s.TriangleId(selected[b].triangles[static_cast<size_t>(j)]));
        near[b][static_cast<size_t>(j)].push_back(s.TriangleId(selected[a].triangles[static_cast<size_t>(i)]));
    });
    for (size_t g = 0; g < selected.size(); ++g) {
        const SSelectedTriangles& group = selected[g];
        // A group crosses itself where the other group meets it: two of its
        // triangles pass through each other along a segment that meets a
        // triangle of the other group (three surfaces through one point,
        // where the cuts of the two cross). Triangles crossing elsewhere
        // leave the cut as sound as any other. Only the triangles the other
        // group may meet are asked, each pair of them whose boxes meet.
        SSelectedTriangles meeting;
        std::vector<size_t> from;
        for (size_t i = 0; i < group.triangles.size(); ++i) {
            if (!anywhere && near[g][i].empty()) continue;
            meeting.triangles.push_back(group.triangles[i]);
            meeting.boxes.push_back(group.boxes[i]);
            from.push_back(i);
            std::sort(near[g][i].begin(), near[g][i].end());
        }
        if (meeting.triangles.size() < 2) continue;
        meeting.bounds = meeting.boxes.front();
        for (const SBox& box : meeting.boxes)
            for (int axis = 0; axis < 3; ++axis) {
                meeting.bounds.min[axis] = std::min(meeting.bounds.min[axis], box.min[axis]);
                meeting.bounds.max[axis] = std::max(meeting.bounds.max[axis], box.max[axis]);
            }
        const CSelectedByGroup twice = {meeting, meeting};
        bool crosses = false;
        ForEachCandidatePairAt(twice, [&](size_t, int i, size_t, int j) {
            if (crosses || i >= j) return;
            const std::vector<int>& nearI = near[g][from[static_cast<size_t>(i)]];
            const std::vector<int>& nearJ = near[g][from[static_cast<size_t>(j)]];
            const int i1 = s.TriangleId(meeting.triangles[static_cast<size_t>(i)]);
            const int i2 = s.TriangleId(meeting.triangles[static_cast<size_t>(j)]);
            SExactPoint crossing[2];
            if (!cross(s.triangles[static_cast<size_t>(i1)], s.triangles[static_cast<size_t>(i2)], crossing)) return;
            crosses = anywhere;
            for (size_t a = 0, b = 0; a < nearI.size() && b < nearJ.size() && !crosses;) {
                if (nearI[a] < nearJ[b]) ++a;
                else if (nearJ[b] < nearI[a]) ++b;
                else {
                    crosses = meets(crossing, s.triangles[static_cast<size_t>(nearI[a])]);
                    ++a, ++b;
                }
            }
        });
        if (crosses) return true;
    }
    return false;
}
