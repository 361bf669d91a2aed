#pragma once
// "Plane Tool" (dialog 158, button 1081): a drag in an axis view spans a
// rectangle in the coordinate plane of the view's axis; the release turns it
// into a grid of rows x columns quads in a new group, each split along the
// diagonal its turn-edge pattern gives. The dialog's preview shows the
// pattern. The grid's vertices exist from the press on but enter the model
// only at the release; the finished plane is selected and recorded as
// "Create Plane".

#include <vector>

#include "tools/ToolBaseShape.h"

class CToolPlane : public CToolBaseShape {
public:
    enum EControl {
        ID_PATTERN_NONE = 1093,        // radio "No"
        ID_PATTERN_COLUMN = 1094,      // radio "Each Column"
        ID_PATTERN_ROW = 1095,         // radio "Each Row"
        ID_PATTERN_CHECKER = 1096,     // radio "Each Column And Row"
        ID_ROWS = 1100,                // edit "Rows:"
        ID_COLUMNS = 1101,             // edit "Columns:"
        ID_INVERT = 1003,              // check box "Invert"
        ID_PREVIEW = 1016,             // the pattern's preview
    };
    static constexpr int MAX_CELLS = 1024;

    CToolPlane();
    ~CToolPlane() override;

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    // Drops a drag under way with its prepared vertices.
    void Cancel() override;
    int GetPreviewVertexCount() const override;
    int GetPreviewTriangleCount() const override;
    void DrawPreview(CPainter& painter) override;

    // The diagonal flag of cell (row, column) for a pattern and Invert.
    static bool CellDiagonal(int pattern, bool invert, int row, int column);

    // Dialog members.
    int Pattern = 0;
    int Rows = 1;
    int Columns = 1;
    bool Invert = false;

    bool IsDragging() const { return m_dragging; }

private:
    static bool Accepts(unsigned flags);
    // Reads rows and columns (1..1024; 0 becomes 1); false after the range message.
    bool ReadCells();
    void OnCellsKillFocus();
    void OnCellsChanged();
    void OnPatternClicked();
    void DropGrid();
    CVertex* Grid(int row, int column) const { return m_grid[static_cast<size_t>(row) * (m_columns + 1) + column]; }

    bool m_dragging = false;
    int m_rows = 1, m_columns = 1;  // the grid of the drag under way
    std::vector<CVertex*> m_grid;   // (rows + 1) x (columns + 1), row by row; owned until the release
};
