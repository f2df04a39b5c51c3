// A cube mesh for tests, built from six faces with their normals.
#pragma once

#include <vector>

#include "tests/render/meshfile.h"

namespace frameworktest {

// A cube of half size h (thousandths) about the origin, four vertices per
// face so that each face keeps its own normal.
inline MeshFile Cube(int h)
{
    MeshFile m;
    struct Face {
        int n[3];
        int u[3];
        int v[3];
    };
    Face const faces[] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                          {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                          {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    for (Face const& f : faces) {
        int const base = static_cast<int>(m.vertices.size());
        int const corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto const& c : corners) {
            std::vector<int> v(8);
            for (int k = 0; k < 3; ++k)
                v[k] = h * (f.n[k] + c[0] * f.u[k] + c[1] * f.v[k]);
            for (int k = 0; k < 3; ++k)
                v[3 + k] = 1000 * f.n[k];
            v[6] = c[0] < 0 ? 0 : 1000;
            v[7] = c[1] < 0 ? 0 : 1000;
            m.vertices.push_back(v);
        }
        m.triangles.push_back({base, base + 1, base + 2});
        m.triangles.push_back({base, base + 2, base + 3});
    }
    return m;
}

}  // namespace frameworktest
