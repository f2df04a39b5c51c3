// Particle renderers: what a particle is made of (the members a renderer
// defines, their starting values) and how the live particles of a system
// are drawn. T2dParticleRenderer turns each particle into a textured,
// coloured, turned quad in screen space and draws a whole system with one
// vertex draw, one texture and one blend mode.
#pragma once

#include <list>
#include <memory>

#include "nblib/base/str.h"
#include "nblib/base/vec.h"

class TGLDisplayHandler;
class TTexture;
struct TTransformedLitVert;

class TParticleRenderer {
public:
    virtual ~TParticleRenderer() = default;
    virtual void Draw(TVec3 const& origin, float alpha, std::list<float*> const& particles, int poolSize) = 0;
    virtual void SetTexture(std::shared_ptr<TTexture> texture) = 0;
    virtual void SetRendererOption(str name, float const (&values)[4]) = 0;
    // The starting values of a new particle's renderer members.
    virtual float* GetPrototypeParticle() = 0;
    virtual int GetPrototypeParticleSize() = 0;
    // Lua text that allocates the renderer's members, run before a
    // description.
    virtual str GetLuaInitString() = 0;
};

class T2dParticleRenderer : public TParticleRenderer {
public:
    T2dParticleRenderer();
    ~T2dParticleRenderer() override;
    T2dParticleRenderer(T2dParticleRenderer const&) = delete;
    T2dParticleRenderer& operator=(T2dParticleRenderer const&) = delete;

    // Must run between TRenderer::Begin2d and End2d.
    void Draw(TVec3 const& origin, float alpha, std::list<float*> const& particles, int poolSize) override;
    // A texture also sets the quad size to its width and height; null keeps
    // the size.
    void SetTexture(std::shared_ptr<TTexture> texture) override;
    // Only "blendmode" is known.
    void SetRendererOption(str name, float const (&values)[4]) override;
    float* GetPrototypeParticle() override { return mPrototype; }
    int GetPrototypeParticleSize() override { return kPrototypeSize; }
    str GetLuaInitString() override;

    unsigned int GetBlendMode() const { return mBlendMode; }
    TVec2 GetQuadSize() const { return mQuadSize; }
    bool UsesPlainVertices() const { return mPlainVertices; }
    std::shared_ptr<TTexture> const& GetTexture() const { return mTexture; }

    // The vertex buffer and index list all 2D particle renderers share: what
    // the last Draw wrote where the renderer did not batch its quads, for
    // tests and tools.
    static TTransformedLitVert const* GetSharedVertices();
    static unsigned int GetSharedVertexCount();
    static unsigned short const* GetSharedIndices();
    static int GetInstanceCount();

    static constexpr int kPrototypeSize = 10;
    // Member offsets in a particle.
    enum { kPosition = 0, kUp = 2, kScale = 4, kColor = 5, kFrame = 9 };

private:
    // Makes each live particle's quad, at most poolSize of them, and hands
    // it to emit(centre x, centre y, z, the size and up products, colour,
    // texture rectangle); returns how many it made, or -1 as soon as emit
    // answers false.
    template <class Emit>
    int MakeQuads(TVec3 const& origin, float alpha, std::list<float*> const& particles, int poolSize, Emit emit) const;
    // Draws the particles as point sprites where every one is an upright
    // square of the whole texture that the handler takes as a point; false,
    // with nothing drawn, otherwise.
    bool DrawAsPoints(TGLDisplayHandler& handler, TVec3 const& origin, float alpha, std::list<float*> const& particles,
                      int poolSize, unsigned int most);
    // Makes the shared buffer hold at least poolSize quads of the given
    // form; false when it cannot.
    static bool Reserve(int poolSize, int vertsPerQuad);

    unsigned int mBlendMode = 0;
    TVec2 mQuadSize{1.0f, 1.0f};
    float mPrototype[kPrototypeSize];
    std::shared_ptr<TTexture> mTexture;
    bool mPlainVertices = false;
};
