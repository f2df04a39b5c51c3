// Mesh files written by tests: the fixed-point triangle lists that TModel
// reads.
#pragma once

#include <vector>

#include "tests/render/imagewriters.h"

struct MeshFile {
    std::vector<std::vector<int>> vertices;  // eight values each, thousandths
    std::vector<std::vector<int>> triangles;
    char const* tag = "TRIS";

    TBytes Bytes() const
    {
        TBytes b(tag, tag + 4);
        auto put = [&b](int v) {
            b.push_back(static_cast<unsigned char>(v & 0xFF));
            b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        };
        put(static_cast<int>(vertices.size()));
        put(static_cast<int>(triangles.size()));
        for (auto const& v : vertices)
            for (int x : v)
                put(x);
        for (auto const& t : triangles)
            for (int i : t)
                put(i);
        return b;
    }
};
