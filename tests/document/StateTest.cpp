// Snapshot copies: CZelkDoc::CreateState and the CState destructor.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "DocFixtures.h"

using namespace doctest;

namespace {

// Every object pointer a state holds, triangles included.
std::set<const void*> PointersOf(const CState& state) {
    std::set<const void*> all;
    for (auto* v : state.vertices) all.insert(v);
    for (auto* s : state.smoothingGroups) all.insert(s);
    for (auto* g : state.groups) {
        all.insert(g);
        for (auto* t : g->triangles) all.insert(t);
    }
    for (auto* n : state.nodes) all.insert(n);
    for (auto* w : state.walls) all.insert(w);
    for (auto* f : state.fences) all.insert(f);
    for (auto* b : state.bones) all.insert(b);
    for (auto* d : state.doors) all.insert(d);
    for (auto* a : state.animations) all.insert(a);
    return all;
}

// Structural equality: same values in the same list order, and every link of
// the copy leads to the object at the same position of the copy's lists.
void ExpectSameStructure(const CState& a, const CState& b) {
    ASSERT_EQ(a.vertices.GetSize(), b.vertices.GetSize());
    for (int i = 0; i < a.vertices.GetSize(); ++i) {
        const CVertex* x = a.vertices.GetAt(i);
        const CVertex* y = b.vertices.GetAt(i);
        EXPECT_EQ(x->x, y->x);
        EXPECT_EQ(x->y, y->y);
        EXPECT_EQ(x->z, y->z);
        EXPECT_EQ(x->selected, y->selected);
        EXPECT_EQ(x->visible, y->visible);
        EXPECT_EQ(x->boneIndex, y->boneIndex);
        ASSERT_EQ(x->triangles.GetSize(), y->triangles.GetSize()) << "vertex " << i;
        for (const CTriangle* t : y->triangles) EXPECT_TRUE(t->HasVertex(y));
    }
    ASSERT_EQ(a.smoothingGroups.GetSize(), b.smoothingGroups.GetSize());
    for (int i = 0; i < a.smoothingGroups.GetSize(); ++i) {
        EXPECT_EQ(a.smoothingGroups.GetAt(i)->name, b.smoothingGroups.GetAt(i)->name);
        EXPECT_EQ(a.smoothingGroups.GetAt(i)->triangles.GetSize(), b.smoothingGroups.GetAt(i)->triangles.GetSize());
    }
    ASSERT_EQ(a.groups.GetSize(), b.groups.GetSize());
    for (int g = 0; g < a.groups.GetSize(); ++g) {
        const CGroup* ga = a.groups.GetAt(g);
        const CGroup* gb = b.groups.GetAt(g);
        EXPECT_EQ(ga->name, gb->name);
        EXPECT_EQ(ga->materialIndex, gb->materialIndex);
        EXPECT_EQ(ga->visible, gb->visible);
        EXPECT_EQ(ga->milestone, gb->milestone);
        EXPECT_EQ(ga->resource, gb->resource);
        ASSERT_EQ(ga->triangles.GetSize(), gb->triangles.GetSize());
        for (int t = 0; t < ga->triangles.GetSize(); ++t) {
            const CTriangle* ta = ga->triangles.GetAt(t);
            const CTriangle* tb = gb->triangles.GetAt(t);
            EXPECT_EQ(tb->group, gb);
            EXPECT_EQ(ta->selected, tb->selected);
            EXPECT_EQ(ta->visible, tb->visible);
            EXPECT_EQ(ta->faceNormal.x, tb->faceNormal.x);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(a.vertices.Find(ta->vertices[c]), b.vertices.Find(tb->vertices[c]));
                EXPECT_EQ(ta->texCoords[c].u, tb->texCoords[c].u);
                EXPECT_EQ(ta->texCoords[c].v, tb->texCoords[c].v);
                EXPECT_EQ(ta->cornerNormals[c].z, tb->cornerNormals[c].z);
            }
            EXPECT_EQ(a.smoothingGroups.Find(ta->smoothingGroup), b.smoothingGroups.Find(tb->smoothingGroup));
            if (tb->smoothingGroup != nullptr) {
                EXPECT_TRUE(tb->smoothingGroup->triangles.Contains(tb));
            }
        }
    }
    ASSERT_EQ(a.nodes.GetSize(), b.nodes.GetSize());
    ASSERT_EQ(a.walls.GetSize(), b.walls.GetSize());
    for (int i = 0; i < a.walls.GetSize(); ++i) EXPECT_EQ(a.walls.GetAt(i)->buildPart, b.walls.GetAt(i)->buildPart);
    ASSERT_EQ(a.fences.GetSize(), b.fences.GetSize());
    ASSERT_EQ(a.bones.GetSize(), b.bones.GetSize());
    for (int i = 0; i < a.bones.GetSize(); ++i) {
        EXPECT_EQ(a.bones.GetAt(i)->parentIndex, b.bones.GetAt(i)->parentIndex);
        EXPECT_EQ(a.bones.GetAt(i)->x, b.bones.GetAt(i)->x);
    }
    ASSERT_EQ(a.doors.GetSize(), b.doors.GetSize());
    for (int i = 0; i < a.doors.GetSize(); ++i) {
        EXPECT_EQ(a.doors.GetAt(i)->angle, b.doors.GetAt(i)->angle);
        EXPECT_EQ(a.doors.GetAt(i)->reversed, b.doors.GetAt(i)->reversed);
        EXPECT_EQ(a.doors.GetAt(i)->paired, b.doors.GetAt(i)->paired);
    }
    ASSERT_EQ(a.animations.GetSize(), b.animations.GetSize());
    for (int i = 0; i < a.animations.GetSize(); ++i) {
        const CAnimation* x = a.animations.GetAt(i);
        const CAnimation* y = b.animations.GetAt(i);
        EXPECT_EQ(x->Name, y->Name);
        ASSERT_EQ(x->Frames.GetCount(), y->Frames.GetCount());
        EXPECT_EQ(x->SkinPositions.GetCount(), y->SkinPositions.GetCount());
        for (int f = 0; f < x->Frames.GetCount(); ++f) {
            const auto& fx = x->Frames.GetAt(f);
            const auto& fy = y->Frames.GetAt(f);
            ASSERT_EQ(fx.Keys.GetCount(), fy.Keys.GetCount());
            for (int k = 0; k < fx.Keys.GetCount(); ++k) {
                // Bound to the copy's own bone at the same index.
                EXPECT_EQ(a.bones.Find(fx.Keys.GetAt(k).Bone), b.bones.Find(fy.Keys.GetAt(k).Bone));
                EXPECT_NE(fy.Keys.GetAt(k).Bone, nullptr);
                EXPECT_EQ(fx.Keys.GetAt(k).Rotation.w, fy.Keys.GetAt(k).Rotation.w);
            }
        }
    }
}

// A model with every kind of object: two groups (one hidden, one on a second
// material), a smoothing group, a loose hidden selected vertex, game data,
// a two-bone skeleton and an animation over it.
class StateTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        CGroup* cube = AddCube(doc, "Cube");
        cube->milestone = true;
        cube->resource = "res";
        cube->GetTriangle(3)->selected = true;
        cube->GetTriangle(3)->texCoords[1].u = 0.25f;
        CGroup* square = AddSquare(doc, "Square", 3, 0);
        second = new CMaterial();
        second->SetName("Second");
        doc.materials.Add(second);
        square->material = second;
        square->SetVisible(false);
        CSmoothingGroup* smooth = doc.CreateSmoothingGroupEx("Smooth", true);
        smooth->AddTriangle(cube->GetTriangle(0));
        smooth->AddTriangle(cube->GetTriangle(1));
        loose = AddVertexAt(doc, 9, 9, 9);
        loose->selected = true;
        loose->visible = false;
        loose->boneIndex = 1;
        doc.workingState->nodes.Add(new CNode());
        auto* wall = new CWall();
        wall->buildPart = 4;
        doc.workingState->walls.Add(wall);
        auto* fence = new CWall();
        fence->buildPart = 7;
        doc.workingState->fences.Add(fence);
        auto* root = new CBone();
        root->parentIndex = -1;
        doc.AddBone(root);
        auto* child = new CBone();
        child->parentIndex = 0;
        child->x = 2;
        doc.AddBone(child);
        auto* door = new CBone();
        door->angle = 90;
        door->reversed = true;
        door->paired = true;
        doc.workingState->doors.Add(door);
        auto* animation = new CAnimation();
        animation->SetName("Walk");
        animation->CreateFrames(3, doc.workingState->bones, doc.workingState->vertices);
        animation->Frames.GetAt(1).Keys.GetAt(1).Rotation.w = 0.5f;
        doc.AddAnimation(animation);
        doc.CalculateNormals();
    }
    CMaterial* second = nullptr;
    CVertex* loose = nullptr;
};

TEST_F(StateTest, CopyIsStructurallyEqualAndSharesNoPointer) {
    CState* copy = doc.CreateState();
    ExpectSameStructure(*doc.workingState, *copy);
    std::set<const void*> original = PointersOf(*doc.workingState);
    for (const void* p : PointersOf(*copy)) EXPECT_EQ(original.count(p), 0u);
    // Links of the copy stay inside the copy.
    std::set<const void*> own = PointersOf(*copy);
    for (CGroup* g : copy->groups)
        for (CTriangle* t : g->triangles) {
            for (CVertex* v : t->vertices) EXPECT_EQ(own.count(v), 1u);
            if (t->smoothingGroup) {
                EXPECT_EQ(own.count(t->smoothingGroup), 1u);
            }
        }
    for (CAnimation* a : copy->animations)
        for (int f = 0; f < a->Frames.GetCount(); ++f)
            for (int k = 0; k < a->Frames.GetAt(f).Keys.GetCount(); ++k)
                EXPECT_EQ(own.count(a->Frames.GetAt(f).Keys.GetAt(k).Bone), 1u);
    EXPECT_TRUE(copy->name.empty());
    delete copy;
}

TEST_F(StateTest, CopyKeepsFlagsAndGameDataRules) {
    std::unique_ptr<CState> copy(doc.CreateState());
    // The loose vertex keeps its position in the list and its flags.
    CVertex* copied = copy->vertices.GetAt(doc.GetVertexIndex(loose));
    EXPECT_TRUE(copied->selected);
    EXPECT_FALSE(copied->visible);
    EXPECT_TRUE(copied->triangles.IsEmpty());
    EXPECT_EQ(copied->boneIndex, 1);
    // Working state's material pointers became indices.
    EXPECT_EQ(copy->groups.GetAt(0)->materialIndex, 0);
    EXPECT_EQ(copy->groups.GetAt(1)->materialIndex, 1);
    EXPECT_EQ(copy->groups.GetAt(0)->material, nullptr);
    // A hidden group stays hidden; a triangle out of any smoothing group has none.
    EXPECT_FALSE(copy->groups.GetAt(1)->visible);
    EXPECT_EQ(copy->groups.GetAt(0)->GetTriangle(5)->smoothingGroup, nullptr);
    EXPECT_EQ(copy->smoothingGroups.GetAt(0)->triangles.GetSize(), 2);
    // Walls keep their build part; fences do not carry one.
    EXPECT_EQ(copy->walls.GetAt(0)->buildPart, 4);
    EXPECT_EQ(copy->fences.GetAt(0)->buildPart, -1);
}

TEST_F(StateTest, MaterialOutsideTheListGivesIndexZero) {
    CMaterial stray;
    doc.GetGroup(1)->material = &stray;
    std::unique_ptr<CState> copy(doc.CreateState());
    EXPECT_EQ(doc.GetGroup(1)->materialIndex, 0);
    EXPECT_EQ(copy->groups.GetAt(1)->materialIndex, 0);
    doc.GetGroup(1)->material = second;
}

TEST_F(StateTest, CopyOfACopyAndUndoRedoKeepAnimationKeysOnLiveBones) {
    std::unique_ptr<CState> first(doc.CreateState());
    std::unique_ptr<CState> again(doc.CreateState(first.get()));
    ExpectSameStructure(*first, *again);
    // After undo and redo the working state's keys point at its own bones.
    doc.SaveState("Edit");
    doc.OnEditUndo();
    doc.OnEditRedo();
    CAnimation* animation = doc.workingState->animations.GetAt(0);
    for (int f = 0; f < animation->Frames.GetCount(); ++f)
        for (int k = 0; k < animation->Frames.GetAt(f).Keys.GetCount(); ++k)
            EXPECT_EQ(animation->Frames.GetAt(f).Keys.GetAt(k).Bone, doc.workingState->bones.GetAt(k));
    EXPECT_EQ(animation->Frames.GetAt(1).Keys.GetAt(1).Rotation.w, 0.5f);
}

// Positions of the triangles a vertex or smoothing group lists, counted
// through the groups in order: the list orders a copy must keep.
template <class List>
std::vector<int> TrianglePositions(const CState& state, const List& list) {
    std::vector<const CTriangle*> all;
    for (const CGroup* g : state.groups)
        for (const CTriangle* t : g->triangles) all.push_back(t);
    std::vector<int> positions;
    for (const CTriangle* t : list)
        positions.push_back(static_cast<int>(std::find(all.begin(), all.end(), t) - all.begin()));
    return positions;
}

TEST_F(StateTest, UndoStepIsPackedAndRestoresTheSameModel) {
    // Links in an order that differs from the groups' order: smoothing list
    // reversed, so the copy's rebuilt order shows.
    CSmoothingGroup* smooth = doc.workingState->smoothingGroups.GetAt(0);
    std::reverse(smooth->triangles.begin(), smooth->triangles.end());
    std::unique_ptr<CState> objects(doc.CreateState());
    std::unique_ptr<CState> packed(doc.CreateUndoState());
    ASSERT_NE(packed->packedMesh, nullptr);
    EXPECT_TRUE(packed->vertices.IsEmpty());
    EXPECT_EQ(packed->groups.GetSize(), doc.workingState->groups.GetSize());
    for (const CGroup* g : packed->groups) EXPECT_TRUE(g->triangles.IsEmpty());
    for (const CSmoothingGroup* sg : packed->smoothingGroups) EXPECT_TRUE(sg->triangles.IsEmpty());

    std::unique_ptr<CState> restored(doc.CreateState(packed.get()));
    EXPECT_EQ(restored->packedMesh, nullptr);
    ExpectSameStructure(*objects, *restored);
    for (int i = 0; i < objects->vertices.GetSize(); ++i)
        EXPECT_EQ(TrianglePositions(*objects, objects->vertices.GetAt(i)->triangles),
                  TrianglePositions(*restored, restored->vertices.GetAt(i)->triangles)) << "vertex " << i;
    for (int i = 0; i < objects->smoothingGroups.GetSize(); ++i)
        EXPECT_EQ(TrianglePositions(*objects, objects->smoothingGroups.GetAt(i)->triangles),
                  TrianglePositions(*restored, restored->smoothingGroups.GetAt(i)->triangles));
    // A packed step copies again into an equal packed step's model.
    std::unique_ptr<CState> again(doc.CreateState(restored.get()));
    ExpectSameStructure(*restored, *again);
}

TEST_F(StateTest, UndoAndRedoGoThroughPackedSteps) {
    doc.SaveState("Before");
    doc.GetGroup(0)->GetTriangle(2)->selected = true;
    doc.workingState->vertices.GetAt(0)->x = 42.0f;
    doc.SaveState("After");
    for (const CState* step : doc.history) EXPECT_NE(step->packedMesh, nullptr);
    std::unique_ptr<CState> after(doc.CreateState());
    doc.OnEditUndo();
    EXPECT_NE(doc.workingState->vertices.GetAt(0)->x, 42.0f);
    EXPECT_FALSE(doc.GetGroup(0)->GetTriangle(2)->selected);
    doc.OnEditRedo();
    ExpectSameStructure(*after, *doc.workingState);
    EXPECT_EQ(doc.workingState->vertices.GetAt(0)->x, 42.0f);
}

// Each copy numbers the vertices afresh: a copy taken after the vertex list
// was reordered (or a vertex went) links every corner to the vertex at its
// new position, in both the object and the packed form.
TEST_F(StateTest, CopiesFollowAReorderedVertexList) {
    std::unique_ptr<CState> before(doc.CreateUndoState());
    std::vector<CVertex*>& list = doc.workingState->vertices.Items();
    std::reverse(list.begin(), list.end());
    CVertex* unused = doctest::AddVertexAt(doc, 9, 9, 9);
    std::rotate(list.begin(), list.end() - 1, list.end());  // the unused vertex first
    for (bool packed : {false, true}) {
        std::unique_ptr<CState> step(packed ? doc.CreateUndoState() : doc.CreateState());
        std::unique_ptr<CState> copy(packed ? doc.CreateState(step.get()) : step.release());
        ExpectSameStructure(*doc.workingState, *copy);
        EXPECT_TRUE(copy->vertices.GetAt(0)->triangles.IsEmpty());
        EXPECT_EQ(copy->vertices.GetAt(0)->x, unused->x);
        for (int g = 0; g < copy->groups.GetSize(); ++g)
            for (int t = 0; t < copy->groups.GetAt(g)->triangles.GetSize(); ++t)
                for (int c = 0; c < 3; ++c) {
                    const CVertex* own = doc.GetGroup(g)->GetTriangle(t)->vertices[c];
                    const CVertex* copied = copy->groups.GetAt(g)->triangles.GetAt(t)->vertices[c];
                    EXPECT_EQ(copy->vertices.IndexOf(copied), doc.workingState->vertices.IndexOf(own));
                    EXPECT_EQ(copied->GetPosition(), own->GetPosition());
                }
    }
}

// Where each triangle of a state stands: its group's position and its own
// position in that group.
using SPlace = std::pair<int, int>;
std::map<const CTriangle*, SPlace> PlacesOf(const CState& state) {
    std::map<const CTriangle*, SPlace> places;
    for (int g = 0; g < state.groups.GetSize(); ++g)
        for (int t = 0; t < state.groups.GetAt(g)->triangles.GetSize(); ++t)
            places[state.groups.GetAt(g)->triangles.GetAt(t)] = {g, t};
    return places;
}

// A copy lists each vertex's triangles, and each smoothing group's, in the
// order the groups hold them (group after group, corner 0 first for a
// triangle on one vertex twice), whatever order the source's lists had; the
// object and the packed form alike, and a copy of a copy keeps it.
TEST_F(StateTest, CopiesListTrianglesInGroupOrder) {
    CGroup* cube = doc.GetGroup(0);
    // One triangle uses a vertex twice; the groups swap places; every
    // list of the source is turned around.
    AddTriangle(cube, cube->GetTriangle(0)->vertices[0], cube->GetTriangle(0)->vertices[1],
                cube->GetTriangle(0)->vertices[1]);
    doc.workingState->smoothingGroups.GetAt(0)->AddTriangle(cube->GetTriangle(cube->triangles.GetSize() - 1));
    std::vector<CGroup*>& groups = doc.workingState->groups.Items();
    std::reverse(groups.begin(), groups.end());
    for (CVertex* v : doc.workingState->vertices) std::reverse(v->triangles.begin(), v->triangles.end());
    for (CSmoothingGroup* s : doc.workingState->smoothingGroups) {
        std::vector<CTriangle*>& items = s->triangles.Items();
        std::reverse(items.begin(), items.end());
    }
    // The reference: the triangles' places gathered corner by corner in group order.
    const CState& source = *doc.workingState;
    std::vector<std::vector<SPlace>> vertexLists(static_cast<size_t>(source.vertices.GetSize()));
    std::vector<std::vector<SPlace>> smoothingLists(static_cast<size_t>(source.smoothingGroups.GetSize()));
    for (int g = 0; g < source.groups.GetSize(); ++g)
        for (int t = 0; t < source.groups.GetAt(g)->triangles.GetSize(); ++t) {
            const CTriangle* triangle = source.groups.GetAt(g)->triangles.GetAt(t);
            for (const CVertex* corner : triangle->vertices)
                vertexLists[static_cast<size_t>(source.vertices.IndexOf(corner))].push_back({g, t});
            if (triangle->smoothingGroup != nullptr)
                smoothingLists[static_cast<size_t>(source.smoothingGroups.Find(triangle->smoothingGroup))].push_back({g, t});
        }
    ASSERT_NE(vertexLists, std::vector<std::vector<SPlace>>(vertexLists.size()));
    auto expectGroupOrder = [&](const CState& copy) {
        const std::map<const CTriangle*, SPlace> places = PlacesOf(copy);
        for (int i = 0; i < copy.vertices.GetSize(); ++i) {
            std::vector<SPlace> listed;
            for (const CTriangle* t : copy.vertices.GetAt(i)->triangles) listed.push_back(places.at(t));
            EXPECT_EQ(listed, vertexLists[static_cast<size_t>(i)]) << "vertex " << i;
        }
        for (int i = 0; i < copy.smoothingGroups.GetSize(); ++i) {
            std::vector<SPlace> listed;
            for (const CTriangle* t : copy.smoothingGroups.GetAt(i)->triangles) listed.push_back(places.at(t));
            EXPECT_EQ(listed, smoothingLists[static_cast<size_t>(i)]) << "smoothing group " << i;
        }
    };
    std::unique_ptr<CState> copy(doc.CreateState());
    expectGroupOrder(*copy);
    std::unique_ptr<CState> again(doc.CreateState(copy.get()));
    expectGroupOrder(*again);
    std::unique_ptr<CState> step(doc.CreateUndoState());
    std::unique_ptr<CState> restored(doc.CreateState(step.get()));
    expectGroupOrder(*restored);
}

TEST_F(DocTest, EmptyStateCopiesToEmptyState) {
    CState empty;
    std::unique_ptr<CState> copy(doc.CreateState(&empty));
    EXPECT_TRUE(PointersOf(*copy).empty());
    EXPECT_TRUE(copy->name.empty());
}

// A state whose vertices are gone before its groups: the destructor order
// must not reach into deleted vertices or smoothing groups (ASan build).
TEST_F(DocTest, StateDestructionOrderIsSafe) {
    AddCube(doc, "Cube");
    CSmoothingGroup* s = doc.CreateSmoothingGroupEx("S", true);
    doc.GetGroup(0)->AddTrianglesToSmoothingGroup(s);
    std::unique_ptr<CState> copy(doc.CreateState());
    copy.reset();
    // RemoveAll empties without deleting: the objects can be moved elsewhere.
    CState* moved = doc.CreateState();
    CState holder;
    for (CVertex* v : moved->vertices) holder.vertices.Add(v);
    for (CSmoothingGroup* sg : moved->smoothingGroups) holder.smoothingGroups.Add(sg);
    for (CGroup* g : moved->groups) holder.groups.Add(g);
    moved->RemoveAll();
    delete moved;
    EXPECT_EQ(holder.groups.GetAt(0)->triangles.GetSize(), 12);
}

// A triangle that claims a smoothing group the state does not list cannot be
// copied: the program reports it and ends with a failure code.
class StderrHost : public CRecordingHostServices {
public:
    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, EMsgIcon icon,
                          EMsgButtons buttons) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return CRecordingHostServices::MessageBox(text, caption, icon, buttons);
    }
};

TEST_F(DocTest, FailedCopyReportsAndExitsWithFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CGroup* group = AddSquare(doc, "Square");
    CSmoothingGroup unlisted;
    CTriangle* triangle = group->GetTriangle(0);
    triangle->smoothingGroup = &unlisted;
    triangle->smoothingGroupIndex = 99;
    EXPECT_EXIT(
        {
            StderrHost stderrHost;
            SetHost(&stderrHost);
            doc.SaveState("Boom");
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Exception in CreateState");
    triangle->smoothingGroup = nullptr;
}

// The same for a copy of the working model that fails part way through its
// lists (after some vertices' and the first group's triangles were made):
// the half-made copy is deleted cleanly on the way to the report.
TEST_F(DocTest, FailedWorkingCopyReportsAndExitsWithFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum class EBadLink { SmoothingGroup, Corner };
    for (EBadLink bad : {EBadLink::SmoothingGroup, EBadLink::Corner}) {
        AddSquare(doc, "First");
        CGroup* second = AddSquare(doc, "Second", 2.0f);
        CSmoothingGroup unlisted;
        CVertex stray(9.0f, 9.0f, 9.0f, false);
        CTriangle* triangle = second->GetTriangle(second->triangles.GetSize() - 1);
        CVertex* corner = triangle->vertices[1];
        if (bad == EBadLink::SmoothingGroup) {
            triangle->smoothingGroup = &unlisted;
            triangle->smoothingGroupIndex = 99;
        } else {
            triangle->vertices[1] = &stray;  // unregistered: a link only
            triangle->cornerIndices[1] = 99;
        }
        EXPECT_EXIT(
            {
                StderrHost stderrHost;
                SetHost(&stderrHost);
                doc.CreateState();
            },
            ::testing::ExitedWithCode(EXIT_FAILURE), "Exception in CreateState")
            << (bad == EBadLink::SmoothingGroup ? "smoothing group" : "corner");
        triangle->smoothingGroup = nullptr;
        triangle->vertices[1] = corner;
    }
}

}  // namespace

// A triangle that uses one vertex at two corners keeps both in the copy
// (each corner gets the vertex's index, not only the first).
TEST_F(DocTest, CopyKeepsATriangleThatUsesAVertexTwice) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("pinched"));
    doctest::AddVertexAt(doc, 5, 5, 5);  // vertex 0, used by no triangle
    CVertex* b = doctest::AddVertexAt(doc, 1, 0, 0);
    CVertex* c = doctest::AddVertexAt(doc, 0, 1, 0);
    doctest::AddTriangle(group, b, c, c);
    std::unique_ptr<CState> copy(doc.CreateState());
    const CTriangle* t = copy->groups.GetAt(0)->triangles.GetAt(0);
    EXPECT_EQ(t->vertices[0], copy->vertices.GetAt(1));
    EXPECT_EQ(t->vertices[1], copy->vertices.GetAt(2));
    EXPECT_EQ(t->vertices[2], copy->vertices.GetAt(2));
    EXPECT_TRUE(copy->vertices.GetAt(0)->triangles.IsEmpty());
}
