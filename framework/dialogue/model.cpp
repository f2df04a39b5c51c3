/*
 * Builds a textured 3D model from a script table, with its own camera numbers, material and light,
 * and keeps its world matrix in step with the position, scale and rotation setters. Position
 * setters go through MovePosition, which drags the light by the same amount while m_lightFollows
 * is set. Scale and rotation setters each rebuild the matrix from identity and write the position
 * back in. Draw hands everything to the renderer and records the model in ms_lightHolder, which
 * the destructor checks to take light 0 back. The helpers read Lua arrays indexed from 1.
 */
#include "framework/dialogue/model.h"

#include <limits>
#include <memory>

#include "nblib/render/model.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"

// Null until some model draws.
Model* Model::ms_lightHolder = nullptr;

namespace {

float Number(TLuaTable const& table, char const* key)
{
    // A missing key reads as 0.
    return static_cast<float>(table.GetNumber(key, 0.0));
}

// A { x, y, z } table; false (and v untouched) when there is none.
bool ReadVector(TLuaTable const& table, char const* key, TVec3* v)
{
    // The sub-table is owned here and freed on return; a missing component reads as 0.
    std::unique_ptr<TLuaTable> sub(table.GetTable(key));
    if (!sub)
        return false;
    *v = TVec3(static_cast<float>(sub->GetNumber(1.0, 0.0)), static_cast<float>(sub->GetNumber(2.0, 0.0)),
               static_cast<float>(sub->GetNumber(3.0, 0.0)));
    return true;
}

// A { r, g, b, a } table: when present every component is set, a missing
// one reading as 0; when absent the colour keeps its default.
void ReadColour(TLuaTable const& table, char const* key, TColor* c)
{
    std::unique_ptr<TLuaTable> sub(table.GetTable(key));
    if (!sub)
        return;
    c->r = static_cast<float>(sub->GetNumber(1.0, 0.0));
    c->g = static_cast<float>(sub->GetNumber(2.0, 0.0));
    c->b = static_cast<float>(sub->GetNumber(3.0, 0.0));
    c->a = static_cast<float>(sub->GetNumber(4.0, 0.0));
}

}  // namespace

TLight Model::DefaultLight()
{
    TLight light;
    light.mType = 0;
    light.mDiffuse = TColor{1, 1, 1, 0};
    light.mPosition = TVec3(0, 0, 0);
    light.mDirection = TVec3(0, 0, 1);
    // The largest float below 2^64.
    light.mRange = 18446742974197923840.0f;
    return light;
}

Model::Model(TLuaTable* table)
{
    // The first placement must not move the light; what the table says
    // about following is read last.
    m_lightFollows = false;
    // With a null table the names stay empty and the camera numbers stay 0.
    if (table) {
        m_modelName = table->GetString("model", str());
        m_textureName = table->GetString("texture", str());
        m_near = Number(*table, "nearplane");
        m_far = Number(*table, "farplane");
        m_fov = Number(*table, "fov");
        m_aspect = Number(*table, "aspect");
    }
    // An empty name loads nothing, and a model without a mesh draws nothing.
    if (m_modelName.length() != 0)
        m_mesh = TModel::Get(m_modelName);
    if (m_textureName.length() != 0)
        m_texture = TTexture::Get(m_textureName, 0);
    // A null table leaves the light following, as the field's default does.
    m_lightFollows = true;
    if (!table)
        return;
    // The light is held still during placement; otherwise a "localmatrix" of {5, 0, 0} would also
    // push the default light from (0, 0, 0) to (5, 0, 0).
    m_lightFollows = false;
    TVec3 v;
    if (ReadVector(*table, "localmatrix", &v))
        SetXYZ(v);
    // Rotation is applied after the position, and rebuilding the rotation writes the position
    // back, so both survive. The table gives no scale.
    if (ReadVector(*table, "rotation", &v))
        SetXYZrotation(v);
    if (std::unique_ptr<TLuaTable> material{table->GetTable("material")})
        ReadMaterial(*material);
    // Switched on before the light is read, so the light table's "lightFollows", itself true when
    // absent, has the last word.
    m_lightFollows = true;
    if (std::unique_ptr<TLuaTable> light{table->GetTable("light")})
        ReadLight(*light);
}

Model::~Model()
{
    // Only the model that last handed its light to the renderer clears light 0, and only when
    // PeekInstance finds a renderer.
    if (ms_lightHolder == this) {
        ms_lightHolder = nullptr;
        if (TRenderer* renderer = TRenderer::PeekInstance())
            renderer->SetLight(0, nullptr);
    }
}

void Model::ReadMaterial(TLuaTable const& table)
{
    ReadColour(table, "diffuse", &m_material.mDiffuse);
    ReadColour(table, "ambient", &m_material.mAmbient);
    ReadColour(table, "specular", &m_material.mSpecular);
    ReadColour(table, "emit", &m_material.mEmissive);
    // A missing "reflectance" sets the power to 0.
    m_material.mPower = Number(table, "reflectance");
}

void Model::ReadLight(TLuaTable const& table)
{
    // For fields the table lacks, type and range read as 0, the range replacing the default one;
    // colours, position and direction keep their values.
    m_light.mType = static_cast<int>(table.GetNumber("type", 0.0));
    ReadColour(table, "diffuse", &m_light.mDiffuse);
    ReadColour(table, "specular", &m_light.mSpecular);
    ReadColour(table, "ambient", &m_light.mAmbient);
    ReadVector(table, "position", &m_light.mPosition);
    ReadVector(table, "direction", &m_light.mDirection);
    m_light.mRange = Number(table, "range");
    // When present, all three attenuation factors are set, a missing one as 0.
    if (std::unique_ptr<TLuaTable> att{table.GetTable("attenuation")})
        for (int i = 0; i < 3; ++i)
            m_light.mAttenuation[i] = static_cast<float>(att->GetNumber(i + 1.0, 0.0));
    m_light.mTheta = Number(table, "theta");
    m_light.mPhi = Number(table, "phi");
    m_lightFollows = table.GetBoolean("lightFollows", true);
}

void Model::PlaceTranslation()
{
    // Only the translation row is written, keeping the scale or rotation part of the matrix.
    m_worldMatrix.m[3][0] = m_position.x;
    m_worldMatrix.m[3][1] = m_position.y;
    m_worldMatrix.m[3][2] = m_position.z;
    m_worldMatrix.m[3][3] = 1.0f;
}

void Model::MovePosition(TVec3 const& next)
{
    // The light moves by the model's change: with the model at x 1 and the light at x 2, SetX(4)
    // moves the light by 3 to x 5.
    if (m_lightFollows) {
        m_light.mPosition.x += next.x - m_position.x;
        m_light.mPosition.y += next.y - m_position.y;
        m_light.mPosition.z += next.z - m_position.z;
    }
    m_position = next;
    PlaceTranslation();
}

void Model::SetX(float x)
{
    MovePosition(TVec3(x, m_position.y, m_position.z));
}

void Model::SetY(float y)
{
    MovePosition(TVec3(m_position.x, y, m_position.z));
}

void Model::SetZ(float z)
{
    MovePosition(TVec3(m_position.x, m_position.y, z));
}

void Model::SetXYZ(float x, float y, float z)
{
    MovePosition(TVec3(x, y, z));
}

void Model::RebuildScale()
{
    m_worldMatrix.Identity();
    m_worldMatrix.Scale(m_scale.x, m_scale.y, m_scale.z);
    PlaceTranslation();
}

void Model::RebuildRotation()
{
    m_worldMatrix.Identity();
    // The y angle goes in as the first argument of RotateYPR, x as the second and z as the third.
    m_worldMatrix.RotateYPR(m_rotation.y, m_rotation.x, m_rotation.z);
    PlaceTranslation();
}

void Model::SetXscale(float s)
{
    m_scale.x = s;
    RebuildScale();
}

void Model::SetYscale(float s)
{
    m_scale.y = s;
    RebuildScale();
}

void Model::SetZscale(float s)
{
    m_scale.z = s;
    RebuildScale();
}

void Model::SetXYZscale(float x, float y, float z)
{
    m_scale = TVec3(x, y, z);
    RebuildScale();
}

void Model::SetXrotation(float r)
{
    m_rotation.x = r;
    RebuildRotation();
}

void Model::SetYrotation(float r)
{
    m_rotation.y = r;
    RebuildRotation();
}

void Model::SetZrotation(float r)
{
    m_rotation.z = r;
    RebuildRotation();
}

void Model::SetXYZrotation(float x, float y, float z)
{
    m_rotation = TVec3(x, y, z);
    RebuildRotation();
}

void Model::Draw()
{
    if (!m_mesh)
        return;
    TRenderer* renderer = TRenderer::GetInstance();
    // Each model sets its own projection from its camera numbers on every draw.
    renderer->SetPerspectiveProjection(m_near, m_far, m_fov, m_aspect);
    renderer->SetTexture(m_texture);
    renderer->SetLight(0, &m_light);
    // Recorded after SetLight hands the renderer this model's light record, so the destructor can
    // take it back.
    ms_lightHolder = this;
    renderer->SetMaterial(&m_material);
    renderer->SetWorldMatrix(&m_worldMatrix);
    m_mesh->Draw();
}
