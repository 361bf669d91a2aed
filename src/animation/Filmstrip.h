#pragma once
// The geometry of the animation preview's filmstrip: one square picture per
// frame along the bottom 20 % of the preview, scrolled sideways when the
// pictures overflow. Pixel lengths are given for 96 pixels per inch and
// scaled; W and H are the preview's width and height.

class CFilmstrip {
public:
    // Scrolling requests (ScrollTo).
    enum EScroll {
        SCROLL_START = 0,    // back to the first picture
        SCROLL_RESIZED = 1,  // keep the offset in proportion to the new picture size
        SCROLL_DRAGGED = 2,  // keep a dragged strip within its ends
        SCROLL_END = 3,      // show the last picture
        SCROLL_CURRENT = 4,  // show the current frame's picture
    };

    // The picture size from the preview's height: (int)(0.2 H), the
    // previous size kept for SCROLL_RESIZED (the new size again before the
    // first drawing).
    void Resize(int height, bool drawnBefore);
    static int PictureSize(int height);
    // Distance between pictures' left edges: S(10) + picture size.
    static int Pitch(int height);
    // Whether n pictures are wider than the preview.
    static bool Overflows(int width, int height, int count);
    // Left edge of picture i as drawn.
    int PictureX(int i, int height) const;
    // The picture's rectangle for the mouse: left and right edges.
    int Left(int i, int height) const;
    int Right(int i, int height) const;
    // The top edge of the pictures' mouse rectangles.
    static int HitTop(int height);
    // The index of the picture under (x, y) in preview pixels, -1 when none.
    int PictureAt(int x, int y, int height, int count) const;
    // Whether a point lies in the strip's mouse region rather than the main view.
    static bool InStrip(int y, int height);

    void ScrollTo(int kind, int width, int height, int count, int currentFrame);

    float Scroll = 0.0f;  // 0 or negative
    int Size = 0;         // picture size after the last resize
    int PreviousSize = 0;
    int Hovered = -1;
    bool DragArmed = false;
    bool Dragging = false;
};
