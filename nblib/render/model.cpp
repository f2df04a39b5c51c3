/*
 * Loads a little-endian indexed triangle mesh into a TModel and draws it through the renderer. Get
 * looks in the asset manager first. It reads the file only when nothing usable is registered under
 * the name, and then registers the new model. RegisterLoader sends asset-map loads of models
 * through Get. Init builds the whole mesh in a local TMesh and moves it into mMesh only when every
 * check passes, so a failed read leaves the model with no mesh. Draw and Restore do nothing while
 * there is no mesh.
 */
#include "nblib/render/model.h"

#include <cstring>

#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/render/renderer.h"

namespace {

constexpr unsigned long kHeaderSize = 8;
constexpr unsigned long kVertexSize = 16;
constexpr unsigned long kTriangleSize = 6;

unsigned int U16(unsigned char const* p)
{
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8);
}

float Fixed(unsigned char const* p)
{
    // The raw bits are taken as a signed 16-bit value and divided by 1000, so raw 0xFC18 is -1000
    // and gives -1.0f.
    return static_cast<float>(static_cast<short>(U16(p))) / 1000.0f;
}

// Reads exactly n bytes or reports failure.
bool ReadAll(TFile* file, std::vector<unsigned char>& buffer, unsigned long n)
{
    buffer.resize(n);
    // A zero-byte request succeeds without touching the file, so a mesh with no vertices or no
    // triangles still loads.
    return n == 0 || nb_read(file, buffer.data(), n) == n;
}

}  // namespace

TModel::~TModel() = default;

std::shared_ptr<TModel> TModel::Get(str name)
{
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager) {
        // A failed lookup, or a cast that yields nothing, falls through to reading the file.
        if (std::shared_ptr<TModel> found = nbAssetCast<TModel>(manager->GetAsset(name)))
            return found;
    }
    std::shared_ptr<TModel> model = std::make_shared<TModel>();
    // Nothing is registered on failure, so the next Get for this name tries the file again.
    if (!model->Init(name.c_str()))
        return nullptr;
    if (manager)
        manager->AddAsset(name, model);
    return model;
}

void TModel::RegisterLoader()
{
    // Stores the class id with a lambda that forwards the name to Get, so map loads share the
    // manager's registered models.
    TAssetMap::SetLoader(kAssetModel, {ClassId(), [](str const& name) -> std::shared_ptr<TAsset> { return Get(name); }});
}

bool TModel::Init(char const* file)
{
    mMesh.reset();
    // Any name containing ".mesh" anywhere passes; since mMesh was just dropped, a refused name
    // leaves the model without a mesh.
    if (!file || !strstr(file, ".mesh"))
        return false;
    TFile* in = nb_open(file, kFileRead);
    if (!in) {
        WriteDbg("TModel::Init: Failed to load %s", file);
        return false;
    }

    auto mesh = std::make_unique<TMesh>();
    std::vector<unsigned char> bytes;
    // The buffer is resized to exactly the header size first, so the memcmp and the two count
    // reads stay inside it.
    bool ok = ReadAll(in, bytes, kHeaderSize) && memcmp(bytes.data(), "TRIS", 4) == 0;
    unsigned int vertexCount = ok ? U16(&bytes[4]) : 0;
    unsigned int triangleCount = ok ? U16(&bytes[6]) : 0;

    // Every record must be there in full; a short file is refused rather than
    // read as zeros.
    ok = ok && ReadAll(in, bytes, kVertexSize * vertexCount);
    if (ok) {
        mesh->vertices.resize(vertexCount);
        for (unsigned int i = 0; i < vertexCount; ++i) {
            // Each vertex takes 16 bytes, eight fixed-point fields two bytes apart, so vertex 2
            // starts at byte 32.
            unsigned char const* p = &bytes[kVertexSize * i];
            TVert& v = mesh->vertices[i];
            v = TVert{Fixed(p), Fixed(p + 2), Fixed(p + 4), Fixed(p + 6),
                      Fixed(p + 8), Fixed(p + 10), Fixed(p + 12), Fixed(p + 14)};
        }
    }
    // The index bytes reuse the same buffer, replacing the vertex bytes; there are 3*T indices of
    // two bytes each.
    ok = ok && ReadAll(in, bytes, kTriangleSize * triangleCount);
    if (ok) {
        mesh->indices.resize(3ul * triangleCount);
        // The loop stops at the first index that names a missing vertex, leaving ok false.
        for (unsigned long i = 0; i < mesh->indices.size() && ok; ++i) {
            unsigned int index = U16(&bytes[2 * i]);
            // An index past the vertices would make the draw read beyond them.
            ok = index < vertexCount;
            mesh->indices[i] = static_cast<unsigned short>(index);
        }
    }
    // Reached on every path after a successful open, so the file is always closed.
    nb_close(in);
    if (!ok)
        return false;
    mesh->fileName = str(file);
    mMesh = std::move(mesh);
    return true;
}

void TModel::Draw()
{
    if (!mMesh)
        return;
    TVertexSet set(mMesh->vertices.data(), static_cast<unsigned int>(mMesh->vertices.size()));
    TRenderer::GetInstance()->DrawIndexedVertices(TRenderer::kDrawTriangleList, set, mMesh->indices.data(),
                                                  static_cast<unsigned int>(mMesh->indices.size()));
}

void TModel::Restore()
{
    if (!mMesh)
        return;
    // The name is copied first because Init resets mMesh, which owns fileName, before it reads the
    // name.
    str name = mMesh->fileName;
    Init(name.c_str());
}
