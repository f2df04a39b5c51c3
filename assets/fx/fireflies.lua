-- Fireflies over the garden's lawn: born around the point dLocus (given by
-- the scene), they drift slowly, wander, glow up and dim again, and turn
-- through the firefly animation's frames. Drawn additively, so they shine
-- in the moonlit dark.

SetNumParticles(24)
SetTexture("assets/anims/firefly")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + Vec2(fRange(-260, 260), fRange(-70, 50)))
pVelocity:Init(Vec2(fRange(-14, 14), fRange(-10, 6)))
pLife:Init(fRange(3000, 6000))
pScale:Init(fRange(0.3, 0.55))
pColor:Init(fPick(Color(1, 1, 0.8, 0), Color(0.85, 1, 0.6, 0), Color(1, 0.9, 0.6, 0)))
pFrame:Init(fRange(0, 6))

-- A slow wander, and the glow rising and falling twice over a life.
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(fRange(-20, 20), fRange(-20, 20))))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.15, 0.9, 0.25, 0.25, 0.2, 0.9, 0.4, 0)))
pFrame:Anim(pFrame + fTimeScale(8))
pFrame:Anim(pFrame - fLessEqual(6, pFrame) * 6)
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()

function Update(seconds)
  CreateParticles(generator(5, seconds * 1000))
end
