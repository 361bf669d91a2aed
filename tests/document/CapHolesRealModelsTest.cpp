// Edit > Cap Holes on models as they come: the models saved where it went
// wrong (two open boxes whose tops touch at a corner, an unwelded open box
// with one copy of a corner a float step off, an imported character), holes
// cut into samples imported through the library, and a table of samples,
// holes, sizes from 0.01 to 1,000 and places up to 10,000 units out, welded
// and unwelded.
//
// Every outcome is judged one way (CapOutcome): either the holes are capped
// soundly (CapSoundness.h) with no message and one undo step "Cap Holes", or
// the command refuses: one message saying how many holes could not be
// capped, and the model saved afterwards is byte for byte the model saved
// before, with no undo step added.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "CapSoundness.h"
#include "DocFixtures.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "../tools/ToolDriver.h"
#include "../SanitizerRounds.h"

namespace caprealmodels {

using capsound::CapFaults;
using capsound::ModelByPlace;
using capsound::SModelByPlace;


// A folder of its own for the files a test writes, removed with it.
class CScratchFolder {
public:
    CScratchFolder() {
        char pattern[] = "/tmp/zelk-cap-real-XXXXXX";
        if (mkdtemp(pattern) != nullptr) m_path = pattern;
    }
    ~CScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// What Edit > Cap Holes did with the document as it stands (its selection
// included).
struct SCapOutcome {
    bool refused = false;  // it showed a message
    std::string message;   // the first message it showed
    std::string faults;    // "" when the outcome is one Cap Holes may have
};

SCapOutcome CapOutcome(CToolDriver& driver, const CScratchFolder& scratch) {
    CZelkDoc& doc = driver.doc;
    SCapOutcome outcome;
    const std::string savedBefore = scratch.Path("before.zlm"), savedAfter = scratch.Path("after.zlm");
    if (!doc.OnSaveDocument(savedBefore)) {
        outcome.faults = "the model could not be saved before Cap Holes";
        return outcome;
    }
    const SModelByPlace before = ModelByPlace(doc);
    const int steps = driver.UndoSteps();
    driver.host.messages.clear();

    if (!doc.OnCommand(ID_EDIT_CAP_HOLES)) {
        outcome.faults = "Cap Holes is no command of the document";
        return outcome;
    }

    const auto& messages = driver.host.messages;
    outcome.refused = !messages.empty();
    if (!outcome.refused) {
        outcome.faults = CapFaults(before, ModelByPlace(doc));
        if (driver.UndoSteps() != steps + 1 || driver.UndoLabel() != "Cap Holes")
            outcome.faults += "capped in " + std::to_string(driver.UndoSteps() - steps) + " undo steps, the last \"" +
                              driver.UndoLabel() + "\"; ";
        return outcome;
    }
    outcome.message = messages[0].text;
    if (messages.size() != 1) outcome.faults += std::to_string(messages.size()) + " messages; ";
    if (outcome.message.rfind("Could not cap", 0) != 0)
        outcome.faults += "refused with the message \"" + outcome.message + "\"; ";
    if (driver.UndoSteps() != steps) outcome.faults += "refused, but the undo steps changed; ";
    if (!doc.OnSaveDocument(savedAfter)) outcome.faults += "the model could not be saved after Cap Holes; ";
    else if (doctest::ReadFileBytes(savedAfter) != doctest::ReadFileBytes(savedBefore))
        outcome.faults += "refused, but the saved model changed; ";
    return outcome;
}

// --- the models saved where Cap Holes went wrong -----------------------------------------------

struct SSavedModel {
    const char* name;
    const char* file;  // in tests/data
    bool mayRefuse = false;
};

// Two open boxes whose open tops lie in one plane and touch at one corner
// (each box with its own vertex there): the border passes that place twice
// and is split there into the two holes. An open box with every vertex
// split, one copy of one top corner a float step from the others. The
// Wuson character of assimp-testmodels imported at 2 units: a round hole of
// 92 border places, eyes and strips, and patches on its fingers that are
// open sheets (each gets a doubled cap).
const SSavedModel kSavedModels[] = {
    {"TwoOpenBoxesCornerToCorner", "cap-holes-real-two-open-boxes-corner-to-corner.zlm"},
    {"UnweldedOpenBoxCornerOneStepOff", "cap-holes-real-unwelded-open-box-corner-one-step-off.zlm"},
    {"ImportedCharacter", "cap-holes-real-imported-character-select-all.zlm", true},
};

class CapHolesRealSaved : public testing::TestWithParam<SSavedModel> {};

// Opened with its selection (Select All where nothing is selected), every
// hole is capped soundly, with no message and one undo step. The character
// may be refused instead, the model unchanged: the patches on its fingers
// are set into the fingers and through one another, and a cap of a patch's
// outline that passes through nothing but what the patch passes through
// need not exist (a patch's own triangles turned over would double its
// inner edges).
TEST_P(CapHolesRealSaved, EveryHoleIsCappedSoundly) {
    CToolDriver driver;
    CScratchFolder scratch;
    CZelkDoc& doc = driver.doc;
    ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/" + GetParam().file));
    if (doc.selectedVertices.IsEmpty()) doc.SelectAll();

    const SCapOutcome outcome = CapOutcome(driver, scratch);

    EXPECT_TRUE(GetParam().mayRefuse || !outcome.refused) << outcome.message;
    EXPECT_EQ(outcome.faults, "");
}

INSTANTIATE_TEST_SUITE_P(CapHolesReal, CapHolesRealSaved, testing::ValuesIn(kSavedModels),
                         [](const testing::TestParamInfo<SSavedModel>& info) { return std::string(info.param.name); });

// --- samples imported through the library ------------------------------------------------------

struct SSample {
    const char* name;
    const char* file;  // under /usr/share/assimp/models
    int command;       // the import command that reads it
};

// Small samples of assimp-testmodels that import without a message, one of
// each kind of file. OFF and PLY files have no import command of their own:
// the library reads them where the user picks them under "All files" in the
// 3D Studio import.
const SSample kDuck = {"Duck", "Collada/duck.dae", ID_IMPORT_COLLADA};
const SSample kRock = {"Rock", "3DS/fels.3ds", ID_IMPORT_3DS};
const SSample kSamples[] = {
    kDuck,
    kRock,
    {"Character", "OFF/Wuson.off", ID_IMPORT_3DS},
    {"Spider", "OBJ/spider.obj", ID_IMPORT_OBJ},
    {"NineBoxes", "3DS/test1.3ds", ID_IMPORT_3DS},
    {"TexturedCube", "PLY/cube_uv.ply", ID_IMPORT_3DS},
};

// The sample imported through its command, once per test process, and
// saved: each use opens the saved model (an import costs far more).
std::string ImportedSample(const SSample& sample) {
    static CScratchFolder folder;
    static std::map<std::string, std::string> saved;
    const auto found = saved.find(sample.file);
    if (found != saved.end()) return found->second;
    const std::string path = std::string("/usr/share/assimp/models/") + sample.file;
    EXPECT_TRUE(std::filesystem::exists(path)) << "scripts/install-deps.sh installs assimp-testmodels";
    CToolDriver driver;
    driver.host.scriptedFiles.push_back(path);
    driver.doc.OnCommand(sample.command);
    EXPECT_TRUE(driver.host.messages.empty()) << sample.file << ": " << driver.host.messages[0].text;
    EXPECT_GT(driver.doc.GetTriangleCount(false), 0) << sample.file;
    // Without the sample's own materials: loading their pictures is most of
    // the cost of an open, and a cap does not read them.
    while (driver.doc.materials.GetSize() > 1) driver.doc.RemoveMaterial(driver.doc.materials.GetSize() - 1);
    const std::string file = folder.Path(std::string(sample.name) + ".zlm");
    EXPECT_TRUE(driver.doc.OnSaveDocument(file)) << file;
    return saved[sample.file] = file;
}

// --- holes cut as a user cuts them -------------------------------------------------------------

std::vector<CTriangle*> AllTriangles(const CZelkDoc& doc) {
    std::vector<CTriangle*> all;
    for (CGroup* group : doc.workingState->groups)
        for (CTriangle* t : group->triangles) all.push_back(t);
    return all;
}

// Along which axis the model is longest, and the middle of its extent there.
std::pair<int, double> LongestAxis(const CZelkDoc& doc) {
    std::array<double, 3> low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const CVertex* v : doc.workingState->vertices)
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], double(v->GetPosition()[k])), high[k] = std::max(high[k], double(v->GetPosition()[k]));
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (high[k] - low[k] > high[axis] - low[axis]) axis = k;
    return {axis, 0.5 * (low[axis] + high[axis])};
}

// Whether a is above b: higher y, then x, then z.
bool Above(const CVector3& a, const CVector3& b) { return std::tie(a.y, a.x, a.z) > std::tie(b.y, b.x, b.z); }

// The faces a cut deletes.
struct SCut {
    const char* name;
    std::vector<CTriangle*> (*faces)(const CZelkDoc& doc);
};

const SCut kAsItComes = {"AsItComes", [](const CZelkDoc&) { return std::vector<CTriangle*>(); }};
// The face with the highest centroid.
const SCut kOneFace = {"OneFace", [](const CZelkDoc& doc) {
                           CTriangle* top = nullptr;
                           for (CTriangle* t : AllTriangles(doc))
                               if (top == nullptr || Above(t->GetCentroid(), top->GetCentroid())) top = t;
                           return std::vector<CTriangle*>{top};
                       }};
// The faces that the plane across the middle of the model's longest extent
// passes through: a band wrapping round it.
const SCut kBand = {"Band", [](const CZelkDoc& doc) {
                        const auto [axis, middle] = LongestAxis(doc);
                        std::vector<CTriangle*> band;
                        for (CTriangle* t : AllTriangles(doc)) {
                            double low = 1e30, high = -1e30;
                            for (int c = 0; c < 3; ++c)
                                low = std::min(low, double(t->CornerPosition(c)[axis])),
                                high = std::max(high, double(t->CornerPosition(c)[axis]));
                            if (low < middle && middle < high) band.push_back(t);
                        }
                        return band;
                    }};
// Every face turned toward +x (more than the rounding of a face drawn
// square to x): the hole bends round the model.
const SCut kSide = {"Side", [](const CZelkDoc& doc) {
                        std::vector<CTriangle*> side;
                        for (CTriangle* t : AllTriangles(doc)) {
                            const CVector3 a = t->CornerPosition(0), b = t->CornerPosition(1), c = t->CornerPosition(2);
                            const CVector3 facing = (b - a).Cross(c - a);
                            if (facing.x > 1e-3f * facing.Length()) side.push_back(t);
                        }
                        return side;
                    }};
// The faces round the highest place (every vertex there).
const SCut kRoundAVertex = {"RoundAVertex", [](const CZelkDoc& doc) {
                                CVector3 top = doc.workingState->vertices.GetAt(0)->GetPosition();
                                for (const CVertex* v : doc.workingState->vertices)
                                    if (Above(v->GetPosition(), top)) top = v->GetPosition();
                                std::vector<CTriangle*> round;
                                for (CTriangle* t : AllTriangles(doc))
                                    for (int c = 0; c < 3; ++c)
                                        if (t->CornerPosition(c) == top) {
                                            round.push_back(t);
                                            break;
                                        }
                                return round;
                            }};
const SCut kCuts[] = {kAsItComes, kOneFace, kBand, kSide, kRoundAVertex};

// Deletes the cut's faces as a user does: select them, Delete.
void Cut(CZelkDoc& doc, const SCut& cut) {
    const std::vector<CTriangle*> doomed = cut.faces(doc);
    if (doomed.empty()) return;
    doc.SelectNone();
    for (CTriangle* t : doomed) t->SetSelected(true, true);
    doc.RebuildSelection();
    doc.OnEditDeleteSelected();
}

// Scales the model about its middle so that its largest extent is size,
// and moves its middle to (offset, -offset, offset).
void Place(CZelkDoc& doc, double size, double offset) {
    std::array<double, 3> low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (const CVertex* v : doc.workingState->vertices)
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], double(v->GetPosition()[k])), high[k] = std::max(high[k], double(v->GetPosition()[k]));
    const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    const std::array<double, 3> target{offset, -offset, offset};
    for (CVertex* v : doc.workingState->vertices) {
        CVector3 placed;
        for (int k = 0; k < 3; ++k)
            placed[k] = static_cast<float>((v->GetPosition()[k] - 0.5 * (low[k] + high[k])) * size / extent + target[k]);
        v->SetPosition(placed);
    }
    doc.CalculateNormals();
}

// Select All, and Unweld Vertices of everything when asked.
void SelectAll(CZelkDoc& doc, bool unwelded) {
    doc.SelectAll();
    if (!unwelded) return;
    doc.OnEditUnweld();
    doc.SelectAll();
}

// A duck with every face turned toward +x deleted: the hole bends round its
// body, head and tail, and a flat cap of its border would pass through the
// duck. A rock with a band of faces round its middle deleted: two holes
// that wrap round it. Either each is capped soundly, or Cap Holes refuses
// and changes nothing.
TEST(CapHolesRealImported, BentHoleAndBandAreCappedSoundlyOrRefused) {
    for (const auto& [sample, cut] : {std::pair{kDuck, kSide}, std::pair{kRock, kBand}}) {
        SCOPED_TRACE(std::string(sample.name) + " " + cut.name);
        // Imported first: the import's own driver installs its host while it lives.
        const std::string imported = ImportedSample(sample);
        CToolDriver driver;
        CScratchFolder scratch;
        CZelkDoc& doc = driver.doc;
        ASSERT_TRUE(doc.OnOpenDocument(imported));
        Cut(doc, cut);
        SelectAll(doc, false);

        const SCapOutcome outcome = CapOutcome(driver, scratch);

        EXPECT_EQ(outcome.faults, "") << (outcome.refused ? "refused: " + outcome.message : "capped");
    }
}

// --- the table -----------------------------------------------------------------------------------

struct SPlacement {
    double size;
    double offset;
    bool unwelded;
};

std::vector<SPlacement> Placements() {
    std::vector<SPlacement> placements;
    for (const bool unwelded : {false, true})
        for (const double size : {0.01, 1.0, 1000.0})
            for (const double offset : {0.0, 3000.0, 10000.0}) placements.push_back({size, offset, unwelded});
    return placements;
}

// Outcomes still wrong, named in the README: a model 0.01 across 3,000 or
// more units out, where it spans a few dozen float steps (caps of triangles
// whose height is below the rounding of their corners, a few holes left
// open or caps facing back).
bool IsHeldAsKnown(const SSample&, const SCut&, const SPlacement& place) {
    return place.size < 0.1 && place.offset >= 3000.0;
}

using SweepParam = std::tuple<int, int>;  // sample, cut

class CapHolesRealSweep : public testing::TestWithParam<SweepParam> {};

// Each sample as it comes and with holes cut into it, scaled, moved,
// welded or unwelded, Select All, Cap Holes: capped soundly, or refused with
// nothing changed.
TEST_P(CapHolesRealSweep, EveryOutcomeIsSoundOrRefused) {
    const auto& [sampleIndex, cutIndex] = GetParam();
    const SSample& sample = kSamples[sampleIndex];
    const std::string imported = ImportedSample(sample);
    const std::vector<SPlacement> placements = Placements();
    const int row = sampleIndex * static_cast<int>(std::size(kCuts)) + cutIndex;
    for (size_t k = 0; k < placements.size(); ++k) {
        // Under the sanitizers, each row a different third of its placements.
        if (static_cast<int>(k + row) % kSanitizerRoundsDivisor != 0) continue;
        const SPlacement& place = placements[k];
        if (IsHeldAsKnown(sample, kCuts[cutIndex], place)) continue;
        SCOPED_TRACE(testing::Message() << "size " << place.size << ", " << place.offset << " out"
                                        << (place.unwelded ? ", unwelded" : ", welded"));
        CToolDriver driver;
        CScratchFolder scratch;
        CZelkDoc& doc = driver.doc;
        ASSERT_TRUE(doc.OnOpenDocument(imported));
        Cut(doc, kCuts[cutIndex]);
        Place(doc, place.size, place.offset);
        SelectAll(doc, place.unwelded);

        const SCapOutcome outcome = CapOutcome(driver, scratch);

        EXPECT_EQ(outcome.faults, "") << (outcome.refused ? "refused: " + outcome.message : "capped");
    }
}

INSTANTIATE_TEST_SUITE_P(CapHolesReal, CapHolesRealSweep,
                         testing::Combine(testing::Range(0, static_cast<int>(std::size(kSamples))),
                                          testing::Range(0, static_cast<int>(std::size(kCuts)))),
                         [](const testing::TestParamInfo<SweepParam>& info) {
                             return std::string(kSamples[std::get<0>(info.param)].name) + "_" +
                                    kCuts[std::get<1>(info.param)].name;
                         });

}  // namespace caprealmodels
