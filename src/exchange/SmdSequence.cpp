/*
 * Reads and writes SMD sequence text against the working state's skeleton. Writing walks every
 * frame of one animation and prints one line per bone through WriteBoneLine, which falls back to
 * rest keys through KeyOf and maps model axes and rotations to the file's. Reading runs in a fixed
 * order inside CSmdSequenceReader: the node list is checked against the model, the text is
 * searched for "skeleton", each time block becomes one frame while the target's preview caches are
 * refilled, and the skin positions are filled once. The reader takes key matrices from
 * HalfLifeBindData's smdBindMatrices.
 */
#include "exchange/SmdSequence.h"

#include <cmath>
#include <memory>
#include <vector>

#include "animation/AnimFile.h"
#include "animation/Animation.h"
#include "document/ZelkDoc.h"
#include "exchange/ExchangeFrame.h"
#include "exchange/HalfLifeBindData.h"
#include "exchange/HalfLifeMath.h"
#include "exchange/SmdText.h"
#include "exchange/SmdWriter.h"
#include "exchange/TextFileWriter.h"
#include "exchange/TextScanner.h"
#include "model/Bone.h"
#include "platform/HostServices.h"

namespace {

// Key i of the frame, or the bone's rest key when the frame lacks it.
CAnimation::Frame::Key KeyOf(const CAnimation::Frame& frame, const CObjArray<CBone>& bones, int i) {
    // Frames shorter than the bone list are allowed: the rest key takes the bone's rest position,
    // and its other fields keep their defaults.
    if (i < frame.Keys.GetCount()) return frame.Keys.GetAt(i);
    CAnimation::Frame::Key rest;
    const CBone* bone = bones.GetAt(i);
    rest.Bone = bones.GetAt(i);
    rest.Position = CVector3(bone->x, bone->y, bone->z);
    return rest;
}

void WriteBoneLine(CTextFileWriter& out, const CAnimation::Frame& frame, const CObjArray<CBone>& bones, int i,
                   bool fromDocument) {
    const CAnimation::Frame::Key key = KeyOf(frame, bones, i);
    const int parent = SmdParentOf(bones, i);
    // The root's line carries the frame's offset on top of its key; every other line is the
    // difference to its parent's key, so a key at (1, 2, 3) under a parent at (1, 0, 0) gives (0,
    // 2, 3) before the axis change.
    const CVector3 d = parent < 0 ? frame.Offset + key.Position : key.Position - KeyOf(frame, bones, parent).Position;
    const CQuaternion& r = key.Rotation;
    // Undoes the reader's rotation mapping: a key stored as (-q.x, -q.z, q.y, q.w) gives back
    // (q.x, q.y, q.z, q.w) here, so a sequence that is read and then written keeps its Euler
    // angles up to wrapping.
    const CQuaternion turned(-r.x, r.z, -r.y, r.w);
    CVector3 e;
    QuaternionToEuler(turned, e);
    e = CVector3(WrapAngle(e.x), WrapAngle(e.y), WrapAngle(e.z));
    // Model to file axes: model (x, y, z) prints as (x, -z, y), the inverse of the reader's (X, Z,
    // -Y).
    float x = d.x, y = -d.z, z = d.y;
    // Taken only for bone 0 of the MDL export when the rotation's axis part is exactly zero,
    // whatever w is.
    if (i == 0 && fromDocument && turned.x == 0.0f && turned.y == 0.0f && turned.z == 0.0f) {
        // The compiled model faces another way: the root turns by -90 degrees.
        const float a = 1.5707963705062866f;
        // With a at a quarter turn, s is about 1 and c about 0, so x becomes about -d.z and y
        // about -d.x: d = (1, 0, 0) prints near (0, -1, 0).
        const float s = std::sin(a), c = std::cos(a);
        x = -(d.x * c + d.z * s);
        y = d.z * c - d.x * s;
        z = d.y;
        e.z -= 1.5707964f;
    }
    out.Printf("%i %f %f %f %f %f %f\n", i, x, y, z, e.x, e.y, e.z);
}

// The reader of one sequence text.
class CSmdSequenceReader {
public:
    // m_bones and m_vertices refer into the document's working state, so the document must outlive
    // the reader.
    CSmdSequenceReader(const CZelkDoc& doc, std::string_view text, ISmdSequenceTarget& target)
        : m_bones(doc.workingState->bones), m_vertices(doc.workingState->vertices), m_text(text), m_target(target) {}

    // Every step throws on bad text before AddAnimation, so the target receives nothing and the
    // unique_ptr frees the half-built animation.
    void Read(const std::string& name) {
        CheckNodes();
        // The search starts with the node list's "end".
        while (m_token != "skeleton") {
            if (m_text.AtEnd()) throw CExchangeMessage("The file doesn't contain skeleton");
            m_token = m_text.NextToken();
        }
        auto animation = std::make_unique<CAnimation>();
        animation->SetName(name);
        ReadBlocks(*animation);
        animation->UpdateFrameTimes();
        m_target.AddAnimation(animation.release());
    }

private:
    void NextSectionToken() {
        m_token = m_text.NextToken();
        // NextToken returns an empty token only at the end of the text; without this throw, the
        // loops that wait for "end" would never stop.
        if (m_token.empty()) throw CExchangeError("SMD sequence ends inside a section");
    }

    // The node list must be the model's skeleton.
    void CheckNodes() {
        // AtEnd is checked before each token, so text without a "nodes" word ends in the notice.
        do {
            if (m_text.AtEnd()) throw CExchangeMessage("The file doesn't contain bones");
            m_token = m_text.NextToken();
        } while (m_token != "nodes");
        int count = 0;
        int64_t index = 0, parent = 0;
        for (NextSectionToken(); m_token != "end"; NextSectionToken()) {
            if (IsSmdComment(m_token)) {
                m_text.SkipLine();
                continue;
            }
            // The parent keeps the previous line's value when this line lacks one, starting from
            // 0.
            ParseIntPrefix(m_token, index);
            ParseSmdNodeRest(m_text.RestOfLine(), parent);
            if (index < 0 || index >= m_bones.GetSize()) throw CInvalidArgException();
            if (parent != SmdParentOf(m_bones, static_cast<int>(index))) throw CExchangeMessage("Wrong skeleton");
            ++count;
        }
        // Lines are counted, not distinct indices, so a repeated index that passes the checks
        // counts again.
        if (count != m_bones.GetSize()) throw CExchangeMessage("Wrong skeleton");
    }

    void ReadBlocks(CAnimation& animation) {
        const int boneCount = m_bones.GetSize();
        const CGrowArray<CMatrix4>& bind = HalfLifeBindData().smdBindMatrices;
        // One entry per bone, zeroed for each read; the first block fills them in bone order.
        m_firstBlock.assign(static_cast<size_t>(boneCount), CVector3());
        bool first = true, skinFilled = false;
        int64_t time = 0;
        for (NextSectionToken(); m_token != "end"; NextSectionToken()) {
            if (IsSmdComment(m_token)) {
                m_text.SkipLine();
                continue;
            }
            // The token opens a time block ("time") and the time follows.
            ParseIntPrefix(FirstWord(m_text.RestOfLine()), time);
            CAnimation::Frame frame;
            // Room for exactly its keys: a key list grows by blocks of 64,
            // which for a few bones would hold far more than the file's
            // lines carry.
            frame.Keys.Reserve(boneCount);
            // The caches are emptied at every block, so what the target was last given is the last
            // block's segments.
            m_target.ClearCaches();
            for (int i = 0; i < boneCount; ++i) {
                // m_values is a member, so a line short of numbers keeps the previous line's
                // values, even across blocks.
                m_text.ReadNumberLine(m_lineIndex, m_values, 6);
                const float* v = m_values;
                CQuaternion q;
                EulerToQuaternion(CVector3(v[3], v[4], v[5]), q);
                // File (X, Y, Z) to model (X, Z, -Y): a file line "1 2 3" gives p = (1, 3, -2).
                const CVector3 p(v[0], v[2], -v[1]);
                if (i == 0) {
                    const CBone* root = m_bones.GetAt(0);
                    // The root's motion is stored as the frame's offset from the bone's rest
                    // position; the writer adds it back.
                    frame.Offset = p - CVector3(root->x, root->y, root->z);
                }
                const int parent = SmdParentOf(m_bones, i);
                // Positions build on the parent's first-block position, not on this block's; in
                // the first block the parent's entry is filled only when the parent comes before
                // the bone.
                const CVector3 accumulated = parent >= 0 ? p + m_firstBlock[static_cast<size_t>(parent)] : p;
                if (first) m_firstBlock[static_cast<size_t>(i)] = accumulated;
                m_target.AddBoneSegment(accumulated,
                                        parent >= 0 ? m_firstBlock[static_cast<size_t>(parent)] : accumulated);
                CAnimation::Frame::Key key;
                // Bones past the stored bind matrices keep the key's default matrix.
                if (i < bind.GetCount()) key.Matrix = bind.GetAt(i);
                key.Rotation = CQuaternion(-q.x, -q.z, q.y, q.w);
                key.Bone = m_bones.GetAt(i);
                // Every frame's key positions are the first block's; later blocks differ only in
                // rotations and the frame offset.
                key.Position = m_firstBlock[static_cast<size_t>(i)];
                frame.Keys.Add(key);
            }
            // Skin positions come from the first block at time 0, or from after the loop when
            // there is none; either way m_firstBlock is already set from the first block.
            if (time == 0 && !skinFilled) {
                FillSkinPositions(animation);
                skinFilled = true;
            }
            animation.Frames.Add(frame);
            first = false;
        }
        // One skin position per vertex is read later, block at time 0 or not.
        if (!skinFilled) FillSkinPositions(animation);
    }

    // The vertices, each moved into its bone's bind space when the last
    // reference import left one bind matrix per bone.
    void FillSkinPositions(CAnimation& animation) {
        const int boneCount = m_bones.GetSize();
        const CGrowArray<CMatrix4>& bind = HalfLifeBindData().smdBindMatrices;
        for (const CVertex* vertex : m_vertices) {
            CVector3 v = vertex->GetPosition();
            const int b = vertex->BoneIndexIn(boneCount);
            // Bind space is used only when the last reference import left exactly one matrix per
            // bone; a vertex whose b is below 0 keeps its model position.
            if (b >= 0 && bind.GetCount() == boneCount) {
                CMatrix4 inverse = bind.GetAt(b);
                // A matrix that cannot be inverted is applied as it is.
                if (!inverse.Invert()) inverse = bind.GetAt(b);
                // The vertex is moved into its bone's bind space and then placed at the bone's
                // first-block position.
                v = TransformPoint(inverse, v) + m_firstBlock[static_cast<size_t>(b)];
            }
            m_target.AddVertexPosition(v);
            animation.SkinPositions.Add(v);
        }
    }

    const CObjArray<CBone>& m_bones;
    const CObjArray<CVertex>& m_vertices;
    CSmdText m_text;
    ISmdSequenceTarget& m_target;
    std::string m_token;
    std::vector<CVector3> m_firstBlock;  // accumulated bone positions of the first block
    int64_t m_lineIndex = 0;
    float m_values[6] = {0, 0, 0, 0, 0, 0};
};

}  // namespace

bool WriteSmdSequence(const CZelkDoc& doc, const std::string& path, const CObjArray<CAnimation>& animations,
                      int index, bool fromDocument) {
    // The animation is fetched before the file is opened, so a bad index fails before anything is
    // created.
    const CAnimation* animation = animations.GetAt(index);
    CTextFileWriter out;
    if (!out.Open(SmdExportPath(path))) {
        ReportSaveFailure();
        return false;
    }
    const CObjArray<CBone>& bones = doc.workingState->bones;
    if (bones.GetSize() == 0) {
        WriteSmdNoBonesHead(out);
        out.Write("triangles\nend\n");
    } else {
        WriteSmdNodes(out, bones);
        out.Write("skeleton\n");
        for (int f = 0; f < animation->Frames.GetCount(); ++f) {
            // Blocks are numbered 0, 1, 2 and so on by frame position, not by the frames' stored
            // times.
            out.Printf("time %i\n", f);
            for (int i = 0; i < bones.GetSize(); ++i)
                WriteBoneLine(out, animation->Frames.GetAt(f), bones, i, fromDocument);
        }
        out.Write("end\n");
    }
    if (!out.Close()) {
        ReportSaveFailure();
        return false;
    }
    return true;
}

void ReadSmdSequence(const CZelkDoc& doc, std::string_view text, const std::string& name,
                     ISmdSequenceTarget& target) {
    CSmdSequenceReader(doc, text, target).Read(name);
}

bool ImportSmdAnimation(const CZelkDoc& doc, const std::string& path, ISmdSequenceTarget& target) {
    std::vector<uint8_t> bytes;
    const EFileRead read = ReadImportFile(path, bytes);
    if (read != EFileRead::Read) {
        Host().MessageBox(ImportFileReadMessage(read, path), "", EMsgIcon::None, EMsgButtons::Ok);
        return false;
    }
    CWaitCursor wait;
    try {
        ReadSmdSequence(doc, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        AnimFileTitle(path), target);
    } catch (const CExchangeMessage& notice) {
        Host().MessageBox(notice.what(), "", EMsgIcon::None, EMsgButtons::Ok);
        return false;
    }
    return true;
}
