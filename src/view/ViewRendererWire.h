#pragma once
// The wireframe mode's point and line passes as few array draws per pass.
//
// The picture is that of sending every visible triangle of every group in
// polygon mode GL_POINT (two passes: faces toward the camera opaque, faces
// away at alpha 100) and GL_LINE (the same two passes, each selected
// triangles first, then the others), with face culling choosing the
// triangles of each pass. Here the facing of each triangle is worked out
// on the CPU from the current matrices, once per frame, and
//  - every vertex is drawn once per pass as a GL_POINTS point, at the
//    place of its first triangle in that pass: later copies of the same
//    point land at the same depth and fail the depth test, so they never
//    changed a pixel; a vertex already drawn in the first pass is left out
//    of the second one for the same reason;
//  - the edges go out as GL_LINES in the order and direction polygon mode
//    draws them (corner 2 to 0, 0 to 1, 1 to 2); with multisampling (where
//    smooth lines are not blended by coverage) an edge shared by two
//    triangles of the opaque pass is drawn once, the second copy having the
//    same colour;
//  - the opaque passes (alpha 255, no smoothing by coverage) are drawn
//    without blending, which with weight one changes nothing;
//  - a pass whose every fragment has one colour at alpha 255, not blended
//    by coverage (the opaque line passes with multisampling or without
//    smooth lines, the opaque point pass when all its vertices have one
//    colour), goes out as one draw of points or lines and one of the
//    triangles left to GL between groups drawn by their emitters: the
//    order of its draws changes no pixel.
// Triangles whose facing is too close to call (seen edge-on) or that GL
// may clip (a corner near or past the viewport's edge, or near the near or
// far plane: clipping adds corners with points of their own) stay in place
// in the stream as polygon-mode triangles, so GL decides them as before;
// triangles wholly beyond one edge of the viewport are left out, and so
// are, in the point passes, triangles seen edge-on inside the viewport
// whose three corners were drawn before (their points would fail the
// depth test). Groups drawn otherwise (under construction, hidden in ghost
// mode, or with a hidden corner on a visible triangle) go through their own
// emitters at their place. Kept from one frame to the next are the
// vertices' numbering, the triangles' corner indices and, for each edge of
// a triangle, the previous triangle edge joining the same two vertices:
// each frame checks every recorded triangle's corners against the model
// and builds these anew on any difference. Positions, selection and
// visibility are read each frame and compared with the frame before; each
// view (numbered by the caller) keeps its passes, which are drawn again
// without being built while neither the model so read nor the view's
// matrices, viewport, colours and line state changed.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CGroup;
class CVertex;

class CWireframePasses {
public:
    CWireframePasses();

    // Reads the groups and the current GL matrices and viewport; call
    // after the camera is set, before the passes. multisampled: the buffer
    // is multisampled with multisampling on, so lines are not smoothed by
    // coverage: each shared edge of the opaque line pass goes out once, and
    // the opaque passes need no blending. view: the caller's number of the
    // view (0 and up) whose passes are built, or kept when nothing they
    // depend on changed since that view's last Build.
    void Build(const std::vector<const CGroup*>& groups, bool ghostMode, bool multisampled, int view = 0);
    // One pass with the caller's cull face and polygon mode set as for the
    // triangles: front is the pass of the faces toward the camera.
    void DrawPoints(bool front) const;
    void DrawLines(bool front, bool selected) const;
    // The colour polygon-mode drawing of all passes would have left current.
    void RestoreLastColour() const;

    // Work counts of the last Build, for tests.
    struct SCounts {
        int vertices = 0;          // distinct corners of the recorded triangles
        int points[2] = {0, 0};    // GL_POINTS sent: front pass, back pass
        int lines[4] = {0, 0, 0, 0};  // GL_LINES sent per line pass (front sel, front unsel, back sel, back unsel)
        int glTriangles = 0;       // triangles left to GL's culling (all passes)
        int drawCalls = 0;         // array draws of all passes
        int edgeOnSkipped = 0;     // point passes' edge-on triangles left out, their corners drawn before
    };
    // The counts of the passes the last Build built or kept.
    const SCounts& Counts() const { return m_views[m_view].counts; }
    // Whether the last Build kept the numbering and the edge links of the one before.
    bool ReusedTopology() const { return m_reused; }
    // Whether the last Build built its view's passes (false: kept them).
    bool RebuiltPasses() const { return m_rebuilt; }
    // The next Build numbers the vertices anew (for timing the first frame).
    void ForgetTopology() { m_topologyValid = false; }

private:
    enum class ESegment : uint8_t { Points, Lines, Triangles, Group };
    struct SSegment {
        ESegment kind;
        uint32_t first;  // into the pass's index list
        uint32_t count;
        const CGroup* group;
    };
    struct SPass {
        std::vector<uint32_t> indices;  // vertex indices of points, line ends or triangle corners
        std::vector<SSegment> segments;
        uint8_t colour[4] = {0, 0, 0, 0};
        void Clear() {
            indices.clear();
            segments.clear();
        }
        void Add(ESegment kind, const uint32_t* vertices, int n);
        void AddGroup(const CGroup* group);
        // Between groups drawn by their emitters, one draw of the points or
        // lines and one of the triangles left to GL, for a pass whose order
        // of drawing cannot change a pixel.
        void Gather(std::vector<uint32_t>& scratch);
    };
    // What a view's passes depend on besides the model.
    struct SFrameKey {
        double matrix[16] = {};   // projection times model-view
        double viewport[4] = {};
        bool multisampled = false;
        bool opaqueLinesOrderFree = false;  // no smoothing by coverage: the opaque line draws may be gathered
        uint32_t wireColours[2] = {0, 0};   // selected, plain
        bool operator==(const SFrameKey&) const = default;
    };
    // One view's passes and what they were built from.
    struct SViewPasses {
        SPass points[2];
        SPass lines[4];
        uint8_t lastColour[4] = {255, 255, 255, 255};
        SCounts counts;
        SFrameKey key;
        uint64_t generation = 0;  // the model read they were built from
        bool built = false;
    };
    struct SGroupInfo {
        const CGroup* group;
        uint32_t firstTriangle;  // into m_corners / 3
        uint32_t triangleCount;
        bool pointsByEmitters;  // a visible triangle has a hidden corner
        bool linesByEmitters;   // under construction or hidden in ghost mode
        bool linesSkipped;      // hidden, no ghost mode
        bool pointsSkipped;     // hidden
    };

    SFrameKey ReadFrameKey(bool multisampled) const;
    // Reads the model into the arrays below; true when anything read
    // differs from the Build before.
    bool ReadModel(const std::vector<const CGroup*>& groups, bool ghostMode);
    bool ReadVertices();
    uint32_t IndexOf(const CVertex* vertex);
    void ResizeSlots(size_t size);
    bool ReadTriangles(const std::vector<const CGroup*>& groups, bool ghostMode, bool compare);
    void LinkEdges();
    bool EdgeDrawnBefore(uint32_t slot, uint8_t wanted, uint8_t selected) const;
    void ClassifyVertices();
    void ClassifyTriangles();
    void BuildPointPasses(SViewPasses& passes);
    void BuildLinePass(SViewPasses& passes, int pass, bool front, bool selected, bool dedupe);
    void DrawPass(const SPass& pass, int filter, uint8_t alpha, bool points) const;

    // Distinct vertices in order of first use; a pointer hash finds them.
    std::vector<const CVertex*> m_vertices;
    struct SSlot {
        const CVertex* vertex = nullptr;
        uint32_t index = 0;
        uint32_t stamp = 0;  // the slot is taken in the Build with this stamp
    };
    std::vector<SSlot> m_slots;
    uint32_t m_mask = 0;
    uint32_t m_stamp = 0;
    std::vector<float> m_positions;       // x, y, z per vertex
    std::vector<uint8_t> m_colours[2];    // r, g, b, a per vertex: opaque, alpha 100
    std::vector<uint8_t> m_vertexVisible;
    std::vector<double> m_ndc;            // x, y per vertex (window direction, divided by w)
    std::vector<double> m_error;          // bound of the GL rounding of the above
    std::vector<uint8_t> m_vertexFlags;

    // Recorded triangles: three vertex indices and flags each.
    std::vector<uint32_t> m_corners;
    std::vector<uint8_t> m_triangleFlags;
    std::vector<uint8_t> m_pointClass;
    std::vector<uint8_t> m_lineClass;
    std::vector<SGroupInfo> m_groups;
    // The triangle flags and groups of the Build before, for comparison.
    std::vector<uint8_t> m_previousFlags;
    std::vector<SGroupInfo> m_previousGroups;
    bool m_groupsByEmitters = false;
    uint64_t m_generation = 0;  // counts the model reads that found a difference

    // For triangle edge 3 t + k (k in polygon-mode order: corner 2 to 0,
    // 0 to 1, 1 to 2), the previous triangle edge between the same two
    // vertices, or kNoEdge.
    static constexpr uint32_t kNoEdge = 0xFFFFFFFFu;
    std::vector<uint32_t> m_previousEdge;
    // Scratch of LinkEdges: for each vertex, up to kLinkSlots higher
    // neighbours with the last edge to each; the rest in a map.
    static constexpr int kLinkSlots = 8;
    struct SLink {
        uint32_t high;
        uint32_t edge;
    };
    std::vector<SLink> m_links;
    std::vector<uint8_t> m_linkCount;
    std::unordered_map<uint64_t, uint32_t> m_linkOverflow;
    bool m_topologyValid = false;
    bool m_linksValid = false;
    bool m_reused = false;

    std::vector<uint8_t> m_pointMarks;
    std::vector<uint32_t> m_gatherScratch;
    // Scratch of the view being built: its matrix and viewport.
    double m_matrix[16] = {};
    double m_viewport[4] = {};
    std::vector<SViewPasses> m_views;
    size_t m_view = 0;  // the view of the last Build
    bool m_rebuilt = false;
};
