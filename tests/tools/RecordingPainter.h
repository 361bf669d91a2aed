/*
 * Each CPainter override appends one SPaintCall to calls, and Make stamps it with the colour,
 * alpha, point size and line width last set, so a test can check the state each draw used. Begin
 * opens a "Batch" entry and remembers its index, Vertex adds points to that entry, and End closes
 * it without recording anything. Push and pop of matrices and orthographic projections move depth
 * counters. Misuse is counted rather than thrown, and Clear resets the calls, counters, batch and
 * depths between frames while keeping the colour and sizes in force.
 */
#pragma once
// A painter that records every call, for tests to read back what a tool
// drew: batches with their vertices, the shapes with their arguments, and
// the colour, alpha and sizes in force when each was drawn. Matrix calls are
// recorded, not applied: vertices stay as the tool gave them.

#include <cstdint>
#include <string>
#include <vector>

#include "model/Matrix4.h"
#include "tools/Painter.h"

struct SPaintCall {
    std::string name;  // "Batch", "Disc", "Rotate", "ClearDepth", ... (the CPainter method)
    EPrimitive primitive = EPrimitive::Points;  // batches only
    std::vector<CVector3> points;  // a batch's vertices; a shape's centre or corners
    std::vector<float> args;       // radius, degrees, sizes, ... in the order of the call
    std::string text;              // Text only
    uint32_t colour = 0;           // the colour in force
    uint8_t alpha = 255;
    float pointSize = 1.0f;
    float lineWidth = 1.0f;
};

// Read back through calls, Named, Batches and Count; the depth and batch getters let a test check
// that drawing ended balanced.
class CRecordingPainter : public CPainter {
public:
    // Holds state changes as well as draws, in call order, and Vertex fills a batch's entry after
    // it was pushed; End never adds an entry.
    std::vector<SPaintCall> calls;
    // Faults of the drawing code: vertices outside a batch, a batch begun
    // inside another or never ended, pops without a push.
    int strayVertices = 0;
    int nestingErrors = 0;
    // Returned by GetPreviewSize, so a test sets these to choose the preview size a tool sees.
    int previewWidth = 120;
    int previewHeight = 90;

    // The colour, alpha and sizes are not reset, so the first call after Clear is still stamped
    // with the values set before it.
    void Clear() {
        calls.clear();
        strayVertices = nestingErrors = 0;
        m_inBatch = false;
        m_matrixDepth = 0;
        m_orthoDepth = 0;
    }
    // Calls of one name, in order.
    std::vector<const SPaintCall*> Named(const std::string& name) const {
        std::vector<const SPaintCall*> found;
        for (const SPaintCall& call : calls)
            if (call.name == name) found.push_back(&call);
        return found;
    }
    // Batches of one primitive, in order.
    std::vector<const SPaintCall*> Batches(EPrimitive primitive) const {
        std::vector<const SPaintCall*> found;
        for (const SPaintCall& call : calls)
            if (call.name == "Batch" && call.primitive == primitive) found.push_back(&call);
        return found;
    }
    int Count(const std::string& name) const { return static_cast<int>(Named(name).size()); }
    // Pushes not yet popped (0 after balanced drawing).
    int MatrixDepth() const { return m_matrixDepth; }
    // Orthographic projections not yet popped.
    int OrthoDepth() const { return m_orthoDepth; }
    bool InBatch() const { return m_inBatch; }

    // --- CPainter ---------------------------------------------------------------------
    void SetColour(uint32_t colour) override { SetColour(colour, 255); }
    void SetColour(uint32_t colour, uint8_t alpha) override {
        m_colour = colour;
        m_alpha = alpha;
        Record("SetColour", {static_cast<float>(colour), static_cast<float>(alpha)});
    }
    // A Begin inside an open batch counts one nesting error and still opens a new entry; the
    // earlier batch gets no more vertices.
    void Begin(EPrimitive primitive) override {
        if (m_inBatch) ++nestingErrors;
        m_inBatch = true;
        SPaintCall call = Make("Batch");
        call.primitive = primitive;
        calls.push_back(call);
        // An index, not a pointer, because later push_back calls may move the entries.
        m_batch = calls.size() - 1;
    }
    void Vertex(const CVector3& point) override {
        // A vertex outside Begin/End is counted and dropped; it appears in no entry.
        if (!m_inBatch) {
            ++strayVertices;
            return;
        }
        calls[m_batch].points.push_back(point);
    }
    using CPainter::Vertex;
    void End() override {
        if (!m_inBatch) ++nestingErrors;
        m_inBatch = false;
    }
    void SetPointSize(float pixels) override {
        m_pointSize = pixels;
        Record("SetPointSize", {pixels});
    }
    void SetLineWidth(float pixels) override {
        m_lineWidth = pixels;
        Record("SetLineWidth", {pixels});
    }
    void SetPolygonFill(bool fill) override { Record("SetPolygonFill", {fill ? 1.0f : 0.0f}); }
    void SetBlending(bool on) override { Record("SetBlending", {on ? 1.0f : 0.0f}); }
    void SetDepthTest(bool on) override { Record("SetDepthTest", {on ? 1.0f : 0.0f}); }
    void ClearDepth() override { Record("ClearDepth", {}); }
    void PushMatrix() override {
        ++m_matrixDepth;
        Record("PushMatrix", {});
    }
    void PopMatrix() override {
        // The depth may go below zero and stays there: Pop then Push leaves depth 0 with
        // nestingErrors 1.
        if (--m_matrixDepth < 0) ++nestingErrors;
        Record("PopMatrix", {});
    }
    // The offset goes into points, not args, like every CVector3 argument.
    void Translate(const CVector3& offset) override { Record("Translate", {}, {offset}); }
    void Rotate(float degrees, float x, float y, float z) override { Record("Rotate", {degrees, x, y, z}); }
    void Scale(float x, float y, float z) override { Record("Scale", {x, y, z}); }
    void MultMatrix(const CMatrix4& matrix) override {
        // All 16 elements of matrix.m, in their stored order.
        Record("MultMatrix", std::vector<float>(matrix.m, matrix.m + 16));
    }
    void SetCentredViewport(int width, int height) override {
        Record("SetCentredViewport", {static_cast<float>(width), static_cast<float>(height)});
    }
    void RestoreViewport() override { Record("RestoreViewport", {}); }
    void PushOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) override {
        ++m_orthoDepth;
        Record("PushOrtho", {left, right, bottom, top, nearZ, farZ});
    }
    void PopOrtho() override {
        if (--m_orthoDepth < 0) ++nestingErrors;
        Record("PopOrtho", {});
    }
    void SetCulling(bool on) override { Record("SetCulling", {on ? 1.0f : 0.0f}); }
    void Text(const CVector3& at, const std::string& text) override {
        SPaintCall call = Make("Text");
        call.points = {at};
        call.text = text;
        calls.push_back(call);
    }
    void Circle(const CVector3& centre, float radius) override { Record("Circle", {radius}, {centre}); }
    void Disc(const CVector3& centre, float radius) override { Record("Disc", {radius}, {centre}); }
    void SphereWire(const CVector3& centre, float radius) override { Record("SphereWire", {radius}, {centre}); }
    void CylinderWire(const CVector3& centre, float radius, float height) override {
        Record("CylinderWire", {radius, height}, {centre});
    }
    void RectWire(float x1, float y1, float x2, float y2) override { Record("RectWire", {x1, y1, x2, y2}); }
    void BoxWire(const CVector3& boxMin, const CVector3& boxMax, int face) override {
        // The face index is the only arg; the two box corners go into points.
        Record("BoxWire", {static_cast<float>(face)}, {boxMin, boxMax});
    }
    void SelectionCorners(const CVector3& boxMin, const CVector3& boxMax) override {
        Record("SelectionCorners", {}, {boxMin, boxMax});
    }
    void SetupPreviewOrtho(float scale) override { Record("SetupPreviewOrtho", {scale}); }
    void SetupPreviewPerspective() override { Record("SetupPreviewPerspective", {}); }
    void GetPreviewSize(int& width, int& height) const override {
        width = previewWidth;
        height = previewHeight;
    }

private:
    // Stamps the current drawing state so every entry shows what was in force when it was made.
    SPaintCall Make(const std::string& name) const {
        SPaintCall call;
        call.name = name;
        call.colour = m_colour;
        call.alpha = m_alpha;
        call.pointSize = m_pointSize;
        call.lineWidth = m_lineWidth;
        return call;
    }
    void Record(const std::string& name, std::vector<float> args, std::vector<CVector3> points = {}) {
        SPaintCall call = Make(name);
        call.args = std::move(args);
        call.points = std::move(points);
        calls.push_back(call);
    }

    uint32_t m_colour = 0;
    uint8_t m_alpha = 255;
    float m_pointSize = 1.0f;
    float m_lineWidth = 1.0f;
    bool m_inBatch = false;
    // Meaningful only while m_inBatch is true.
    size_t m_batch = 0;
    int m_matrixDepth = 0;
    int m_orthoDepth = 0;
};
