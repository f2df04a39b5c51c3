/*
 * Unregisters a target from the transform manager on destruction and implements the 2D target,
 * which writes position straight into the matrix's translation row and applies scale and rotation
 * as changes relative to the values it keeps.
 */
#include "framework/motion/transform.h"

#include "framework/motion/transformmanager.h"
#include "nblib/render/drawspec.h"

TM_Transform::~TM_Transform()
{
    // With no manager instance there is nothing to remove from.
    if (TransformManager* manager = TransformManager::m_instance)
        manager->Delete(this);
}

TM_Transform2D::TM_Transform2D(TDrawSpec& spec)
    : m_spec(&spec), m_x(&spec.mMatrix.m[2][0]), m_y(&spec.mMatrix.m[2][1]), m_z(&spec.mMatrix.m[2][2])
{
}

void TM_Transform2D::SetXYZ(float x, float y, float z)
{
    *m_x = x;
    *m_y = y;
    *m_z = z;
}

TVec3 const& TM_Transform2D::GetXYZ() const
{
    m_position = TVec3(*m_x, *m_y, *m_z);
    return m_position;
}

void TM_Transform2D::SetXscale(float s)
{
    // Example: scale 2 to 3 multiplies the axis by 1.5.
    m_spec->mMatrix.Scale(ScaleFactor(s, m_scale.x), 1.0f);
    m_scale.x = s;
}

void TM_Transform2D::SetYscale(float s)
{
    m_spec->mMatrix.Scale(1.0f, ScaleFactor(s, m_scale.y));
    m_scale.y = s;
}

void TM_Transform2D::SetXYZscale(float x, float y, float z)
{
    m_spec->mMatrix.Scale(ScaleFactor(x, m_scale.x), ScaleFactor(y, m_scale.y));
    m_scale = TVec3(x, y, z);
}

void TM_Transform2D::SetZrotation(float r)
{
    // A change of 0.25 turns rotates the matrix by -π/2.
    m_spec->mMatrix.Rotate((r - m_rotation.z) * ms_radianFix);
    m_rotation.z = r;
}

void TM_Transform2D::SetXYZrotation(float x, float y, float z)
{
    SetZrotation(z);
    m_rotation.x = x;
    m_rotation.y = y;
}

void TM_Transform2D::SetAlpha(float a)
{
    m_spec->mAlpha = a;
}

float TM_Transform2D::GetAlpha() const
{
    return m_spec->mAlpha;
}

void TM_Transform2D::SetAnchor(unsigned int code)
{
    m_spec->mFlags |= kDrawUseCenter;
    if (code > 10 || (code & 3) == 3)
        return;
    float const w = static_cast<float>(m_width);
    float const h = static_cast<float>(m_height);
    static constexpr float kPlace[3] = {0.0f, 0.5f, 1.0f};
    // Code 10: bits 0-1 give 2 and bits 2-3 give 2, so the centre is the bottom-right corner (w,
    // h).
    m_spec->mCenter = TVec2(w * kPlace[code & 3], h * kPlace[(code >> 2) & 3]);
}
