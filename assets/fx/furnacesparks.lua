-- Sparks from the cellar's furnace once it blazes: born in its mouth round
-- the point dLocus, they fly up into the hood, drift, flicker through the
-- ember animation's frames and die out. Drawn additively, so they glow.

SetNumParticles(60)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + Vec2(fRange(-36, 36), fRange(-6, 20)))
pVelocity:Init(Vec2(fRange(-18, 18), fRange(-150, -70)))
pLife:Init(fRange(900, 2200))
pScale:Init(fRange(0.15, 0.4))
pColor:Init(fPick(Color(1, 0.9, 0.6, 0), Color(1, 0.7, 0.35, 0), Color(1, 0.55, 0.25, 0)))
pFrame:Init(fRange(0, 8))

-- Up with a wander, slowing as they cool; bright at once, then fading.
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(fRange(-90, 90), 30)))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.05, 1, 0.5, 0.8, 0.45, 0)))
pFrame:Anim(pFrame + fTimeScale(14))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()

function Update(seconds)
  CreateParticles(generator(14, seconds * 1000))
end
