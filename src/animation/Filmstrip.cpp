/*
 * Computes where the filmstrip's frame pictures sit and keeps its sideways scroll offset. Picture
 * i has a side of 0.2 H and starts at Scroll + S(5) plus i pitches, a pitch being S(10) plus the
 * side; PictureX gives the drawn edge, while Left, Right and PictureAt give the mouse edges.
 * Resize stores the old and new sizes that ScrollTo(SCROLL_RESIZED) scales the offset by, so it is
 * called first.
 */
#include "animation/Filmstrip.h"

#include "model/Dpi.h"

int CFilmstrip::PictureSize(int height) { return static_cast<int>(0.2 * height); }

int CFilmstrip::Pitch(int height) { return ScaleForDpi(10) + PictureSize(height); }

bool CFilmstrip::Overflows(int width, int height, int count) {
    return (ScaleForDpi(10) + 0.2 * height) * count > width;
}

void CFilmstrip::Resize(int height, bool drawnBefore) {
    const int size = PictureSize(height);
    PreviousSize = drawnBefore ? Size : size;
    Size = size;
}

int CFilmstrip::PictureX(int i, int height) const {
    // PictureX truncates once at the end while Left truncates after each step, so the two can
    // differ by a pixel: with H 103 and no scaling, picture 2 is drawn at 66 and its mouse edge is
    // 65.
    return static_cast<int>(Scroll + ScaleForDpi(5 + 10 * i) + 0.2 * height * i);
}

int CFilmstrip::Left(int i, int height) const {
    int left = static_cast<int>(Scroll + ScaleForDpi(5));
    for (int k = 0; k < i; ++k) left = static_cast<int>(left + 0.2 * height) + ScaleForDpi(10);
    return left;
}

int CFilmstrip::Right(int i, int height) const { return static_cast<int>(Left(i, height) + 0.2 * height); }

int CFilmstrip::HitTop(int height) { return static_cast<int>(0.8 * height - ScaleForDpi(5)); }

bool CFilmstrip::InStrip(int y, int height) {
    return y >= static_cast<int>(height - 0.2 * height - ScaleForDpi(10));
}

int CFilmstrip::PictureAt(int x, int y, int height, int count) const {
    // Only rows from HitTop down to the bottom edge can hit, and the scan stops as soon as x falls
    // left of a picture, in a gap.
    if (y < HitTop(height) || y >= height) return -1;
    int left = static_cast<int>(Scroll + ScaleForDpi(5));
    for (int i = 0; i < count; ++i) {
        const int right = static_cast<int>(left + 0.2 * height);
        if (x >= left && x < right) return i;
        if (x < left) return -1;
        left = right + ScaleForDpi(10);
    }
    return -1;
}

void CFilmstrip::ScrollTo(int kind, int width, int height, int count, int currentFrame) {
    const int pitch = Pitch(height);
    // Example: width 500 with ten pictures at pitch 60 gives fit -100, so SCROLL_END sets -100 and
    // SCROLL_DRAGGED keeps Scroll between -100 and 0.
    const float fit = static_cast<float>(width - count * pitch);  // negative when the strip overflows
    switch (kind) {
    case SCROLL_START:
        Scroll = 0.0f;
        break;
    case SCROLL_RESIZED:
        // A previous size of 0 skips the proportion rather than dividing by zero.
        if (PreviousSize > 0) Scroll *= static_cast<float>(Size) / static_cast<float>(PreviousSize);
        if (fit > Scroll) Scroll = fit;
        if (fit > 0.0f) Scroll = 0.0f;
        break;
    case SCROLL_DRAGGED:
        if (Scroll > 0.0f) Scroll = 0.0f;
        else if (fit > Scroll) Scroll = fit;
        break;
    case SCROLL_END:
        Scroll = fit <= 0.0f ? fit : 0.0f;
        break;
    case SCROLL_CURRENT:
        // Frame 8 at pitch 60 in width 500 ends at 540, so Scroll becomes -40; a frame that fits
        // leaves Scroll unchanged.
        if ((currentFrame + 1) * pitch > width) Scroll = static_cast<float>(width - (currentFrame + 1) * pitch);
        break;
    default:
        break;
    }
}
