#pragma once
// What the Intersect tests share: points in double precision, the refusal
// messages, and the count of edges a set of triangles leaves unpaired.

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "model/Triangle.h"

namespace intersect_test {

inline constexpr char kThin[] = "Some crossing triangles are too thin to cut at this model's size; nothing was changed";
inline constexpr char kCrossesItself[] =
    "A selected group crosses itself where the other one meets it; nothing was changed";
inline constexpr char kTooClose[] =
    "Some crossings lie closer together than this model's size can keep apart; nothing was changed";

struct SPoint {
    double x, y, z;
    SPoint operator-(const SPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }
    SPoint operator+(const SPoint& o) const { return {x + o.x, y + o.y, z + o.z}; }
    SPoint operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const SPoint& o) const { return x * o.x + y * o.y + z * o.z; }
    SPoint Cross(const SPoint& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
    double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

// Directed edges of the set used a different number of times each way, by vertex objects.
inline int UnpairedEdges(const std::vector<const CTriangle*>& set) {
    std::map<std::pair<const CVertex*, const CVertex*>, int> directed;
    for (const CTriangle* t : set)
        for (int k = 0; k < 3; ++k) ++directed[{t->vertices[k], t->vertices[(k + 1) % 3]}];
    int unpaired = 0;
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        unpaired += (back == directed.end() ? 0 : back->second) != count;
    }
    return unpaired;
}

// The same count with edges matched by their corners' places, not by their
// vertex objects: shells of one group keep their own corners where they
// touch, and a group's vertices may be split, yet the surface is closed.
inline int UnpairedEdgesByPlace(const std::vector<const CTriangle*>& set) {
    using CPlace = std::array<float, 3>;
    auto place = [](const CVertex* v) { return CPlace{v->x + 0.0f, v->y + 0.0f, v->z + 0.0f}; };
    std::map<std::pair<CPlace, CPlace>, int> directed;
    for (const CTriangle* t : set)
        for (int k = 0; k < 3; ++k) ++directed[{place(t->vertices[k]), place(t->vertices[(k + 1) % 3])}];
    int unpaired = 0;
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        unpaired += (back == directed.end() ? 0 : back->second) != count;
    }
    return unpaired;
}

}  // namespace intersect_test
