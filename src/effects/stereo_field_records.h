// Coord, Droite, Mur, PointImage and Reflexion — the plane-geometry records of the stereo-field simulator:
// points in metres, lines, walls, image sources and the sound paths read by the renderer.
#pragma once

#include <array>
#include <cstdint>

namespace velto
{

/// A point in metres (x to the right, y forward); sources also keep a polar position.
struct Coord
{
    float x = 0.0f;
    float y = 0.0f;
    float distance = 0.0f;
    float angle = 0.0f; // radians, counter-clockwise from +x
};

/// The line a·x + b·y + c = 0 with b = 1, or b = 0 and a = 1 for a vertical line.
struct Droite
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
};

struct Mur
{
    Coord first;
    Coord second;
    float xIntercept = 0.0f; // x where the wall's line crosses y = 0 (0 for a horizontal wall)
    Droite line;
    float angle = 0.0f;     // direction: atan of the slope, 0 horizontal, pi/2 vertical
    int32_t reflecting = 0; // which side of the wall reflects (0 or 1)
};

/// One room: up to six walls; convex means no wall can hide another.
struct WallSet
{
    static constexpr int32_t kMaxWalls = 6;
    std::array<Mur, kMaxWalls> walls{};
    int32_t count = 0;
    int32_t convex = 1;
};

/// One image source: the source itself (wall -1) or its mirror across a wall.
struct PointImage
{
    int32_t index = 0;
    int32_t wall = -1;
    int32_t parentIndex = -1;
    int32_t parentWall = -1;
    Coord position;
    int32_t valid = 0;
    int32_t visible = 0;
};

/// One sound path from a source to a microphone.
struct Reflexion
{
    float delay = 0.0f; // ms
    int32_t order = 0;  // 0 direct, 1 or 2 reflections
    float gain = 0.0f;
    int32_t wall = -1; // last wall of the path, -1 for the direct path
};

} // namespace velto
