#pragma once
// The distance that Weld By Distance offers: the last one confirmed with OK,
// kept in the profile as "WeldByDistance" in section "Settings" ("%f" text,
// C locale).

// The remembered distance; 1.0 when none was stored yet.
float ReadWeldDistance();
// Remembers distance for the next Weld By Distance (only its OK calls this).
void WriteWeldDistance(float distance);
