#pragma once

// Pixel sizes of the user interface are given at 96 dots per inch and scaled to the screen.
// The screen DPI is set once at start-up; until then it is 96.

// Stores the screen's horizontal logical DPI; values of 0 or below are ignored.
void SetScreenDpi(int dpi);
int GetScreenDpi();

// length x screen DPI / 96, rounded to the nearest integer (halves away from zero).
int ScaleForDpi(int length);
