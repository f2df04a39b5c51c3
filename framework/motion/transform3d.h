// TM_Transform3D: the transform target over a 3D Model (not owned; the
// model must outlive the target). Every setter is the model's own, which
// stores the value and rebuilds the model's matrix; the getters read the
// model's vectors back. Rotations are in radians. Alpha is the model
// material's diffuse alpha, kept between 0 and 1.
#pragma once

#include "framework/motion/transform.h"

class Model;

class TM_Transform3D : public TM_Transform {
public:
    explicit TM_Transform3D(Model* model) : m_model(model) {}

    void SetX(float x) override;
    void SetY(float y) override;
    void SetZ(float z) override;
    void SetXYZ(float x, float y, float z) override;
    void SetXYZ(TVec3 const& v) override;
    float GetX() const override;
    float GetY() const override;
    float GetZ() const override;
    TVec3 const& GetXYZ() const override;

    void SetXscale(float s) override;
    void SetYscale(float s) override;
    void SetZscale(float s) override;
    void SetXYZscale(float x, float y, float z) override;
    void SetXYZscale(TVec3 const& v) override;
    float GetXscale() const override;
    float GetYscale() const override;
    float GetZscale() const override;
    TVec3 const& GetXYZscale() const override;

    void SetXrotation(float r) override;
    void SetYrotation(float r) override;
    void SetZrotation(float r) override;
    void SetXYZrotation(float x, float y, float z) override;
    void SetXYZrotation(TVec3 const& v) override;
    float GetXrotation() const override;
    float GetYrotation() const override;
    float GetZrotation() const override;
    TVec3 const& GetXYZrotation() const override;

    // 0 for anything not above 0 (not-a-number included), 1 above 1.
    void SetAlpha(float a) override;
    float GetAlpha() const override;

    Model* GetModel() const { return m_model; }

private:
    Model* m_model;
};
