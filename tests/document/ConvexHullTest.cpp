// Create Convex Hull and Extrude Edges; the hulls of what the shape tools
// make, at every size and far from the origin, in any vertex order.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <unordered_map>

#include "../tools/ToolDriver.h"
#include "MeshEditFixtures.h"
#include "resources/CommandIds.h"
#include "tools/ToolBox.h"
#include "tools/ToolCylinder.h"
#include "tools/ToolLathe.h"
#include "tools/ToolSphere.h"
#include "tools/ToolTorus.h"
#include "tools/ToolTube.h"

using namespace doctest;
using namespace meshtest;

namespace {

class ConvexHullTest : public DocTest {
protected:
    // The eight corners of the cube [0, 2]^3 as loose vertices, with the
    // centre inserted after the fifth corner; all selected.
    std::vector<CVertex*> CubeCornersAndCentre(CVertex*& centre) {
        std::vector<CVertex*> vertices;
        for (int i = 0; i < 8; ++i) {
            // Bits 0, 1 and 2 of i pick 0 or 2 for x, y and z, so i = 5 gives (2, 0, 2).
            vertices.push_back(AddVertexAt(doc, 2.0f * static_cast<float>(i & 1), 2.0f * static_cast<float>((i >> 1) & 1),
                                           2.0f * static_cast<float>((i >> 2) & 1)));
            // The centre goes in sixth, between corners, so the hull must drop an inner point
            // wherever it falls in the list.
            if (i == 4) vertices.push_back(centre = AddVertexAt(doc, 1, 1, 1));
        }
        SelectOnly(doc, vertices);
        return vertices;
    }
};

// --- Create Convex Hull ---------------------------------------------------------------------

TEST_F(ConvexHullTest, CubeCornersGiveTwelveOutwardTrianglesWithoutTheCentre) {
    CVertex* centre = nullptr;
    std::vector<CVertex*> vertices = CubeCornersAndCentre(centre);

    // ID_EDIT_CONVEX_HULL must reach the hull handler, which builds one group from the selected
    // vertices.
    ASSERT_TRUE(doc.OnCommand(ID_EDIT_CONVEX_HULL));

    CGroup* hull = LastGroup(doc);
    EXPECT_EQ(hull->name, "Convex Hull");
    ASSERT_EQ(hull->triangles.GetSize(), 12);
    float area = 0.0f;
    std::set<CVertex*> used;
    for (CTriangle* t : hull->triangles) {
        EXPECT_FALSE(t->HasVertex(centre));
        // The normal points away from the cube's centre (1, 1, 1), so each face faces outward.
        EXPECT_GT(t->faceNormal.Dot(Centroid(t) - CVector3(1, 1, 1)), 0.0f);
        EXPECT_EQ(t->faceNormal, FacingOf(t));
        EXPECT_TRUE(t->selected);
        // Every hull triangle goes in the smoothing group the command made last.
        EXPECT_EQ(t->smoothingGroup, doc.lastSmoothingGroup);
        area += t->Area();
        used.insert(t->vertices, t->vertices + 3);
    }
    EXPECT_FLOAT_EQ(area, 24.0f);  // no face covered twice
    // Every corner serves some hull triangle.
    EXPECT_EQ(used.size(), 8u);
    // No vertex was made or moved.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 9);
    EXPECT_EQ(centre->GetPosition(), CVector3(1, 1, 1));
    // That smoothing group is named after the command and holds all twelve faces.
    EXPECT_EQ(doc.lastSmoothingGroup->name, "Convex Hull");
    EXPECT_EQ(doc.lastSmoothingGroup->triangles.GetSize(), 12);
    // Any tag the hull used while working is back to 0 on every vertex.
    for (CVertex* v : doc.workingState->vertices) EXPECT_EQ(v->tag, 0);
    EXPECT_EQ(LastLabel(doc), "Create Convex Hull");
}

TEST_F(ConvexHullTest, VerticesOnOrBarelyInFrontOfAFaceLeaveTheHullAlone) {
    CVertex* centre = nullptr;
    CubeCornersAndCentre(centre);
    // On the middle of the +x face, and a hair outside the -y face.
    CVertex* onFace = AddVertexAt(doc, 2, 1, 1);
    // This point lies so little outside the -y face that the hull must still keep the cube's
    // twelve triangles.
    CVertex* hair = AddVertexAt(doc, 1, -1e-7f, 1);
    onFace->selected = true;
    hair->selected = true;
    doc.RebuildSelection();

    doc.OnEditConvexHull();

    CGroup* hull = LastGroup(doc);
    // Still the cube's twelve triangles: neither extra point changes the hull.
    EXPECT_EQ(hull->triangles.GetSize(), 12);
    for (CTriangle* t : hull->triangles) {
        EXPECT_FALSE(t->HasVertex(onFace));
        EXPECT_FALSE(t->HasVertex(hair));
    }
}

TEST_F(ConvexHullTest, RefusedHullsShowTheirMessageAndLeaveTheModelAlone) {
    struct SCase {
        const char* name;
        std::vector<CVector3> points;
        const char* message;
    } cases[] = {
        {"three vertices", {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0)}, "Select at least 4 vertices"},
        {"a flat square",
         {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0), CVector3(0, 1, 0)},
         "All vertices are on same plane"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        // An unselected square lets the group count show whether a hull group was added.
        AddSquare(doc, "Other", 5, 5);
        std::vector<CVertex*> vertices;
        for (const CVector3& p : c.points) vertices.push_back(AddVertexAt(doc, p.x, p.y, p.z));
        SelectOnly(doc, vertices);
        // The history size and smoothing group count are taken before, to show the refusal adds
        // neither.
        const int steps = doc.history.GetSize();
        const int smoothingGroups = doc.workingState->smoothingGroups.GetSize();

        ASSERT_TRUE(doc.OnCommand(ID_EDIT_CONVEX_HULL));

        // Each refusal is explained by one informational message, captioned with the command, with
        // an OK button.
        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, c.message);
        EXPECT_EQ(host->messages[0].caption, "Create Convex Hull");
        EXPECT_EQ(host->messages[0].icon, EMsgIcon::Information);
        EXPECT_EQ(host->messages[0].buttons, EMsgButtons::Ok);
        EXPECT_EQ(doc.history.GetSize(), steps);
        EXPECT_EQ(doc.workingState->groups.GetSize(), 1);
        EXPECT_EQ(doc.workingState->smoothingGroups.GetSize(), smoothingGroups);
        for (CVertex* v : vertices) {
            EXPECT_TRUE(v->triangles.IsEmpty());
            EXPECT_EQ(v->tag, 0);
        }
        // The selection is left as it was, in the same order.
        EXPECT_EQ(SelectedList(doc), vertices);
    }
}

// --- The hulls of what the shape tools make ----------------------------------------------------

// Directed edges as keys of hash maps.
struct SHullEdgeHash {
    size_t operator()(const std::pair<const CVertex*, const CVertex*>& e) const {
        // Mixes the two pointer hashes so that (a, b) and (b, a) are kept as separate keys; the
        // maps count directed edges.
        return std::hash<const void*>()(e.first) * 31u + std::hash<const void*>()(e.second);
    }
};

// What keeps hull from being the convex hull of points, as text ("" when
// nothing does): every edge used once each way, no face of (nearly) no area
// for the points' extent, every point behind or on every face's plane within
// a tolerance that follows the extent and the float precision of the
// coordinates (so the hull is convex and holds every point), facing outward.
std::string HullFaults(const CGroup& hull, const std::vector<CVector3>& points) {
    if (hull.triangles.IsEmpty()) return "no faces";
    // Double-precision vector arithmetic, so the checks lose no precision to the float
    // coordinates.
    struct SD {
        double x, y, z;
        SD operator-(const SD& o) const { return {x - o.x, y - o.y, z - o.z}; }
        double Dot(const SD& o) const { return x * o.x + y * o.y + z * o.z; }
        SD Cross(const SD& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
        double Length() const { return std::sqrt(Dot(*this)); }
    };
    auto at = [](const CVector3& p) { return SD{p.x, p.y, p.z}; };
    // The bounds, the largest coordinate magnitude and the sum of the points are gathered in one
    // pass.
    SD low = at(points[0]), high = low, sum{0, 0, 0};
    double largest = 0.0;
    for (const CVector3& p : points) {
        low = {std::min<double>(low.x, p.x), std::min<double>(low.y, p.y), std::min<double>(low.z, p.z)};
        high = {std::max<double>(high.x, p.x), std::max<double>(high.y, p.y), std::max<double>(high.z, p.z)};
        largest = std::max({largest, std::fabs(double{p.x}), std::fabs(double{p.y}), std::fabs(double{p.z})});
        sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    }
    // The bounding box's diagonal, which scales both the flat-face test and the outside test.
    const double extent = (high - low).Length();
    // For the cube [0, 2]^3, extent is sqrt(12), about 3.46, and largest is 2. The tolerance is
    // then about 3.46e-5 + 9.5e-7, nearly 3.6e-5.
    const double tolerance = 1e-5 * extent + 4.0 * FLT_EPSILON * largest;
    const double count = static_cast<double>(points.size());
    // The points' centroid, used as the apex for the volume sum.
    const SD middle{sum.x / count, sum.y / count, sum.z / count};

    std::unordered_map<std::pair<const CVertex*, const CVertex*>, int, SHullEdgeHash> uses;
    int flat = 0;
    int outside = 0;
    // worst keeps the largest distance found outside a face, reported as a fraction of the extent.
    double worst = 0.0;
    double volume = 0.0;
    for (const CTriangle* t : hull.triangles) {
        const SD a = at(t->CornerPosition(0)), b = at(t->CornerPosition(1)), c = at(t->CornerPosition(2));
        // Each triangle contributes its three directed edges in corner order.
        for (int k = 0; k < 3; ++k) ++uses[{t->vertices[k], t->vertices[(k + 1) % 3]}];
        const SD n = (b - a).Cross(c - a);
        // The cross product's length is twice the triangle's area.
        const double twiceArea = n.Length();
        const double longest = std::max({(b - a).Length(), (c - b).Length(), (a - c).Length()});
        if (!(twiceArea > 1e-7 * extent * longest)) ++flat;  // its height is under 1e-7 of the extent
        // Six times the signed volume of the tetrahedron from middle to this face. Over a closed
        // hull these add up to six times its volume, which is positive only when the faces wind
        // outward.
        volume += (a - middle).Dot((b - middle).Cross(c - middle));
        // A face of zero area has no plane to test against, and the test would divide by zero.
        if (twiceArea == 0.0) continue;
        for (const CVector3& p : points) {
            // The signed distance of p from the face's plane, positive on the side the normal
            // points to.
            const double d = n.Dot(at(p) - a) / twiceArea;
            if (d > tolerance) ++outside, worst = std::max(worst, d);
        }
    }
    int open = 0;
    for (const auto& [edge, n] : uses)
        if (n != 1 || uses.count({edge.second, edge.first}) == 0) ++open;

    std::string faults;
    // Each fault adds a short clause, so an empty string means none was found.
    if (open > 0) faults += " " + std::to_string(open) + " edges not used once each way;";
    if (flat > 0) faults += " " + std::to_string(flat) + " faces of no area;";
    if (outside > 0)
        faults += " " + std::to_string(outside) + " point-face pairs out by up to " + std::to_string(worst / extent) +
                  " of the extent (tolerance " + std::to_string(tolerance / extent) + ");";
    // Written as a negated test so that a NaN volume also counts as inward.
    if (!(volume > 0.0)) faults += " facing inward;";
    return faults;
}

enum class EHullShape { Box, Cylinder, Sphere, GeoSphere, Torus, Tube, Lathe };

struct SHullShape {
    EHullShape kind = EHullShape::Box;
    int sides = 1;   // box: stacks on every side; geosphere: iterations
    int stacks = 1;  // torus: segments
    float size = 1.0f;  // about this across
    CVector3 at;        // about here
    int view = 0;       // drawn in the Front, Left or Top view

    // A readable description of the shape for SCOPED_TRACE output.
    std::string Name() const {
        // Indexed by the enum's value, so the names must follow the order of EHullShape.
        const char* names[] = {"box", "cylinder", "sphere", "geosphere", "torus", "tube", "lathe"};
        return std::string(names[static_cast<int>(kind)]) + " " + std::to_string(sides) + "/" +
               std::to_string(stacks) + " of size " + std::to_string(size) + " at (" + std::to_string(at.x) + ", " +
               std::to_string(at.y) + ", " + std::to_string(at.z) + ") in view " + std::to_string(view);
    }
};

class ConvexHullOfShapes : public testing::Test {
protected:
    CToolDriver driver;
    CToolBox box;
    CToolCylinder cylinder;
    CToolSphere sphere;
    CToolTorus torus;
    CToolTube tube;
    CToolLathe lathe;

    void SetUp() override {
        g_settings.SetInt(HIDE_CURSOR, 0);
        for (FakeView& view : driver.views) view.canWarp = false;
    }

    // A new document holding the shape the tool makes from a few gestures
    // about 40 pixels across, with the views zoomed and panned so that is
    // shape.size model units around shape.at; the shape ends selected.
    std::string Make(const SHullShape& shape) {
        // Each shape starts in a new document, so the selection afterwards is that shape alone.
        driver.doc.OnNewDocument();
        // Each view's zoom is set from the wanted size and its pan from the negated plane position
        // of shape.at. The gestures, some 40 pixels across, then make a shape of about shape.size
        // units near shape.at.
        for (int i = 0; i < 3; ++i) {
            CViewCamera& camera = driver.views[i].camera;
            camera.zoom = 40.0f / shape.size;
            const CVector2 plane = camera.ToPlanePoint(shape.at);
            camera.panX = -plane.x;
            camera.panY = -plane.y;
        }
        driver.SetActiveView(shape.view);
        // Every gesture is given as offsets from this view point.
        const SViewPoint m{200, 150};
        auto to = [m](int dx, int dy) { return SViewPoint{m.x + dx, m.y + dy}; };
        switch (shape.kind) {
            case EHullShape::Box:
                driver.Use(box, TOOL_BOX);
                // One stack count for all three box dimensions.
                box.WidthStacks = box.HeightStacks = box.LengthStacks = shape.sides;
                box.FilletSegments = 0;
                box.Cube = false;
                driver.DragAt(m, to(40, -30));
                driver.MoveAt(to(60, -30));
                driver.ClickAt(to(60, -30));
                break;
            case EHullShape::Cylinder:
                driver.Use(cylinder, TOOL_CYLINDER);
                cylinder.Sides = shape.sides;
                cylinder.Stacks = shape.stacks;
                cylinder.FilletSegments = 0;
                driver.DragAt(m, to(20, 0));
                driver.MoveAt(to(30, 0));
                driver.ClickAt(to(60, 0));
                break;
            case EHullShape::Sphere:
            case EHullShape::GeoSphere:
                driver.Use(sphere, TOOL_SPHERE);
                // Sphere and geosphere share the tool; sides doubles as the geosphere's iteration
                // count.
                sphere.SphereType = shape.kind == EHullShape::Sphere ? CToolSphere::TYPE_SPHERE : CToolSphere::TYPE_GEOSPHERE;
                sphere.Stacks = shape.stacks;
                sphere.Sides = shape.sides;
                sphere.Iterations = shape.sides;
                driver.DragAt(m, to(20, 0));
                break;
            case EHullShape::Torus:
                driver.Use(torus, TOOL_TORUS);
                torus.Sides = shape.sides;
                torus.Segments = shape.stacks;
                driver.DragAt(m, to(20, 0));
                driver.MoveAt(to(12, 0));
                driver.ClickAt(to(12, 0));
                break;
            case EHullShape::Tube:
                driver.Use(tube, TOOL_TUBE);
                tube.OutSides = tube.InSides = shape.sides;
                tube.OutStacks = tube.InStacks = shape.stacks;
                driver.DragAt(m, to(20, 0));
                driver.MoveAt(to(14, 0));
                driver.ClickAt(to(14, 0));
                driver.MoveAt(to(44, 0));
                driver.ClickAt(to(44, 0));
                break;
            case EHullShape::Lathe:
                driver.Use(lathe, TOOL_LATHE);
                lathe.Sides = shape.sides;
                // Four profile clicks, then the dialog's Create button builds the lathe.
                for (const SViewPoint& p : {m, to(20, 0), to(20, -30), to(8, -40)}) driver.ClickAt(p);
                lathe.Dialog().Click(CToolLathe::ID_CREATE);
                break;
        }
        // The label of the last undo step, which callers check to make sure the tool built
        // something.
        return driver.UndoLabel();
    }

    // Create Convex Hull on the selected vertices, listed in their order or
    // shuffled; what went wrong as text ("" when nothing did).
    std::string Wrap(std::mt19937* shuffle = nullptr) {
        CZelkDoc& doc = driver.doc;
        // Copied before the hull runs, since the hull replaces the selection with its corners.
        std::vector<CVertex*> listed(doc.selectedVertices.begin(), doc.selectedVertices.end());
        if (shuffle != nullptr) {
            std::shuffle(listed.begin(), listed.end(), *shuffle);
            // Re-adding the shuffled vertices changes the order in which the hull receives them.
            doc.selectedVertices.RemoveAll();
            for (CVertex* v : listed) doc.selectedVertices.Add(v);
        }
        std::vector<CVector3> points;
        // The positions are kept from before the hull, so HullFaults checks it against every
        // original point.
        for (const CVertex* v : listed) points.push_back(v->GetPosition());
        const size_t messages = driver.host.MessageTexts().size();
        // The step count before the command, to confirm it recorded exactly one step.
        const int steps = driver.UndoSteps();

        doc.OnCommand(ID_EDIT_CONVEX_HULL);

        // Any new message means the hull was refused, and its text is the fault.
        if (driver.host.MessageTexts().size() != messages) return "message " + driver.host.MessageTexts().back();
        // There must be exactly one new step, labelled with the command, or the hull counts as not
        // made.
        if (driver.UndoSteps() != steps + 1 || driver.UndoLabel() != "Create Convex Hull") return "no undo step";
        const CGroup* hull = LastGroup(doc);
        if (hull->name != "Convex Hull") return "no hull group";
        std::set<const CVertex*> corners;
        for (const CTriangle* t : hull->triangles) {
            if (!t->selected) return "a hull face not selected";
            corners.insert(t->vertices, t->vertices + 3);
        }
        // After the hull, the selection must be exactly its distinct corners.
        if (static_cast<size_t>(doc.selectedVertices.GetSize()) != corners.size()) return "not the hull's corners selected";
        return HullFaults(*hull, points);
    }
};

TEST_F(ConvexHullOfShapes, BoxesWithStacksAreWrappedInTwelveTrianglesOnTheirCorners) {
    // Stacks of 2 to 4 add vertices beyond the eight corners, which the hull must leave out.
    for (int stacks : {2, 3, 4})
        for (const auto& [size, at] : {std::pair{1.0f, CVector3()}, std::pair{0.5f, CVector3(2, 1, 0)},
                                       std::pair{1000.0f, CVector3(3000, -3000, 0)}}) {
            SHullShape shape;
            shape.sides = stacks;
            shape.size = size;
            shape.at = at;
            SCOPED_TRACE(shape.Name());
            // The box tool must have recorded its step before the hull is tried.
            ASSERT_EQ(Make(shape), "Create Box");
            EXPECT_EQ(Wrap(), "");
            const CGroup* hull = LastGroup(driver.doc);
            // Twelve triangles and eight selected corners: none of the stack vertices is used.
            EXPECT_EQ(hull->triangles.GetSize(), 12);
            EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 8);
        }
}

TEST_F(ConvexHullOfShapes, RoundShapesAndTinyBoxesGetTheirWholeHullWithoutFlatFaces) {
    const SHullShape shapes[] = {
        {EHullShape::Cylinder, 32, 4, 4.0f, CVector3(), 0},
        {EHullShape::Sphere, 32, 8, 4.0f, CVector3(), 0},
        {EHullShape::GeoSphere, 0, 1, 1.0f, CVector3(), 0},
        {EHullShape::GeoSphere, 1, 1, 1.0f, CVector3(), 0},
        {EHullShape::Cylinder, 6, 2, 1000.0f, CVector3(), 0},
        {EHullShape::Cylinder, 12, 2, 1000.0f, CVector3(), 0},  // rows of three in line on its sides
        {EHullShape::Tube, 6, 2, 1000.0f, CVector3(), 0},
        {EHullShape::Tube, 12, 2, 1000.0f, CVector3(), 0},
        {EHullShape::Box, 1, 1, 0.01f, CVector3(), 0},
        {EHullShape::Box, 2, 1, 0.01f, CVector3(), 2},
    };
    for (const SHullShape& shape : shapes) {
        SCOPED_TRACE(shape.Name());
        // A non-empty undo label shows the tool built its shape.
        ASSERT_NE(Make(shape), "");
        EXPECT_EQ(Wrap(), "");
    }
}

TEST_F(ConvexHullOfShapes, EveryToolShapeAtAnySizeAndPlaceInAnyOrderGetsItsWholeHull) {
    std::mt19937 random(102030);
    // A fixed seed keeps the 56 drawn shapes the same on every run.
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const float sizes[] = {0.01f, 0.1f, 1.0f, 10.0f, 100.0f, 1000.0f};
    for (int i = 0; i < 56; ++i) {
        SHullShape shape;
        // i % 7 cycles through the kinds, giving eight shapes of each.
        shape.kind = static_cast<EHullShape>(i % 7);
        switch (shape.kind) {
            case EHullShape::Box: shape.sides = pick(1, 4); break;
            case EHullShape::Cylinder: shape.sides = pick(3, 32), shape.stacks = pick(1, 4); break;
            case EHullShape::Sphere: shape.sides = pick(3, 32), shape.stacks = pick(2, 12); break;
            case EHullShape::GeoSphere: shape.sides = pick(0, 2); break;
            case EHullShape::Torus: shape.sides = pick(3, 16), shape.stacks = pick(3, 24); break;
            case EHullShape::Tube: shape.sides = pick(3, 16), shape.stacks = pick(1, 3); break;
            case EHullShape::Lathe: shape.sides = pick(3, 24); break;
        }
        shape.size = sizes[pick(0, 5)];
        for (int axis = 0; axis < 3; ++axis)
            shape.at[axis] = pick(0, 1) == 0 ? 0.0f : static_cast<float>(pick(-3000, 3000)) + 0.37f;
        shape.view = pick(0, 2);
        SCOPED_TRACE(shape.Name());
        ASSERT_NE(Make(shape), "");
        // Undoing back to this count removes the first hull, so the shuffled run wraps the shape
        // alone.
        const int steps = driver.UndoSteps();
        EXPECT_EQ(Wrap(), "") << "in the tool's order";
        while (driver.UndoSteps() > steps) driver.Undo();
        EXPECT_EQ(Wrap(&random), "") << "shuffled";
    }
}

// A hundred thousand selected vertices, all on a sphere, are wrapped whole.
TEST_F(ConvexHullTest, AHundredThousandVerticesOnASphereAreWrappedWhole) {
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    std::vector<CVector3> sample;  // every 200th point
    for (int i = 0; i < 100000; ++i) {
        // Three independent normal draws, scaled to one length, give a uniformly random direction.
        const CVector3 direction = CVector3(normal(random), normal(random), normal(random)).Normalized();
        // The points lie at radius 30 about (500, -20, 3).
        const CVector3 p = CVector3(500, -20, 3) + direction * 30.0f;
        AddVertexAt(doc, p.x, p.y, p.z);
        // Keeps 500 of the points, enough for HullFaults to check without testing every point
        // against every face.
        if (i % 200 == 0) sample.push_back(p);
    }
    doc.SelectAll();

    doc.OnEditConvexHull();

    // No message, so a hundred thousand points are not refused.
    EXPECT_TRUE(host->messages.empty());
    const CGroup* hull = LastGroup(doc);
    ASSERT_EQ(hull->name, "Convex Hull");
    // Closed, no flat face, facing outward, holding the sample; a sphere's
    // count (V - E + F = 2); convex at every edge; nearly every vertex a corner.
    EXPECT_EQ(HullFaults(*hull, sample), "");
    // Each directed edge maps to the triangle that uses it that way round.
    std::unordered_map<std::pair<const CVertex*, const CVertex*>, const CTriangle*, SHullEdgeHash> edges;
    for (const CTriangle* t : hull->triangles)
        for (int k = 0; k < 3; ++k) edges.insert({{t->vertices[k], t->vertices[(k + 1) % 3]}, t});
    const int corners = doc.selectedVertices.GetSize();
    // Points on a sphere are all extreme, so nearly all of them should be hull corners.
    EXPECT_GT(corners, 97000);
    // Euler's formula for a sphere, V - E + F = 2, with E taken as half the number of directed
    // edges.
    EXPECT_EQ(corners - static_cast<int>(edges.size()) / 2 + hull->triangles.GetSize(), 2);
    int concave = 0;
    for (const auto& [edge, t] : edges) {
        const auto other = edges.find({edge.second, edge.first});
        // Every directed edge has its reverse, so the surface is closed.
        ASSERT_NE(other, edges.end());
        double far = 0.0;
        const CVector3 a = t->CornerPosition(0);
        // The normal of this edge's triangle, taken from its corners.
        const CVector3 n = (t->CornerPosition(1) - a).Cross(t->CornerPosition(2) - a).Normalized();
        for (const CVertex* v : other->second->vertices)
            far = std::max(far, double{n.x} * (v->x - a.x) + double{n.y} * (v->y - a.y) + double{n.z} * (v->z - a.z));
        if (far > 1e-3) ++concave;  // 1e-5 of the extent and the float precision of the coordinates
    }
    EXPECT_EQ(concave, 0);
}

// Points snapped to a coarse grid lie in many rows and planes and on one
// another; their hull is whole at every size and far out, in any order.
TEST_F(ConvexHullTest, GridSnappedPointsGetTheirWholeHull) {
    std::mt19937 random(41);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const float steps[] = {0.01f, 0.25f, 1.0f, 100.0f};
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(doc.OnNewDocument());
        const float step = steps[pick(0, 3)];
        // x is 0 or 3000, y is -3000, 0 or 3000, and z is 0.5, so some grids sit far out.
        const CVector3 at(pick(0, 1) * 3000.0f, pick(-1, 1) * 3000.0f, 0.5f);
        // With 1 to 4 cells per axis, the points often share coordinates and many coincide.
        const int cells = pick(1, 4);
        std::vector<CVector3> points;
        // At least four points, then each further one with a 9 in 10 chance, up to 40.
        while (points.size() < 4 || (points.size() < 40 && pick(0, 9) > 0)) {
            const CVector3 p = at + CVector3(pick(0, cells), pick(0, cells), pick(0, cells)) * step;
            AddVertexAt(doc, p.x, p.y, p.z);
            points.push_back(p);
        }
        // Every point is selected, including duplicates.
        doc.SelectAll();
        host->messages.clear();

        doc.OnEditConvexHull();

        SCOPED_TRACE(std::to_string(points.size()) + " points, step " + std::to_string(step) + ", case " +
                     std::to_string(i));
        if (!host->messages.empty()) {
            // Refused only when they lie on one plane, within the rounding
            // of float coordinates some 3000 units out.
            EXPECT_EQ(host->messages[0].text, "All vertices are on same plane");
            const CVector3 a = points[0];
            CVector3 normal;
            // Takes the first non-zero cross product among pairs of points as the plane's normal.
            for (const CVector3& b : points)
                for (const CVector3& c : points)
                    if (normal.IsZero()) normal = (b - a).Cross(c - a);
            normal.Normalize();
            for (const CVector3& p : points) EXPECT_LE(std::fabs(normal.Dot(p - a)), 2e-3f);
            continue;
        }
        EXPECT_EQ(HullFaults(*LastGroup(doc), points), "");
    }
}

// Selections lying on one plane, a line or a point, as laid out in floats,
// are refused with the message and leave the saved file as it was.
TEST_F(ConvexHullTest, FlatSelectionsAreRefusedAndLeaveTheFileByteForByte) {
    struct SCase {
        const char* name;
        std::vector<CVector3> points;
    };
    // Points that only look spread: a line, one point repeated, and a grid that lies on a plane.
    std::vector<SCase> cases = {
        {"a flat square", {CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 1, 0), CVector3(0, 1, 0)}},
        {"a line", {CVector3(0, 0, 0), CVector3(2, 1, 3), CVector3(1, 0.5f, 1.5f), CVector3(4, 2, 6), CVector3(3, 1.5f, 4.5f)}},
        {"one point four times", {CVector3(1, 2, 3), CVector3(1, 2, 3), CVector3(1, 2, 3), CVector3(1, 2, 3)}},
        {"a tilted grid far out", {}},
    };
    // A 6 x 6 grid on a slanted plane 3000 units out, each point rounded to
    // floats, listed in a shuffled order.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            cases.back().points.push_back(CVector3(3000.3f + 0.6f * 1.7f * i, -2000.1f + 0.8f * 1.7f * i + 0.6f * 1.7f * j,
                                                   1500.7f + 0.8f * 1.7f * j));
    // The grid steps along (0.6, 0.8, 0) and (0, 0.6, 0.8), scaled by 1.7, which span a tilted
    // plane. Rounding to float moves each point slightly off that plane, and the shuffle hides the
    // row order.
    std::mt19937 random(5);
    std::shuffle(cases.back().points.begin(), cases.back().points.end(), random);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        // An unselected square gives the saved file more than the points to compare.
        AddSquare(doc, "Other", 5, 5);
        std::vector<CVertex*> vertices;
        for (const CVector3& p : c.points) vertices.push_back(AddVertexAt(doc, p.x, p.y, p.z));
        SelectOnly(doc, vertices);
        doc.SaveState("Points");
        // Saving before the refused hull and after it gives two files that must match byte for
        // byte.
        ASSERT_TRUE(doc.OnSaveDocument(TempPath("before.zlm")));
        const int steps = doc.history.GetSize();

        ASSERT_TRUE(doc.OnCommand(ID_EDIT_CONVEX_HULL));

        ASSERT_EQ(host->messages.size(), 1u);
        EXPECT_EQ(host->messages[0].text, "All vertices are on same plane");
        // The refusal records no step.
        EXPECT_EQ(doc.history.GetSize(), steps);
        ASSERT_TRUE(doc.OnSaveDocument(TempPath("after.zlm")));
        EXPECT_EQ(ReadFileBytes(TempPath("after.zlm")), ReadFileBytes(TempPath("before.zlm")));
        // The selection is left as it was.
        EXPECT_EQ(SelectedList(doc), vertices);
    }
}

// --- Extrude Edges -----------------------------------------------------------------------------

TEST_F(ConvexHullTest, ExtrudingOneBorderEdgeAddsAZeroWidthQuad) {
    CGroup* square = AddSquare(doc, "S");  // (0, 1, 2) and (0, 2, 3)
    // Vertices 0 and 1 bound an edge that no second triangle uses: a border edge.
    CVertex* a = VertexAt(doc, 0);
    CVertex* b = VertexAt(doc, 1);
    SelectOnly(doc, {a, b});

    ASSERT_TRUE(doc.OnCommand(ID_EDIT_EXTRUDE_EDGES));

    CGroup* strip = LastGroup(doc);
    ASSERT_NE(strip, square);
    EXPECT_EQ(strip->name, "Extrude Edges");
    // The four square corners plus one copy of each end of the edge.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 6);
    CVertex* a2 = VertexAt(doc, 4);
    CVertex* b2 = VertexAt(doc, 5);
    EXPECT_EQ(a2->GetPosition(), a->GetPosition());
    EXPECT_EQ(b2->GetPosition(), b->GetPosition());
    ASSERT_EQ(strip->triangles.GetSize(), 2);
    // The quad joins the copies to the originals. The copies sit on the originals, so both
    // triangles have zero area.
    const CVertex* expected[2][3] = {{a2, b2, a}, {b2, b, a}};
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(strip->GetTriangle(i)->vertices[c], expected[i][c]);
        EXPECT_FLOAT_EQ(strip->GetTriangle(i)->Area(), 0.0f);
        EXPECT_EQ(strip->GetTriangle(i)->smoothingGroup, doc.lastSmoothingGroup);
    }
    EXPECT_EQ(doc.lastSmoothingGroup->name, "Extrude Edges");
    // The selection moves to the copies, in the order of the edge's ends.
    EXPECT_EQ(SelectedList(doc), (std::vector<CVertex*>{a2, b2}));
    // The original ends lose their selection.
    EXPECT_FALSE(a->selected);

    // Pulling the copies out opens a quad facing the square's way round the edge.
    for (CVertex* v : {a2, b2}) v->y -= 1.0f;
    // Moved 1 down in y, the quad faces +z like the square.
    for (CTriangle* t : strip->triangles) EXPECT_EQ(FacingOf(t), CVector3(0, 0, 1));
    EXPECT_EQ(LastLabel(doc), "Extrude Edges");
}

TEST_F(ConvexHullTest, ExtrudingATrianglesEdgesMakesOneConnectedStrip) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("T"));
    CVertex* corner[3] = {AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 1, 0, 0), AddVertexAt(doc, 0, 1, 0)};
    CTriangle* face = AddTriangle(group, corner[0], corner[1], corner[2]);
    SelectOnly(doc, {corner[0], corner[1], corner[2]});

    doc.OnEditExtrudeEdges();

    CGroup* strip = LastGroup(doc);
    // Three edges, with two triangles per wall.
    ASSERT_EQ(strip->triangles.GetSize(), 6);
    // The copies of a corner made for its two edges were welded: three new vertices.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 6);
    std::vector<CVertex*> copies = SelectedList(doc);
    ASSERT_EQ(copies.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The copies are selected in corner order, each one on its corner.
        EXPECT_EQ(copies[static_cast<size_t>(i)]->GetPosition(), corner[i]->GetPosition());
        EXPECT_EQ(copies[static_cast<size_t>(i)]->triangles.GetSize(), 3);  // two strips meet at each
    }
    for (int i = 0; i < 3; ++i) {
        CVertex* p = corner[i];
        CVertex* q = corner[(i + 1) % 3];
        // The old edge is now inside: the face and one strip triangle, run opposite ways.
        int users = 0;
        for (CTriangle* t : p->triangles) {
            if (!t->HasVertex(q)) continue;
            ++users;
            // pThenQ holds when q follows p in the triangle's corner order.
            const int cp = t->CornerOf(p);
            const bool pThenQ = t->CornerOf(q) == (cp + 1) % 3;
            // Only the face runs from p to q, and the strip triangle on the same edge runs from q
            // to p, so the windings agree across the edge.
            EXPECT_EQ(pThenQ, t == face);
        }
        EXPECT_EQ(users, 2);
        // The new border runs between the copies, used by one strip triangle.
        CVertex* p2 = copies[static_cast<size_t>(i)];
        CVertex* q2 = copies[static_cast<size_t>((i + 1) % 3)];
        int borderUsers = 0;
        for (CTriangle* t : p2->triangles) borderUsers += t->HasVertex(q2) ? 1 : 0;
        // The edge between two copies is a new border, used by just one triangle.
        EXPECT_EQ(borderUsers, 1);
    }
}

TEST_F(ConvexHullTest, AnEdgeOfNoLengthGetsNoWall) {
    // One triangle (a, b, c) whose a and b were snapped onto one position.
    CGroup* group = doc.GetGroup(doc.CreateGroup("T"));
    CVertex* a = AddVertexAt(doc, 0, 0, 0);
    CVertex* b = AddVertexAt(doc, 0, 0, 0);
    CVertex* c = AddVertexAt(doc, 0, 1, 0);
    AddTriangle(group, a, b, c);
    // Everything is selected, so all three edges are candidates.
    doc.SelectAll();

    doc.OnEditExtrudeEdges();

    // No triangle may use one vertex at two corners; a wall along a-b would.
    EXPECT_EQ(TriangleOnOneVertexTwice(doc), "");
    // Walls along b-c and c-a only; the copies of a and b coincide and weld.
    CGroup* strip = LastGroup(doc);
    ASSERT_EQ(strip->name, "Extrude Edges");
    // Two walls of two triangles each.
    EXPECT_EQ(strip->triangles.GetSize(), 4);
    // Three originals plus two copies: one for c, and one where the copies of a and b welded.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 5);
    EXPECT_EQ(doc.selectedVertices.GetSize(), 2);
    for (CTriangle* t : strip->triangles) EXPECT_FALSE(t->HasVertices(a, b)) << "a wall along the edge a-b";
    EXPECT_EQ(LastLabel(doc), "Extrude Edges");
}

TEST_F(ConvexHullTest, ExtrudingWithoutAnEdgeStillRecordsTheEmptyStrip) {
    AddSquare(doc, "S");
    SelectOnly(doc, {VertexAt(doc, 1), VertexAt(doc, 3)});  // opposite corners: no common triangle

    doc.OnEditExtrudeEdges();

    EXPECT_EQ(LastGroup(doc)->name, "Extrude Edges");
    // No edge is found, yet the empty group and smoothing group are still made and the step is
    // recorded.
    EXPECT_TRUE(LastGroup(doc)->triangles.IsEmpty());
    EXPECT_EQ(doc.lastSmoothingGroup->name, "Extrude Edges");
    // The selection is cleared even though nothing was extruded.
    EXPECT_TRUE(doc.selectedVertices.IsEmpty());
    EXPECT_FALSE(VertexAt(doc, 1)->selected);
    // No copies were made.
    EXPECT_EQ(doc.workingState->vertices.GetSize(), 4);
    EXPECT_EQ(LastLabel(doc), "Extrude Edges");
}

}  // namespace
