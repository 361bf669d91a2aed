#pragma once
// What a triangle or group record needs from the model that is being saved or
// loaded: the vertex list its corner indices refer to, the smoothing-group
// list its smoothing-group index refers to, and the document's materials.
// The document binds one to the archive for the duration of a save or load;
// the records look it up by their archive.

#include <functional>
#include <vector>

#include "platform/FlatPointerMap.h"
#include "platform/ObArray.h"

class CArchive;
class CMaterial;
class CSmoothingGroup;
class CVertex;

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

    // Position of a vertex in `vertices`, -1 when absent or null. Saving asks
    // this for every triangle corner: the first call writes each listed
    // vertex's position into its scratch listIndex (the list must not change
    // during the save).
    int VertexIndexOf(const CVertex* vertex) const;
    // Position of a smoothing group in `smoothingGroups`, -1 when absent or null.
    int SmoothingGroupIndexOf(const CSmoothingGroup* smoothingGroup) const;

    // Binds a context to an archive while the scope lives. Scopes nest: the
    // innermost binding of an archive wins.
    class Scope {
    public:
        Scope(const CArchive& ar, const CModelArchiveContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const CArchive* m_archive;
    };

    // The context bound to the archive, or null.
    static const CModelArchiveContext* For(const CArchive& ar);

private:
    mutable bool m_verticesNumbered = false;
    mutable CFlatPointerMap<int> m_smoothingGroupIndex;
    mutable bool m_smoothingGroupIndexBuilt = false;
    mutable const CSmoothingGroup* m_lastSmoothingGroup = nullptr;
    mutable int m_lastSmoothingGroupIndex = -1;
};
