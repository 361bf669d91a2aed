#pragma once
// What a triangle or group record needs from the model that is being saved or
// loaded: the vertex list its corner indices refer to, the smoothing-group
// list its smoothing-group index refers to, and the document's materials.
// The document binds one to the archive for the duration of a save or load;
// the records look it up by their archive.

#include <functional>
#include <vector>

#include "model/Vertex.h"
#include "platform/Archive.h"
#include "platform/FlatPointerMap.h"
#include "platform/ObArray.h"

class CGroup;
class CMaterial;
class CSmoothingGroup;

class CModelArchiveContext {
public:
    // The vertex list of the working state (read before the groups on load).
    const CObjArray<CVertex>* vertices = nullptr;
    // The smoothing-group list of the working state.
    const CObjArray<CSmoothingGroup>* smoothingGroups = nullptr;
    // Position of a material in the document's list, 0 when absent or null.
    std::function<int(const CMaterial*)> materialIndexOf;
    // The material at a position; the default material for 0, negative and
    // too large positions.
    std::function<CMaterial*(int)> materialAt;

    // Loading a whole model: when set, a group's record reads its triangle
    // list through this instead of as objects, so that the loader can keep
    // the triangles as records and make them once every group is read.
    std::function<void(CArchive& ar, CGroup& group)> readTriangleList;

    // Position of a vertex in `vertices`, -1 when absent or null. Saving asks
    // this for every triangle corner: the first call writes each listed
    // vertex's position into its scratch listIndex (the list must not change
    // during the save).
    int VertexIndexOf(const CVertex* vertex) const {
        if (vertices == nullptr || vertex == nullptr) return -1;
        if (!m_verticesNumbered) NumberVertices();
        // A vertex outside the list may carry any number from an earlier
        // pass: it counts only where the list holds this very vertex.
        const int32_t index = vertex->listIndex;
        const std::vector<CVertex*>& listed = vertices->Items();
        if (index >= 0 && static_cast<size_t>(index) < listed.size() && listed[static_cast<size_t>(index)] == vertex)
            return index;
        return -1;
    }
    // Position of a smoothing group in `smoothingGroups`, -1 when absent or null.
    int SmoothingGroupIndexOf(const CSmoothingGroup* smoothingGroup) const {
        // Triangles are written group by group, and neighbours mostly share
        // their smoothing group.
        // (Null is the last one until another is asked for, and has -1.)
        if (smoothingGroup == m_lastSmoothingGroup) return m_lastSmoothingGroupIndex;
        return FindSmoothingGroupIndex(smoothingGroup);
    }

    // Binds a context to an archive (as the archive's record context) while
    // the scope lives. Scopes nest: the innermost binding of an archive wins.
    class Scope {
    public:
        Scope(CArchive& ar, const CModelArchiveContext& context)
            : m_archive(&ar), m_outer(ar.GetRecordContext()) {
            ar.SetRecordContext(&context);
        }
        ~Scope() { m_archive->SetRecordContext(m_outer); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CArchive* m_archive;
        const void* m_outer;
    };

    // The context bound to the archive, or null.
    static const CModelArchiveContext* For(const CArchive& ar) {
        return static_cast<const CModelArchiveContext*>(ar.GetRecordContext());
    }

private:
    // Writes each listed vertex's position into its scratch listIndex.
    void NumberVertices() const;
    int FindSmoothingGroupIndex(const CSmoothingGroup* smoothingGroup) const;

    mutable bool m_verticesNumbered = false;
    mutable CFlatPointerMap<int> m_smoothingGroupIndex;
    mutable bool m_smoothingGroupIndexBuilt = false;
    mutable const CSmoothingGroup* m_lastSmoothingGroup = nullptr;
    mutable int m_lastSmoothingGroupIndex = -1;
};
