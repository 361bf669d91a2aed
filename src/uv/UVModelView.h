#pragma once
// The UV editor's 3-D model view without GL: the orbit camera, and picking
// vertices, edges, triangles or elements under a click with the view's own
// matrices. They are worked out from the camera and the area's size
// whenever either changes, not read back from a draw, so a click picks what
// the camera shows even before the view has painted (paints only come when
// the toolkit gets to them). UVModelPreview draws with the same matrices.

class CUVEditor;

class CUVModelView {
public:
    explicit CUVModelView(CUVEditor* editor = nullptr) : editor(editor) {}

    void OnMouseMove(unsigned flags, int x, int y);
    void OnLButtonDown(unsigned flags, int x, int y);
    void OnLButtonUp(unsigned flags, int x, int y);
    void OnRButtonDown(unsigned flags, int x, int y);
    void OnRButtonUp(unsigned flags, int x, int y);
    void OnMButtonDown(unsigned flags, int x, int y);
    void OnMButtonUp(unsigned flags, int x, int y);

    // Selects (or deselects) what lies under the editor client point; records a step.
    void Pick(unsigned flags, int x, int y, bool select);

    // Sets the matrices and viewport picking uses (column-major, as GL keeps them).
    void SetMatrices(const double modelview[16], const double projection[16], const int viewport[4]);
    // The area's place in the editor's client coordinates and its size; the matrices follow.
    void SetArea(int left, int top, int width, int height);
    // The wheel's zoom (ApplyUVWheel); the matrices follow.
    void OnMouseWheel(float delta);
    // The matrices of the camera over the area: a 45-degree perspective
    // (near 0.1, far 1000) of the area's aspect, the pan and distance, then
    // pitch about x and yaw about y; the viewport is the area's size.
    void UpdateMatrices();

    CUVEditor* editor;
    // Top-left corner of the model area in the editor's client coordinates, and its size.
    int areaLeft = 0, areaTop = 0;
    int areaWidth = 1, areaHeight = 1;
    // The camera; who changes it calls UpdateMatrices.
    float cameraX = 0.0f, cameraY = 0.0f, cameraZ = -1.0f;
    float zoom = 800.0f;  // the wheel changes it with the distance; the model view ignores it
    float pitch = 20.0f, yaw = -45.0f;
    bool buttonDown = false;
    bool moved = false;
    int lastMouseX = 0, lastMouseY = 0;
    double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewport[4] = {0, 0, 1, 1};

private:
    void Redraw();
};
