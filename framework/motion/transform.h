// Transform targets: what the animation scheduler animates. A target exposes
// position, scale, rotation and alpha through accessors; the instructions
// read and write only those. TM_Transform2D drives a sprite's TDrawSpec
// directly.
#pragma once

#include "nblib/base/vec.h"

struct TDrawSpec;

class TM_Transform {
public:
    // Removes every animation of the target from the transform manager,
    // without calling any of its callbacks.
    virtual ~TM_Transform();

    virtual void SetX(float x) = 0;
    virtual void SetY(float y) = 0;
    virtual void SetZ(float z) = 0;
    virtual void SetXYZ(float x, float y, float z) = 0;
    virtual void SetXYZ(TVec3 const& v) = 0;
    virtual float GetX() const = 0;
    virtual float GetY() const = 0;
    virtual float GetZ() const = 0;
    // The reference stays valid while the target lives; callers copy what
    // they keep.
    virtual TVec3 const& GetXYZ() const = 0;

    virtual void SetXscale(float s) = 0;
    virtual void SetYscale(float s) = 0;
    virtual void SetZscale(float s) = 0;
    virtual void SetXYZscale(float x, float y, float z) = 0;
    virtual void SetXYZscale(TVec3 const& v) = 0;
    virtual float GetXscale() const = 0;
    virtual float GetYscale() const = 0;
    virtual float GetZscale() const = 0;
    virtual TVec3 const& GetXYZscale() const = 0;

    virtual void SetXrotation(float r) = 0;
    virtual void SetYrotation(float r) = 0;
    virtual void SetZrotation(float r) = 0;
    virtual void SetXYZrotation(float x, float y, float z) = 0;
    virtual void SetXYZrotation(TVec3 const& v) = 0;
    virtual float GetXrotation() const = 0;
    virtual float GetYrotation() const = 0;
    virtual float GetZrotation() const = 0;
    virtual TVec3 const& GetXYZrotation() const = 0;

    virtual void SetAlpha(float a) = 0;
    virtual float GetAlpha() const = 0;
};

// A target over a TDrawSpec (not owned; it must outlive the
// target). Position lives only in the matrix's translation row. Scale and
// rotation are kept as values and applied to the matrix relatively: each
// change multiplies the linear part by new / old scale, or rotates it by
// the change of rotation, so whatever the matrix held before stays in it.
// Rotations are in turns: 1.0 is a full turn, positive counter-clockwise
// on the screen.
class TM_Transform2D : public TM_Transform {
public:
    // The factor from a change of rotation in turns to the matrix angle.
    static constexpr float ms_radianFix = -6.2831854820251465f;

    explicit TM_Transform2D(TDrawSpec& spec);

    void SetX(float x) override { *m_x = x; }
    void SetY(float y) override { *m_y = y; }
    void SetZ(float z) override { *m_z = z; }
    void SetXYZ(float x, float y, float z) override;
    void SetXYZ(TVec3 const& v) override { SetXYZ(v.x, v.y, v.z); }
    float GetX() const override { return *m_x; }
    float GetY() const override { return *m_y; }
    float GetZ() const override { return *m_z; }
    TVec3 const& GetXYZ() const override;

    void SetXscale(float s) override;
    void SetYscale(float s) override;
    void SetZscale(float s) override { m_scale.z = s; }
    void SetXYZscale(float x, float y, float z) override;
    void SetXYZscale(TVec3 const& v) override { SetXYZscale(v.x, v.y, v.z); }
    float GetXscale() const override { return m_scale.x; }
    float GetYscale() const override { return m_scale.y; }
    float GetZscale() const override { return m_scale.z; }
    TVec3 const& GetXYZscale() const override { return m_scale; }

    void SetXrotation(float r) override { m_rotation.x = r; }
    void SetYrotation(float r) override { m_rotation.y = r; }
    void SetZrotation(float r) override;
    void SetXYZrotation(float x, float y, float z) override;
    void SetXYZrotation(TVec3 const& v) override { SetXYZrotation(v.x, v.y, v.z); }
    float GetXrotation() const override { return m_rotation.x; }
    float GetYrotation() const override { return m_rotation.y; }
    float GetZrotation() const override { return m_rotation.z; }
    TVec3 const& GetXYZrotation() const override { return m_rotation; }

    // Unclamped.
    void SetAlpha(float a) override;
    float GetAlpha() const override;

    // Draws about an anchor of the m_width x m_height image: bits 0-1 pick
    // left, centre or right, bits 2-3 top, middle or bottom. Every code
    // switches the TDrawSpec to its explicit centre; codes 3, 7 and 11 or more
    // leave the centre where it is.
    void SetAnchor(unsigned int code);

    TDrawSpec* GetDrawSpec() const { return m_spec; }

    // Set by the owner from its texture before SetAnchor.
    unsigned int m_height = 0;
    unsigned int m_width = 0;

private:
    // The factor that takes an axis from its old scale to the new one; the
    // new value itself when the old one is 0.
    static float ScaleFactor(float next, float old) { return old == 0.0f ? next : next / old; }

    TDrawSpec* m_spec;
    float* m_x;
    float* m_y;
    float* m_z;
    TVec3 m_scale{1, 1, 1};
    TVec3 m_rotation;
    // What GetXYZ hands out, read from the matrix on every call.
    mutable TVec3 m_position;
};
