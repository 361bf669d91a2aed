/*
 * A drag with the left button in an axis view lays a grid of (Rows+1)×(Columns+1) new vertices
 * over the dragged rectangle, and the release turns that grid into quads in a new group, then
 * maps, selects and saves it. The dialog's Rows and Columns edits set the grid size, and its
 * pattern radios and Invert check pick each cell's diagonal through CellDiagonal. The same rule
 * drives the dialog preview, the drag overlay and the created faces, so all three agree. The tool
 * owns m_grid until the release hands the vertices to the document; DropGrid frees it on cancel,
 * destruction, a new press or a release that leaves no area.
 */
#include "tools/ToolPlane.h"

#include <cmath>
#include <cstdio>

#include "document/OptionsLogic.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Vector2.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kPlaneDialogTemplate = 158;
const char* const kRangeMessage = "Enter an integer between 1 and 1024.";

// Accepts refuses any mouse event that has Shift or Ctrl held in its flags.
bool PlaneShift(unsigned flags) { return (flags & MK_SHIFT) != 0; }
bool PlaneCtrl(unsigned flags) { return (flags & MK_CONTROL) != 0; }

// Rows or columns from an edit: 1..1024, with 0 read as 1; nothing for
// anything else.
std::optional<int> ParseCells(const std::string& text) {
    const options::SIntegerField field = options::ExchangeInteger(text, 0, CToolPlane::MAX_CELLS);
    if (!field.value) return std::nullopt;
    return *field.value == 0 ? 1 : *field.value;
}
}  // namespace

CToolPlane::CToolPlane() : CToolBaseShape(kPlaneDialogTemplate, "Plane") {
    ShowSnapCrosshair = true;
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {0, EControlKind::Group, "Turn Edges"},
        {ID_PATTERN_NONE, EControlKind::Radio, "No"},
        {ID_PATTERN_COLUMN, EControlKind::Radio, "Each Column"},
        {ID_PATTERN_ROW, EControlKind::Radio, "Each Row"},
        {ID_PATTERN_CHECKER, EControlKind::Radio, "Each Column And Row"},
        {ID_INVERT, EControlKind::Check, "Invert"},
        {ID_ROWS, EControlKind::IntEdit, "Rows:"},
        {ID_COLUMNS, EControlKind::IntEdit, "Columns:"},
        {ID_PREVIEW, EControlKind::Preview, ""},
    });
    dialog.BindRadio(ID_PATTERN_NONE, Pattern);
    dialog.BindCheck(ID_INVERT, Invert);
    for (int id : {ID_PATTERN_NONE, ID_PATTERN_COLUMN, ID_PATTERN_ROW, ID_PATTERN_CHECKER, ID_INVERT})
        dialog.On(id, CONTROL_CLICKED, [this] { OnPatternClicked(); });
    for (int id : {ID_ROWS, ID_COLUMNS}) {
        dialog.On(id, CONTROL_KILLFOCUS, [this] { OnCellsKillFocus(); });
        dialog.On(id, CONTROL_CHANGED, [this] { OnCellsChanged(); });
    }
    // Rows and columns have a range message of their own, so they are
    // exchanged here rather than through a binding.
    SetDialogReader([this] { ReadCells(); });
    SetDialogWriter([this] {
        Dialog().SetEditText(ID_ROWS, std::to_string(Rows));
        Dialog().SetEditText(ID_COLUMNS, std::to_string(Columns));
    });
    // Fills the edits through the writer set just above, so they start with the current Rows and
    // Columns.
    UpdateDialog();
}

CToolPlane::~CToolPlane() { DropGrid(); }

// --- dialog ------------------------------------------------------------------------------

bool CToolPlane::ReadCells() {
    const std::optional<int> rows = ParseCells(Dialog().GetEditText(ID_ROWS));
    const std::optional<int> columns = ParseCells(Dialog().GetEditText(ID_COLUMNS));
    // Each value is stored on its own, so a good edit is kept when the other is refused. For
    // example, rows "5" with columns "2000" sets Rows to 5, leaves Columns as it was and shows the
    // range message once.
    if (rows) Rows = *rows;
    if (columns) Columns = *columns;
    if (rows && columns) return true;
    CToolDialog::ShowRefusal(kRangeMessage);
    return false;
}

void CToolPlane::OnCellsKillFocus() {
    // The old values are kept so the preview is redrawn only on a real change. UpdateDialog writes
    // the parsed values back, so an edit holding "0" then shows "1".
    const int rows = Rows, columns = Columns;
    ReadCells();
    UpdateDialog();
    if (rows != Rows || columns != Columns) Dialog().RedrawPreview();
}

void CToolPlane::OnCellsChanged() {
    // An empty edit while typing is not parsed, so clearing a field to retype it raises no
    // refusal. The counters are still refreshed on every change.
    if (!Dialog().GetEditText(ID_ROWS).empty() && !Dialog().GetEditText(ID_COLUMNS).empty()) OnCellsKillFocus();
    UpdateCounters();
}

void CToolPlane::OnPatternClicked() {
    const int pattern = Pattern;
    const bool invert = Invert;
    // Reads the bound radio and check into Pattern and Invert before comparing them with the
    // values from before the click.
    Dialog().ReadControls();
    if (pattern != Pattern || invert != Invert) Dialog().RedrawPreview();
}

int CToolPlane::GetPreviewVertexCount() const {
    // The sums are done in 64 bits before clamping. At the largest grid, 1025 × 1025 gives
    // 1,050,625 vertices, and the triangle count below is 2 × 1024 × 1024 = 2,097,152.
    return ClampCount((static_cast<int64_t>(Rows) + 1) * (static_cast<int64_t>(Columns) + 1));
}

int CToolPlane::GetPreviewTriangleCount() const {
    return ClampCount(2 * static_cast<int64_t>(Rows) * static_cast<int64_t>(Columns));
}

// Pattern 1 alternates by column, 2 by row and 3 as a checkerboard, and any other value gives d =
// 0. Invert flips the result. For example, pattern 3 at row 1, column 2 gives d = 1, so the result
// is true, or false when inverted.
bool CToolPlane::CellDiagonal(int pattern, bool invert, int row, int column) {
    int d = 0;
    switch (pattern) {
        case 1: d = column % 2; break;
        case 2: d = row % 2; break;
        case 3: d = (row + column) % 2; break;
        default: break;
    }
    return invert ? d == 0 : d != 0;
}

void CToolPlane::DrawPreview(CPainter& painter) {
    // The square 0..100 with a margin of 2, y downwards.
    painter.SetupPreviewOrtho(1.0f);
    int width = 0, height = 0;
    painter.GetPreviewSize(width, height);
    // The 104 units are the 100-unit square plus a margin of 2 on each side. A size of zero falls
    // back to a scale of 1, and a width of 208 gives sx = 4.
    const float sx = width > 0 ? 2.0f * static_cast<float>(width) / 104.0f : 1.0f;
    const float sy = height > 0 ? 2.0f * static_cast<float>(height) / 104.0f : 1.0f;
    painter.PushMatrix();
    painter.Scale(sx, -sy, 1.0f);
    painter.Translate(CVector3(-50.0f, -50.0f, 0.0f));
    painter.SetColour(static_cast<uint32_t>(g_settings.GetInt(COLOR_WIREFRAME)));
    // Guards the divisions below against a count of 0.
    const int rows = std::max(Rows, 1), columns = std::max(Columns, 1);
    const float g = 100.0f / static_cast<float>(columns), h = 100.0f / static_cast<float>(rows);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const float x0 = static_cast<float>(j) * g, x1 = static_cast<float>(j + 1) * g;
            const float y0 = static_cast<float>(i) * h, y1 = static_cast<float>(i + 1) * h;
            DrawQuad(painter, CVector3(x0, y0, 0), CVector3(x0, y1, 0), CVector3(x1, y0, 0), CVector3(x1, y1, 0),
                     CellDiagonal(Pattern, Invert, i, j));
        }
    painter.PopMatrix();
}

// --- mouse --------------------------------------------------------------------------------

bool CToolPlane::Accepts(unsigned flags) {
    CViewServices* view = ActiveView();
    return view != nullptr && view->IsAxisView() && !PlaneShift(flags) && !PlaneCtrl(flags);
}

bool CToolPlane::OnViewLButtonDown(unsigned flags, SViewPoint) {
    if (!Accepts(flags)) return false;
    // Frees any grid left from an earlier press before a new one is allocated.
    DropGrid();
    ShowSnapCrosshair = false;
    m_dragging = true;
    PressPoint = CursorPoint = ActiveView()->GetCursorPoint();
    // The size is fixed at the press, so changes in the dialog during the drag cannot change how
    // many vertices m_grid holds.
    m_rows = std::max(Rows, 1);
    m_columns = std::max(Columns, 1);
    m_grid.resize(static_cast<size_t>(m_rows + 1) * (m_columns + 1));
    for (CVertex*& vertex : m_grid) vertex = new CVertex();
    return true;
}

bool CToolPlane::OnViewMouseMove(unsigned flags, SViewPoint) {
    if (!Accepts(flags)) return false;
    if (!m_dragging) return true;
    CViewServices& view = *ActiveView();
    CursorPoint = view.GetCursorPoint();
    const int axis = view.GetViewAxis();
    const CVector2 p0 = PressPoint.ProjectToAxisPlane(axis), p1 = CursorPoint.ProjectToAxisPlane(axis);
    const float dy = p1.y - p0.y, dx = p1.x - p0.x;
    // Steps are negated as needed so row i goes down from top and column j goes right from left.
    // For example, a press at (0,0), the cursor at (4,6) and 2×2 cells give stepY = 3, so top
    // becomes 6 and stepY becomes -3, while stepX stays 2 and left stays 0.
    float stepY = dy / static_cast<float>(m_rows), stepX = dx / static_cast<float>(m_columns);
    // Row 0 on the larger second coordinate, column 0 on the smaller first
    // one, whichever way the drag went.
    float top = p0.y, left = p0.x;
    if (stepY > 0) {
        top = p1.y;
        stepY = -stepY;
    }
    if (stepX < 0) {
        left = p1.x;
        stepX = -stepX;
    }
    for (int i = 0; i <= m_rows; ++i)
        for (int j = 0; j <= m_columns; ++j)
            Grid(i, j)->SetPosition(
                CVector2(left + static_cast<float>(j) * stepX, top + static_cast<float>(i) * stepY).LiftFromAxisPlane(axis));
    RedrawViews();
    char text[128];
    // The extent is shown without sign, whichever way the drag went.
    std::snprintf(text, sizeof(text), "Height: %3.3f Width: %3.3f", std::fabs(dy), std::fabs(dx));
    SetStatusText(text);
    UpdateCursorStatus();
    return true;
}

bool CToolPlane::OnViewLButtonUp(unsigned flags, SViewPoint) {
    if (!Accepts(flags)) return false;
    if (!m_dragging) return true;
    ShowSnapCrosshair = true;
    m_dragging = false;
    CViewServices& view = *ActiveView();
    const CVector2 extent = (CursorPoint - PressPoint).ProjectToAxisPlane(view.GetViewAxis());
    // A drag with no area, or one made with no document, frees the grid and creates nothing.
    if (LeavesNoArea({extent.x, extent.y}) || g_pDoc == nullptr) {
        DropGrid();
    } else {
        CreateShapeGroup();
        CVertexArray& vertices = g_pDoc->workingState->vertices;
        // Reserves room for every grid vertex so the vertex list grows at most once while
        // AddVertex runs.
        vertices.Items().reserve(vertices.Items().size() + m_grid.size());
        for (CVertex* vertex : m_grid) g_pDoc->AddVertex(vertex);
        g_pDoc->CreateSmoothingGroupEx(CurrentGroup->name, false);
        const int mode = view.GetViewMode();
        // The winding passed to each quad depends on which axis view the drag was made in.
        const bool winding = mode == VIEW_BACK || mode == VIEW_RIGHT || mode == VIEW_TOP;
        const CTexCoord none;
        // Each cell joins its four corner vertices and takes its diagonal from the same rule as
        // the preview and the overlay.
        for (int i = 0; i < m_rows; ++i)
            for (int j = 0; j < m_columns; ++j)
                AddQuadUV(Grid(i, j), Grid(i + 1, j), Grid(i, j + 1), Grid(i + 1, j + 1), none, none, none, none,
                          CellDiagonal(Pattern, Invert, i, j), winding, false);
        // Cleared without deleting, because the vertices now belong to the working state.
        m_grid.clear();  // the working state owns the vertices now
        CGroup* group = CurrentGroup;
        // The planar mapping follows the view axis and needs the faces added above. The face
        // normals are computed before the smoothing-group normals, and the group leaves
        // construction before the state is saved.
        group->MapPlanar(view.GetViewAxis(), false);
        g_pDoc->SelectNone();
        group->SelectAll(true);
        g_pDoc->RebuildSelection();
        group->ComputeFaceNormals();
        g_pDoc->CalculateSmoothingGroupNormals(1);
        group->underConstruction = false;
        g_pDoc->SaveState("Create Plane");
    }
    RedrawViews();
    SetStatusText("");
    // Counts every release that ends a drag, including one that created nothing.
    ++ShapeCounter;
    return true;
}

void CToolPlane::Cancel() {
    // Outside a drag there is no grid or status to clear.
    if (!m_dragging) return;
    m_dragging = false;
    ShowSnapCrosshair = true;
    DropGrid();
    SetStatusText("");
    RedrawViews();
}

void CToolPlane::DropGrid() {
    for (CVertex* vertex : m_grid) delete vertex;
    m_grid.clear();
}

void CToolPlane::DrawOverlay(CViewServices& view) {
    // Nothing is drawn until the cursor has left the press point.
    if (!m_dragging || CursorPoint == PressPoint || m_grid.empty()) return;
    CPainter& painter = view.Painter();
    painter.SetColour(static_cast<uint32_t>(g_settings.GetInt(COLOR_NEW)));
    // Gathers the vertex positions row by row so DrawQuadGrid can draw the cells with the dialog's
    // Pattern and Invert.
    std::vector<std::vector<CVector3>> rows(static_cast<size_t>(m_rows + 1));
    for (int i = 0; i <= m_rows; ++i) {
        rows[i].reserve(static_cast<size_t>(m_columns + 1));
        for (int j = 0; j <= m_columns; ++j) rows[i].push_back(Grid(i, j)->GetPosition());
    }
    DrawQuadGrid(painter, rows, false, Pattern, Invert);
}
