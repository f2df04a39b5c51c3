// Model: the framework's drawable 3D object. A mesh with an optional
// texture, its own perspective camera numbers, one material, one light and
// a world placement, built from a script table and drawn inside a 3D block
// of the renderer. The transform manager moves it through TM_Transform3D,
// which reads and writes the public fields below.
#pragma once

#include <memory>

#include "nblib/base/matrix.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/renderer.h"

class TLuaTable;
class TModel;
class TTexture;

class Model {
public:
    // The defaults of the light a model starts with: directional, white
    // diffuse with alpha 0, shining along +z.
    static TLight DefaultLight();

    // Reads "model", "texture" and the camera numbers, loads the mesh and
    // the texture, then places the model ("localmatrix", "rotation") before
    // "material" and "light" are read, so the first placement never moves
    // the light. A null table gives a model with every default.
    explicit Model(TLuaTable* table);
    // Takes the light record back from the renderer when it is still light 0.
    ~Model();
    Model(Model const&) = delete;
    Model& operator=(Model const&) = delete;

    // Position. When the light follows, it moves by as much as the model.
    void SetX(float x);
    void SetY(float y);
    void SetZ(float z);
    void SetXYZ(float x, float y, float z);
    void SetXYZ(TVec3 const& v) { SetXYZ(v.x, v.y, v.z); }

    // Scale and rotation do not combine: each kind of setter rebuilds the
    // matrix from its own vector (and the position), dropping the other.
    void SetXscale(float s);
    void SetYscale(float s);
    void SetZscale(float s);
    void SetXYZscale(float x, float y, float z);
    void SetXYZscale(TVec3 const& v) { SetXYZscale(v.x, v.y, v.z); }

    // Radians.
    void SetXrotation(float r);
    void SetYrotation(float r);
    void SetZrotation(float r);
    void SetXYZrotation(float x, float y, float z);
    void SetXYZrotation(TVec3 const& v) { SetXYZrotation(v.x, v.y, v.z); }

    // Inside TRenderer::Begin3d / End3d. Camera, texture, light 0,
    // material, world matrix, then the mesh; a model without a mesh draws
    // nothing.
    void Draw();

    str m_modelName;
    str m_textureName;
    std::shared_ptr<TModel> m_mesh;
    TMaterial m_material;
    TLight m_light = DefaultLight();
    bool m_lightFollows = true;
    std::shared_ptr<TTexture> m_texture;
    TMat4 m_worldMatrix;
    TVec3 m_position{0, 0, 0};
    TVec3 m_scale{1, 1, 1};
    TVec3 m_rotation{0, 0, 0};
    float m_near = 0;
    float m_far = 0;
    float m_fov = 0;
    float m_aspect = 0;

private:
    void ReadMaterial(TLuaTable const& table);
    void ReadLight(TLuaTable const& table);
    // Writes the position into the matrix's translation row.
    void PlaceTranslation();
    void RebuildScale();
    void RebuildRotation();
    void MovePosition(TVec3 const& next);

    // The model whose light record the renderer holds as light 0; only
    // models hand lights to the renderer.
    static Model* ms_lightHolder;
};
