#pragma once
// The layout of the 2 x 2 viewport splitter, without a window: the split
// position as two fractions of the size, so the panes keep their
// proportions when the window is resized; one pane maximized and back; the
// pixel rectangles of the panes and bars. CSplitterWndEx draws and drags it.

struct SSplitterRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

class CSplitterLayout {
public:
    static constexpr int NORMAL_BAR_SIZE = 5;
    static constexpr int MAXIMIZED_BAR_SIZE = 1;

    float columnFraction = 0.5f;
    float rowFraction = 0.5f;
    float savedColumnFraction = 0.5f;
    float savedRowFraction = 0.5f;
    bool maximized = false;
    int barSize = NORMAL_BAR_SIZE;

    // The ideal sizes of the two rows or columns for a total size and the
    // first one's fraction (the second takes the bar out when laid out).
    static void IdealSizes(int total, float fraction, int& first, int& second);

    // Takes the fractions from the current pane sizes; a fraction above 0.95
    // becomes 1.0. Sizes of zero leave the fractions as they are.
    void ReadFractions();
    // Sizes the rows and columns from the fractions for a client size.
    void ApplyLayout(int width, int height);
    // Toggles maximization of one pane (row, column 0 or 1).
    void MaximizePane(int row, int column);
    // Leaves the maximized state, back to the proportions from before.
    void RestoreLayout();
    // Both fractions back to one half; nothing while a pane is maximized.
    void ResetLayout();
    // Reads the fractions from the layout, then tells whether one pane fills it.
    bool IsMaximized();

    // A bar drag: the new width of column 0 or height of row 0 in pixels.
    void DragColumnTo(int column0Width);
    void DragRowTo(int row0Height);

    // Pixel rectangles after ApplyLayout (or a drag); empty when hidden.
    SSplitterRect PaneRect(int row, int column) const;
    // The vertical bar between the columns and the horizontal one between the rows.
    SSplitterRect ColumnBarRect() const;
    SSplitterRect RowBarRect() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    // Lays one axis out: first part, bar, second part filling the rest.
    void LayAxis(int total, int firstIdeal, int& first, int& second) const;

    int m_width = 0;
    int m_height = 0;
    int m_column0 = 0;  // actual widths and heights, 0 when hidden
    int m_column1 = 0;
    int m_row0 = 0;
    int m_row1 = 0;
};
