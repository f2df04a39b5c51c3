// Model meshes: any bytes as a ".mesh" file give a mesh whose every index
// names one of its vertices, or no mesh at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/render/model.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::vector<unsigned char> file(data, data + size);
    TFile::AddMemoryFile(str("fuzz.mesh"), file.data(), static_cast<unsigned int>(size));
    TModel model;
    if (model.Init("fuzz.mesh")) {
        int vertices = model.GetVertexCount();
        unsigned short const* indices = model.GetIndices();
        for (int i = 0; i < model.GetIndexCount(); ++i)
            if (indices[i] >= vertices)
                std::abort();
    }
    TFile::AddMemoryFile(str("fuzz.mesh"), nullptr, 0);
    return 0;
}
