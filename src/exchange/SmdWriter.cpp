#include "exchange/SmdWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/TextFileWriter.h"
#include "model/Bone.h"
#include "model/PathUtil.h"
#include "model/Triangle.h"
#include "platform/HostServices.h"

namespace {

// The texture line of a group's triangles. A line break in the name would
// end the line early and turn the rest into lines of their own; a line with
// nothing but blanks would be skipped by a reader, which would then take
// the first corner line for the texture line: both give way.
std::string TextureNameOf(const CGroup& group) {
    if (group.material == nullptr || group.material->GetTexturePath().empty()) return "default.bmp";
    const std::string name = OneLineText(GetPathFileName(group.material->GetTexturePath()));
    const bool blank = std::all_of(name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return blank ? "default.bmp" : name;
}

// Bone i's position relative to its parent (absolute for a root), in file axes.
void WriteRestSkeleton(CTextFileWriter& out, const CObjArray<CBone>& bones) {
    out.Write("skeleton\ntime 0\n");
    for (int i = 0; i < bones.GetSize(); ++i) {
        const CBone* bone = bones.GetAt(i);
        float dx = bone->x, dy = bone->y, dz = bone->z;
        const int parent = SmdParentOf(bones, i);
        if (parent >= 0) {
            const CBone* p = bones.GetAt(parent);
            dx -= p->x, dy -= p->y, dz -= p->z;
        }
        out.Printf("%i %f %f %f 0.000000 0.000000 0.000000\n", i, dx, -dz, dy);
    }
    out.Write("end\n");
}

// Each listed vertex's "bone x y z" (file axes) as a corner line starts
// with it, formatted once for all the corners that use the vertex. The
// vertices are numbered (their scratch listIndex) to find their texts.
class CVertexTexts {
public:
    CVertexTexts(const CState& state, int boneCount) : m_listed(state.vertices.Items()), m_boneCount(boneCount) {
        m_texts.resize(m_listed.size());
        // Each coordinate looked up on its own.
        CRecentSpacedNumbers<1, 13> recent;
        char text[kTextSize];
        for (size_t i = 0; i < m_listed.size(); ++i) {
            CVertex* vertex = m_listed[i];
            SetListIndex(*vertex, static_cast<int32_t>(i));
            const float coordinates[3] = {vertex->x, -vertex->z, vertex->y};
            const char* const at = recent.WriteEach(coordinates, WriteBone(*vertex, text));
            // A text too long to keep is formatted at each corner instead.
            m_texts[i].Assign(text, static_cast<size_t>(at - text));
        }
    }

    // The most Put writes.
    static constexpr size_t kTextSize = 11 + 3 * (kFixed6TextSize + 1);

    // Puts the vertex's "bone x y z" at at, which holds kTextSize
    // characters; returns the end.
    char* Put(const CVertex& vertex, char* at) const {
        const int32_t index = NumberedPositionIn(m_listed, &vertex);
        if (index >= 0 && m_texts[static_cast<size_t>(index)].length > 0) return m_texts[static_cast<size_t>(index)].Put(at);
        return WriteStart(vertex, at);
    }

private:
    char* WriteBone(const CVertex& v, char* text) const {
        return WriteInteger(m_boneCount > 0 ? v.BoneIndexIn(m_boneCount) : 0, text);
    }
    char* WriteStart(const CVertex& v, char* text) const { return WriteSpacedFixed6({v.x, -v.z, v.y}, WriteBone(v, text)); }

    const std::vector<CVertex*>& m_listed;
    const int m_boneCount;
    std::vector<SShortText<>> m_texts;
};

// The corner line's most: the vertex's text, five numbers and the line end.
constexpr size_t kCornerLineSize = CVertexTexts::kTextSize + 5 * (kFixed6TextSize + 1) + 2;
// A run's step holds a triangle's corner lines.
static_assert(3 * kCornerLineSize <= CTextRun::kStepRoom);

// Flattened: the look-up's state stays in registers.
[[gnu::flatten]] void WriteTriangles(CTextFileWriter& out, const CZelkDoc& doc) {
    const CState& state = *doc.workingState;
    const CVertexTexts vertexTexts(state, state.bones.GetSize());
    CRecentSpacedNumbers<5> recentCorners;  // normal and texture coordinate
    out.Write("triangles\n");
    for (const CGroup* group : state.groups) {
        // Holds no line end; a name too long for a run's step is written
        // on its own.
        const std::string texture = TextureNameOf(*group) + "\n";
        const bool shortTexture = texture.size() + 1 + 3 * kCornerLineSize <= CTextRun::kStepRoom;
        std::optional<CTextRun> run;
        ForEachItemFetchedAhead(group->triangles, [&](const CTriangle& t) {
            if (!shortTexture) {
                run.reset();
                out.Write(texture);
            }
            if (!run) run.emplace(out);
            char* at = run->At();
            if (shortTexture) {
                std::memcpy(at, texture.data(), texture.size() - 1);
                at = PutLineEnd(at + texture.size() - 1);
            }
            // "bone x y z nx ny nz u v", the numbers as "%.6f" writes them.
            for (int c = 0; c < 3; ++c) {
                const CVector3& n = t.cornerNormals[c];
                const CTexCoord& coord = t.texCoords[c];
                at = vertexTexts.Put(*t.vertices[c], at);
                at = PutLineEnd(recentCorners.Write({n.x, -n.z, n.y, coord.u, coord.v}, at));
            }
            run->Done(at);
        }, [](const CTriangle& t) { FetchWholeItem(t); }, FetchCornerVertices<CTriangle>);
    }
    out.Write("end\n");
}

}  // namespace

std::string SmdExportPath(const std::string& chosen) {
    std::string ending = chosen.size() > 4 ? chosen.substr(chosen.size() - 4) : chosen;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending == ".smd" ? chosen : chosen + ".smd";
}

int SmdParentOf(const CObjArray<CBone>& bones, int i) {
    const CBone* bone = bones.GetAt(i);
    return bone->HasParentIn(i) ? bone->parentIndex : -1;
}

void WriteSmdNodes(CTextFileWriter& out, const CObjArray<CBone>& bones) {
    out.Write("version 1\nnodes\n");
    for (int i = 0; i < bones.GetSize(); ++i) out.Printf("%i \"bone%i\" %i\n", i, i, SmdParentOf(bones, i));
    out.Write("end\n");
}

void WriteSmdNoBonesHead(CTextFileWriter& out) {
    out.Write("version 1\nnodes\n0 \"Zelk\" -1\nend\nskeleton\ntime 0\n"
              "0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\nend\n");
}

bool WriteSmdReference(const CZelkDoc& doc, const std::string& path) {
    CTextFileWriter out;
    if (!out.Open(path)) {
        Host().MessageBox("Could not open file " + path, "", EMsgIcon::None, EMsgButtons::Ok);
        return false;
    }
    CWaitCursor wait;
    const CObjArray<CBone>& bones = doc.workingState->bones;
    if (bones.GetSize() > 0) {
        WriteSmdNodes(out, bones);
        WriteRestSkeleton(out, bones);
    } else {
        WriteSmdNoBonesHead(out);
    }
    WriteTriangles(out, doc);
    if (!out.Close()) {
        ReportSaveFailure();
        return false;
    }
    return true;
}

void WriteSmdTriangles(CTextFileWriter& out, const CZelkDoc& doc) { WriteTriangles(out, doc); }
