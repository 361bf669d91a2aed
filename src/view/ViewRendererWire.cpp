#include "view/ViewRendererWire.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {
// Vertex flags.
constexpr uint8_t kDepthClear = 1;  // in front of the eye, clear of the near and far planes
constexpr uint8_t kInside = 2;      // its point and any line to it lie inside the viewport
constexpr uint8_t kVisible = 8;     // the vertex is not hidden
constexpr uint8_t kLeft = 16, kRight = 32, kBelow = 64, kAbove = 128;  // beyond that edge
// Triangle flags.
constexpr uint8_t kTriangleVisible = 1;
constexpr uint8_t kTriangleSelected = 2;
constexpr uint8_t kTriangleByEmitters = 4;  // its group is under construction
// Classes of a triangle in the point or the line passes; kEdgeOn (point
// passes only) is a triangle wholly inside whose facing is too close to
// call: left to GL like kByGL, but its corners are only points.
constexpr uint8_t kFront = 0, kBack = 1, kByGL = 2, kNone = 3, kEdgeOn = 4;

// Points are 3 pixels wide; lines stay well clear of the clipping that
// shortens them near the viewport's edge.
constexpr double kEdgeMargin = 4.0;
// GL transforms in single precision: a bound on its rounding relative to
// the magnitudes summed, about 25 units in the last place (the transform,
// the division by w and the viewport take a handful).
constexpr double kRounding = 3e-6;

uint32_t ViewRendererWireColour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

void SetColour(uint8_t* rgba, uint32_t colour, uint8_t alpha) {
    rgba[0] = static_cast<uint8_t>(colour & 0xFF);
    rgba[1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    rgba[2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
    rgba[3] = alpha;
}

uint8_t GhostAlpha(uint8_t alpha) { return static_cast<uint8_t>(std::floor(alpha * 0.5)); }

ESettingKey WireKey(bool selected) { return selected ? COLOR_WIREFRAME_SELECTED : COLOR_WIREFRAME; }

uint32_t Hash(const CVertex* vertex, uint32_t mask) {
    const auto bits = reinterpret_cast<uintptr_t>(vertex);
    return static_cast<uint32_t>((static_cast<uint64_t>(bits) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

void CWireframePasses::SPass::Add(ESegment kind, const uint32_t* vertices, int n) {
    if (segments.empty() || segments.back().kind != kind) {
        segments.push_back(SSegment{kind, static_cast<uint32_t>(indices.size()), 0, nullptr});
    }
    for (int i = 0; i < n; ++i) indices.push_back(vertices[i]);
    segments.back().count += static_cast<uint32_t>(n);
}

void CWireframePasses::SPass::AddGroup(const CGroup* group) {
    segments.push_back(SSegment{ESegment::Group, 0, 0, group});
}

void CWireframePasses::SPass::Gather(std::vector<uint32_t>& scratch) {
    std::vector<SSegment> gathered;
    scratch.clear();
    for (size_t i = 0; i < segments.size();) {
        if (segments[i].kind == ESegment::Group) {
            gathered.push_back(segments[i++]);
            continue;
        }
        size_t end = i;
        while (end < segments.size() && segments[end].kind != ESegment::Group) ++end;
        for (ESegment kind : {ESegment::Points, ESegment::Lines, ESegment::Triangles}) {
            const auto first = static_cast<uint32_t>(scratch.size());
            for (size_t k = i; k < end; ++k)
                if (segments[k].kind == kind)
                    scratch.insert(scratch.end(), indices.begin() + segments[k].first,
                                   indices.begin() + segments[k].first + segments[k].count);
            const auto count = static_cast<uint32_t>(scratch.size()) - first;
            if (count > 0) gathered.push_back(SSegment{kind, first, count, nullptr});
        }
        i = end;
    }
    indices.swap(scratch);
    segments.swap(gathered);
}

void CWireframePasses::ResizeSlots(size_t size) {
    m_slots.assign(size, SSlot());
    m_stamp = 1;
    m_mask = static_cast<uint32_t>(size - 1);
    for (uint32_t i = 0; i < m_vertices.size(); ++i) {
        uint32_t slot = Hash(m_vertices[i], m_mask);
        while (m_slots[slot].stamp == m_stamp) slot = (slot + 1) & m_mask;
        m_slots[slot] = SSlot{m_vertices[i], i, m_stamp};
    }
}

uint32_t CWireframePasses::IndexOf(const CVertex* vertex) {
    // Kept under half full: twice the room, the vertices found so far hashed again.
    if (2 * (m_vertices.size() + 1) > m_slots.size()) ResizeSlots(std::max<size_t>(1024, m_slots.size() * 2));
    uint32_t slot = Hash(vertex, m_mask);
    while (m_slots[slot].stamp == m_stamp) {
        if (m_slots[slot].vertex == vertex) return m_slots[slot].index;
        slot = (slot + 1) & m_mask;
    }
    const auto index = static_cast<uint32_t>(m_vertices.size());
    m_slots[slot] = SSlot{vertex, index, m_stamp};
    m_vertices.push_back(vertex);
    return index;
}

CWireframePasses::CWireframePasses() : m_views(1) {}

CWireframePasses::SFrameKey CWireframePasses::ReadFrameKey(bool multisampled) const {
    SFrameKey key;
    key.multisampled = multisampled;
    // The opaque line passes draw every fragment in one colour at alpha
    // 255; unless smooth lines blend by coverage, the order of their draws
    // changes no pixel.
    key.opaqueLinesOrderFree = multisampled || glIsEnabled(GL_LINE_SMOOTH) == GL_FALSE;
    key.wireColours[0] = ViewRendererWireColour(WireKey(true));
    key.wireColours[1] = ViewRendererWireColour(WireKey(false));
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + row] * modelView[column * 4 + k];
            key.matrix[column * 4 + row] = sum;
        }
    for (int i = 0; i < 4; ++i) key.viewport[i] = viewport[i];
    return key;
}

void CWireframePasses::Build(const std::vector<const CGroup*>& groups, bool ghostMode, bool multisampled, int view) {
    const SFrameKey key = ReadFrameKey(multisampled);
    if (ReadModel(groups, ghostMode)) ++m_generation;
    m_view = static_cast<size_t>(std::max(view, 0));
    if (m_views.size() <= m_view) m_views.resize(m_view + 1);
    SViewPasses& passes = m_views[m_view];
    // The view's passes of an earlier frame hold while neither the model nor
    // the view changed. A group drawn by its emitters (hidden in ghost mode,
    // under construction) is read live, and so is the colour it leaves
    // current: such frames build anew.
    m_rebuilt = !passes.built || passes.generation != m_generation || !(passes.key == key) || m_groupsByEmitters;
    if (!m_rebuilt) return;
    passes.key = key;
    passes.generation = m_generation;
    passes.built = true;
    passes.counts = SCounts();
    passes.counts.vertices = static_cast<int>(m_vertices.size());
    std::copy(std::begin(key.matrix), std::end(key.matrix), m_matrix);
    std::copy(std::begin(key.viewport), std::end(key.viewport), m_viewport);

    ClassifyVertices();
    ClassifyTriangles();
    BuildPointPasses(passes);

    // The colour the line passes leave current, as the groups' own drawing
    // sets it: a group sets its selection state's colour when it has a
    // triangle of that state (a hidden group in ghost mode at half alpha);
    // a group under construction restores the colour it found.
    SetColour(passes.lastColour, ViewRendererWireColour(COLOR_WIREFRAME), 255);
    int pass = 0;
    for (bool front : {true, false})
        for (bool selected : {true, false}) {
            const uint8_t alpha = front ? 255 : 100;
            BuildLinePass(passes, pass, front, selected, multisampled && front);
            if (front && key.opaqueLinesOrderFree) passes.lines[pass].Gather(m_gatherScratch);
            for (const SGroupInfo& info : m_groups) {
                if (info.linesSkipped || info.group->underConstruction) continue;
                bool has = false;
                if (info.linesByEmitters) {
                    for (const CTriangle* triangle : info.group->triangles) has = has || triangle->selected == selected;
                } else {
                    for (uint32_t t = info.firstTriangle; t < info.firstTriangle + info.triangleCount && !has; ++t)
                        has = ((m_triangleFlags[t] & kTriangleSelected) != 0) == selected;
                }
                if (has) SetColour(passes.lastColour, ViewRendererWireColour(WireKey(selected)), info.linesByEmitters ? GhostAlpha(alpha) : alpha);
            }
            SetColour(passes.lines[pass].colour, ViewRendererWireColour(WireKey(selected)), alpha);
            ++pass;
        }
    for (const SPass* p : {&passes.points[0], &passes.points[1], &passes.lines[0], &passes.lines[1], &passes.lines[2],
                           &passes.lines[3]})
        for (const SSegment& segment : p->segments) passes.counts.drawCalls += segment.kind != ESegment::Group;
}

bool CWireframePasses::ReadModel(const std::vector<const CGroup*>& groups, bool ghostMode) {
    m_previousFlags.swap(m_triangleFlags);
    m_previousGroups.swap(m_groups);
    // The triangles that any pass may draw, with their corners' indices:
    // the numbering of the frame before while every triangle has the same
    // corners, else anew.
    m_reused = m_topologyValid && ReadTriangles(groups, ghostMode, true);
    if (!m_reused) {
        size_t triangleCount = 0;
        for (const CGroup* group : groups)
            if (group->visible) triangleCount += static_cast<size_t>(group->triangles.GetSize());
        // A new stamp empties the vertex hash; room for twice the vertices
        // of a closed mesh (about half as many as triangles).
        m_vertices.clear();
        size_t room = 1024;
        while (room < triangleCount) room *= 2;
        if (m_slots.size() < room || ++m_stamp == 0) ResizeSlots(room);
        m_corners.clear();
        m_corners.reserve(triangleCount * 3);
        ReadTriangles(groups, ghostMode, false);
        m_topologyValid = true;
        m_linksValid = false;
    }
    m_groupsByEmitters = false;
    bool sameGroups = m_groups.size() == m_previousGroups.size();
    for (size_t i = 0; i < m_groups.size(); ++i) {
        const SGroupInfo& now = m_groups[i];
        m_groupsByEmitters = m_groupsByEmitters || now.linesByEmitters;
        if (!sameGroups) continue;
        const SGroupInfo& before = m_previousGroups[i];
        sameGroups = now.group == before.group && now.firstTriangle == before.firstTriangle &&
                     now.triangleCount == before.triangleCount && now.linesByEmitters == before.linesByEmitters &&
                     now.linesSkipped == before.linesSkipped && now.pointsSkipped == before.pointsSkipped;
    }
    const bool vertices = ReadVertices();
    return !m_reused || !sameGroups || m_triangleFlags != m_previousFlags || vertices;
}

bool CWireframePasses::ReadVertices() {
    const size_t n = m_vertices.size();
    bool changed = m_vertexVisible.size() != n;
    m_positions.resize(n * 3);
    m_colours[0].resize(n * 4);
    m_colours[1].resize(n * 4);
    m_vertexVisible.resize(n);
    const uint32_t selectedColour = ViewRendererWireColour(COLOR_VERTEX_SELECTED);
    const uint32_t plainColour = ViewRendererWireColour(COLOR_VERTEX);
    for (size_t i = 0; i < n; ++i) {
        const CVertex& v = *m_vertices[i];
        float* position = &m_positions[i * 3];
        // A position that is not a number never equals itself: read anew each frame.
        if (position[0] != v.x || position[1] != v.y || position[2] != v.z) {
            position[0] = v.x;
            position[1] = v.y;
            position[2] = v.z;
            changed = true;
        }
        uint8_t rgba[4];
        SetColour(rgba, v.selected ? selectedColour : plainColour, 255);
        if (std::memcmp(rgba, &m_colours[0][i * 4], 4) != 0) {
            std::memcpy(&m_colours[0][i * 4], rgba, 4);
            rgba[3] = 100;
            std::memcpy(&m_colours[1][i * 4], rgba, 4);
            changed = true;
        }
        const uint8_t visible = v.visible ? 1 : 0;
        if (m_vertexVisible[i] != visible) {
            m_vertexVisible[i] = visible;
            changed = true;
        }
    }
    return changed;
}

bool CWireframePasses::ReadTriangles(const std::vector<const CGroup*>& groups, bool ghostMode, bool compare) {
    const size_t recorded = m_corners.size() / 3;
    m_triangleFlags.clear();
    m_triangleFlags.reserve(compare ? recorded : m_corners.capacity() / 3);
    m_groups.clear();
    uint32_t t = 0;
    for (const CGroup* group : groups) {
        SGroupInfo info{group, t, 0, false, false, false, false};
        info.pointsSkipped = !group->visible;
        info.linesSkipped = !group->visible && !ghostMode;
        info.linesByEmitters = !info.linesSkipped && (group->underConstruction || !group->visible);
        if (group->visible) {
            const uint8_t groupFlags = group->underConstruction ? kTriangleByEmitters : 0;
            for (const CTriangle* triangle : group->triangles) {
                if (!triangle->visible && !ghostMode) continue;
                if (compare) {
                    if (t >= recorded) return false;
                    const uint32_t* c = &m_corners[static_cast<size_t>(t) * 3];
                    if (m_vertices[c[0]] != triangle->vertices[0] || m_vertices[c[1]] != triangle->vertices[1] ||
                        m_vertices[c[2]] != triangle->vertices[2])
                        return false;
                } else {
                    for (const CVertex* corner : triangle->vertices) m_corners.push_back(IndexOf(corner));
                }
                m_triangleFlags.push_back(static_cast<uint8_t>((triangle->visible ? kTriangleVisible : 0) |
                                                               (triangle->selected ? kTriangleSelected : 0) | groupFlags));
                ++t;
            }
        }
        info.triangleCount = t - info.firstTriangle;
        m_groups.push_back(info);
    }
    return !compare || t == recorded;
}

void CWireframePasses::LinkEdges() {
    // The edges in order, each looked up among the earlier edges of its
    // lower vertex by its higher one: the last such edge is its previous.
    const size_t edges = m_corners.size();
    const size_t n = m_vertices.size();
    m_previousEdge.resize(edges);
    m_linkCount.assign(n, 0);
    if (m_links.size() < n * kLinkSlots) m_links.resize(n * kLinkSlots);
    m_linkOverflow.clear();
    // Polygon-mode order: corner 2 to 0, 0 to 1, 1 to 2.
    static constexpr int kFrom[3] = {2, 0, 1};
    for (size_t t = 0; t < edges; t += 3)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = m_corners[t + kFrom[k]], b = m_corners[t + k];
            const uint32_t low = std::min(a, b), high = std::max(a, b);
            const auto edge = static_cast<uint32_t>(t + static_cast<size_t>(k));
            SLink* links = &m_links[static_cast<size_t>(low) * kLinkSlots];
            const uint8_t count = m_linkCount[low];
            uint32_t previous = kNoEdge;
            int i = 0;
            while (i < count && links[i].high != high) ++i;
            if (i < count) {
                previous = links[i].edge;
                links[i].edge = edge;
            } else if (count < kLinkSlots) {
                links[count] = SLink{high, edge};
                m_linkCount[low] = static_cast<uint8_t>(count + 1);
            } else {
                // A vertex with many neighbours (the centre of a fan).
                auto [it, added] = m_linkOverflow.try_emplace((static_cast<uint64_t>(low) << 32) | high, edge);
                if (!added) {
                    previous = it->second;
                    it->second = edge;
                }
            }
            m_previousEdge[edge] = previous;
        }
    m_linksValid = true;
}

void CWireframePasses::ClassifyVertices() {
    const size_t n = m_vertices.size();
    m_ndc.resize(n * 2);
    m_error.resize(n);
    m_vertexFlags.resize(n);
    const double* m = m_matrix;
    const double width = m_viewport[2], height = m_viewport[3];
    for (size_t i = 0; i < n; ++i) {
        const float* position = &m_positions[i * 3];
        const double x = position[0], y = position[1], z = position[2];
        const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
        const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
        const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
        auto magnitude = [&](int row) {
            return std::fabs(m[row] * x) + std::fabs(m[4 + row] * y) + std::fabs(m[8 + row] * z) + std::fabs(m[12 + row]);
        };
        const double mx = magnitude(0), my = magnitude(1), mz = magnitude(2), mw = magnitude(3);
        uint8_t flags = m_vertexVisible[i] != 0 ? kVisible : 0;
        // NaN compares false throughout, which leaves such a vertex to GL.
        if (cw > kRounding * mw && std::fabs(cz) + kRounding * (mz + mw) < cw * (1.0 - 1e-4)) {
            flags |= kDepthClear;
            const double nx = cx / cw, ny = cy / cw;
            m_ndc[i * 2] = nx;
            m_ndc[i * 2 + 1] = ny;
            const double error = kRounding * (mx + my + mw * (1.0 + std::fabs(nx) + std::fabs(ny))) / cw;
            m_error[i] = error;
            const double px = (nx + 1.0) * 0.5 * width, py = (ny + 1.0) * 0.5 * height;
            const double margin = kEdgeMargin + error * std::max(width, height);
            if (px < -margin) flags |= kLeft;
            if (px > width + margin) flags |= kRight;
            if (py < -margin) flags |= kBelow;
            if (py > height + margin) flags |= kAbove;
            if (px >= margin && px <= width - margin && py >= margin && py <= height - margin) flags |= kInside;
        }
        m_vertexFlags[i] = flags;
    }
}

void CWireframePasses::ClassifyTriangles() {
    const size_t count = m_triangleFlags.size();
    m_pointClass.resize(count);
    m_lineClass.resize(count);
    for (SGroupInfo& info : m_groups) {
        for (uint32_t t = info.firstTriangle; t < info.firstTriangle + info.triangleCount; ++t) {
            const uint32_t a = m_corners[t * 3], b = m_corners[t * 3 + 1], c = m_corners[t * 3 + 2];
            const uint8_t fa = m_vertexFlags[a], fb = m_vertexFlags[b], fc = m_vertexFlags[c];
            const uint8_t all = fa & fb & fc;
            if ((m_triangleFlags[t] & kTriangleVisible) != 0 && (all & kVisible) == 0) info.pointsByEmitters = true;
            if ((all & kDepthClear) == 0) {
                m_pointClass[t] = m_lineClass[t] = kByGL;
                continue;
            }
            // The sign of the area in window coordinates, as culling takes
            // it (counter-clockwise is the front); too close to zero for the
            // rounding of either side, GL decides.
            const double ex = m_ndc[a * 2] - m_ndc[c * 2], ey = m_ndc[a * 2 + 1] - m_ndc[c * 2 + 1];
            const double fx = m_ndc[b * 2] - m_ndc[c * 2], fy = m_ndc[b * 2 + 1] - m_ndc[c * 2 + 1];
            const double area = ex * fy - ey * fx;
            const double error = std::max({m_error[a], m_error[b], m_error[c]});
            const double tolerance = 4.0 * error * (std::fabs(ex) + std::fabs(ey) + std::fabs(fx) + std::fabs(fy)) +
                                     kRounding * (std::fabs(ex * fy) + std::fabs(ey * fx));
            const uint8_t facing = std::fabs(area) <= tolerance ? kEdgeOn : (area > 0.0 ? kFront : kBack);
            // A triangle GL clips at the viewport's edge draws points at the
            // corners clipping makes there too; wholly beyond one edge it
            // draws nothing.
            if ((all & kInside) != 0) m_pointClass[t] = facing;
            else if ((all & (kLeft | kRight | kBelow | kAbove)) != 0) m_pointClass[t] = kNone;
            else m_pointClass[t] = kByGL;
            // Lines wholly inside are never clipped; lines wholly beyond one
            // edge draw nothing.
            if ((all & kInside) != 0) m_lineClass[t] = facing == kEdgeOn ? kByGL : facing;
            else if ((all & (kLeft | kRight | kBelow | kAbove)) != 0) m_lineClass[t] = kNone;
            else m_lineClass[t] = kByGL;
        }
    }
}

void CWireframePasses::BuildPointPasses(SViewPasses& passes) {
    m_pointMarks.assign(m_vertices.size(), 0);
    for (int p = 0; p < 2; ++p) {
        SPass& pass = passes.points[p];
        pass.Clear();
        const uint8_t wanted = p == 0 ? kFront : kBack;
        // A vertex drawn in the first pass is not drawn again in the second:
        // its point there would fail the depth test everywhere.
        const uint8_t seen = p == 0 ? 1 : 3;
        // The front pass in a single colour: its draws' order changes no pixel.
        bool oneColour = p == 0;
        uint32_t colour = 0;
        bool coloured = false;
        auto noteColour = [&](uint32_t v) {
            uint32_t c;
            std::memcpy(&c, &m_colours[0][static_cast<size_t>(v) * 4], 4);
            if (!coloured) colour = c;
            coloured = true;
            oneColour = oneColour && c == colour;
        };
        for (const SGroupInfo& info : m_groups) {
            if (info.pointsSkipped) continue;
            if (info.pointsByEmitters) {
                pass.AddGroup(info.group);
                continue;
            }
            for (uint32_t t = info.firstTriangle; t < info.firstTriangle + info.triangleCount; ++t) {
                if ((m_triangleFlags[t] & kTriangleVisible) == 0) continue;
                const uint8_t cls = m_pointClass[t];
                const uint32_t* c = &m_corners[t * 3];
                // Seen edge-on, GL draws the corners in the pass it culls the
                // triangle into; a corner drawn before (earlier in this pass
                // or in the first) is drawn again at its depth and fails the
                // test. With all three drawn before, nothing is left to draw.
                if (cls == kEdgeOn && (m_pointMarks[c[0]] & seen) != 0 && (m_pointMarks[c[1]] & seen) != 0 &&
                    (m_pointMarks[c[2]] & seen) != 0) {
                    ++passes.counts.edgeOnSkipped;
                    continue;
                }
                if (cls == kByGL || cls == kEdgeOn) {
                    pass.Add(ESegment::Triangles, c, 3);
                    for (int k = 0; k < 3 && oneColour; ++k) noteColour(c[k]);
                    ++passes.counts.glTriangles;
                } else if (cls == wanted) {
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t v = m_corners[t * 3 + k];
                        if ((m_pointMarks[v] & seen) != 0) continue;
                        m_pointMarks[v] |= static_cast<uint8_t>(p == 0 ? 1 : 2);
                        if ((m_vertexFlags[v] & kInside) == 0) continue;
                        pass.Add(ESegment::Points, &v, 1);
                        if (oneColour) noteColour(v);
                        ++passes.counts.points[p];
                    }
                }
            }
        }
        if (oneColour) pass.Gather(m_gatherScratch);
    }
}

bool CWireframePasses::EdgeDrawnBefore(uint32_t slot, uint8_t wanted, uint8_t selected) const {
    // Drawn before when an earlier edge between the same two vertices
    // belongs to a triangle of this pass drawn from the arrays.
    for (uint32_t e = m_previousEdge[slot]; e != kNoEdge; e = m_previousEdge[e]) {
        const uint32_t t = e / 3;
        if (m_lineClass[t] == wanted && (m_triangleFlags[t] & (kTriangleSelected | kTriangleByEmitters)) == selected)
            return true;
    }
    return false;
}

void CWireframePasses::BuildLinePass(SViewPasses& passes, int p, bool front, bool selected, bool dedupe) {
    SPass& pass = passes.lines[p];
    pass.Clear();
    if (dedupe && !m_linksValid) LinkEdges();
    const uint8_t wanted = front ? kFront : kBack;
    const uint8_t selectedFlag = selected ? kTriangleSelected : 0;
    for (const SGroupInfo& info : m_groups) {
        if (info.linesSkipped) continue;
        if (info.linesByEmitters) {
            pass.AddGroup(info.group);
            continue;
        }
        for (uint32_t t = info.firstTriangle; t < info.firstTriangle + info.triangleCount; ++t) {
            if (((m_triangleFlags[t] & kTriangleSelected) != 0) != selected) continue;
            const uint8_t cls = m_lineClass[t];
            const uint32_t* c = &m_corners[t * 3];
            if (cls == kByGL) {
                pass.Add(ESegment::Triangles, c, 3);
                ++passes.counts.glTriangles;
            } else if (cls == wanted) {
                // Polygon mode draws corner 2 to 0, then 0 to 1, then 1 to 2.
                const uint32_t edges[3][2] = {{c[2], c[0]}, {c[0], c[1]}, {c[1], c[2]}};
                for (uint32_t k = 0; k < 3; ++k) {
                    if (dedupe && EdgeDrawnBefore(t * 3 + k, wanted, selectedFlag)) continue;
                    pass.Add(ESegment::Lines, edges[k], 2);
                    ++passes.counts.lines[p];
                }
            }
        }
    }
}

void CWireframePasses::DrawPass(const SPass& pass, int filter, uint8_t alpha, bool points) const {
    // An opaque pass whose fragments keep alpha 255 (no smoothing by
    // coverage: points are never smooth, lines are not when multisampled)
    // blends each fragment over the old one with weight one: the same
    // pixels as no blending, at less work. The groups' own drawing gets the
    // blending it had.
    bool unblended = false;
    if (alpha == 255 && glIsEnabled(GL_BLEND) == GL_TRUE)
        unblended = m_views[m_view].key.multisampled || glIsEnabled(points ? GL_POINT_SMOOTH : GL_LINE_SMOOTH) == GL_FALSE;
    if (unblended) glDisable(GL_BLEND);
    auto bindArrays = [&] {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m_positions.data());
        if (points) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_colours[alpha == 255 ? 0 : 1].data());
        } else {
            glColor4ub(pass.colour[0], pass.colour[1], pass.colour[2], pass.colour[3]);
        }
    };
    auto unbindArrays = [&] {
        if (points) glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    };
    bool bound = false;
    for (const SSegment& segment : pass.segments) {
        if (segment.kind == ESegment::Group) {
            if (bound) unbindArrays();
            bound = false;
            if (unblended) glEnable(GL_BLEND);
            if (points) segment.group->DrawVertexColours(false, alpha);
            else segment.group->DrawWire(filter, false, alpha);
            if (unblended) glDisable(GL_BLEND);
            continue;
        }
        if (!bound) bindArrays();
        bound = true;
        const GLenum mode = segment.kind == ESegment::Points ? GL_POINTS
                            : segment.kind == ESegment::Lines ? GL_LINES
                                                              : GL_TRIANGLES;
        glDrawElements(mode, static_cast<GLsizei>(segment.count), GL_UNSIGNED_INT, pass.indices.data() + segment.first);
    }
    if (bound) unbindArrays();
    if (unblended) glEnable(GL_BLEND);
}

void CWireframePasses::DrawPoints(bool front) const {
    DrawPass(m_views[m_view].points[front ? 0 : 1], 0, front ? 255 : 100, true);
}

void CWireframePasses::DrawLines(bool front, bool selected) const {
    DrawPass(m_views[m_view].lines[(front ? 0 : 2) + (selected ? 0 : 1)], selected ? 1 : 0, front ? 255 : 100, false);
}

void CWireframePasses::RestoreLastColour() const {
    const uint8_t* colour = m_views[m_view].lastColour;
    glColor4ub(colour[0], colour[1], colour[2], colour[3]);
}
