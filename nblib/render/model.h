// TModel: a 3D mesh asset, an indexed triangle list read from a ".mesh"
// file and drawn through the renderer in 3D. Shared by file name through
// the asset manager, like textures.
//
// The file, little-endian and without gaps: the tag "TRIS"; the vertex
// count V and the triangle count T (unsigned 16-bit each); V records of
// eight signed 16-bit values (x, y, z, nx, ny, nz, u, v, each the value
// times 1000); T records of three unsigned 16-bit vertex indices. Bytes
// after the last triangle are ignored.
#pragma once

#include <memory>
#include <vector>

#include "nblib/assets/asset.h"
#include "nblib/base/str.h"
#include "nblib/render/vertex.h"

class TModel : public TAsset {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TModel::ClassId); }
    char const* GetTypeName() const override { return "TModel"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

    // The model registered under name, or a new one read from the file and
    // registered; empty when the file cannot be read.
    static std::shared_ptr<TModel> Get(str name);

    // Lets asset maps load ".mesh" names through Get.
    static void RegisterLoader();

    TModel() = default;
    ~TModel() override;

    // Drops any mesh held, then reads the file. A file that ends early or
    // names a vertex it does not have is refused whole.
    bool Init(char const* file);
    // Draws the mesh as an indexed triangle list (inside a 2D or 3D pass).
    void Draw();
    void Release() override {}
    // Reads the file again.
    void Restore() override;

    bool HasMesh() const { return mMesh != nullptr; }
    int GetVertexCount() const { return mMesh ? static_cast<int>(mMesh->vertices.size()) : 0; }
    int GetIndexCount() const { return mMesh ? static_cast<int>(mMesh->indices.size()) : 0; }
    TVert const* GetVertices() const { return mMesh ? mMesh->vertices.data() : nullptr; }
    unsigned short const* GetIndices() const { return mMesh ? mMesh->indices.data() : nullptr; }

private:
    struct TMesh {
        std::vector<TVert> vertices;
        std::vector<unsigned short> indices;
        str fileName;
    };
    std::unique_ptr<TMesh> mMesh;
};
