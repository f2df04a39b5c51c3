/*
 * Adapts a Model to the transform interface so the scheduler can animate 3D models. Setters go
 * through the model's own methods, getters read its position, scale and rotation fields directly,
 * and alpha is the diffuse alpha of its material.
 */
#include "framework/motion/transform3d.h"

#include "framework/dialogue/model.h"

void TM_Transform3D::SetX(float x) { m_model->SetX(x); }
void TM_Transform3D::SetY(float y) { m_model->SetY(y); }
void TM_Transform3D::SetZ(float z) { m_model->SetZ(z); }
void TM_Transform3D::SetXYZ(float x, float y, float z) { m_model->SetXYZ(x, y, z); }
void TM_Transform3D::SetXYZ(TVec3 const& v) { m_model->SetXYZ(v); }
float TM_Transform3D::GetX() const { return m_model->m_position.x; }
float TM_Transform3D::GetY() const { return m_model->m_position.y; }
float TM_Transform3D::GetZ() const { return m_model->m_position.z; }
// The reference points into the model, so it follows later changes and stays valid only while the
// model lives.
TVec3 const& TM_Transform3D::GetXYZ() const { return m_model->m_position; }

void TM_Transform3D::SetXscale(float s) { m_model->SetXscale(s); }
void TM_Transform3D::SetYscale(float s) { m_model->SetYscale(s); }
void TM_Transform3D::SetZscale(float s) { m_model->SetZscale(s); }
void TM_Transform3D::SetXYZscale(float x, float y, float z) { m_model->SetXYZscale(x, y, z); }
void TM_Transform3D::SetXYZscale(TVec3 const& v) { m_model->SetXYZscale(v); }
float TM_Transform3D::GetXscale() const { return m_model->m_scale.x; }
float TM_Transform3D::GetYscale() const { return m_model->m_scale.y; }
float TM_Transform3D::GetZscale() const { return m_model->m_scale.z; }
TVec3 const& TM_Transform3D::GetXYZscale() const { return m_model->m_scale; }

void TM_Transform3D::SetXrotation(float r) { m_model->SetXrotation(r); }
void TM_Transform3D::SetYrotation(float r) { m_model->SetYrotation(r); }
void TM_Transform3D::SetZrotation(float r) { m_model->SetZrotation(r); }
void TM_Transform3D::SetXYZrotation(float x, float y, float z) { m_model->SetXYZrotation(x, y, z); }
void TM_Transform3D::SetXYZrotation(TVec3 const& v) { m_model->SetXYZrotation(v); }
float TM_Transform3D::GetXrotation() const { return m_model->m_rotation.x; }
float TM_Transform3D::GetYrotation() const { return m_model->m_rotation.y; }
float TM_Transform3D::GetZrotation() const { return m_model->m_rotation.z; }
TVec3 const& TM_Transform3D::GetXYZrotation() const { return m_model->m_rotation; }

void TM_Transform3D::SetAlpha(float a)
{
    // Written so that not-a-number fails the first test.
    float clamped = 0.0f;
    // Values above 1 become 1 and 0 or below become 0: 1.4 gives 1, -0.2 gives 0.
    if (a > 0.0f)
        clamped = a > 1.0f ? 1.0f : a;
    // GetAlpha reads back the clamped value, so a relative alpha tween that overshoots 1 keeps
    // adding its steps to 1.
    m_model->m_material.mDiffuse.a = clamped;
}

float TM_Transform3D::GetAlpha() const { return m_model->m_material.mDiffuse.a; }
