-- Glints on the bay at dusk: short flashes of the low sun on the swell,
-- most of them along the sun's road below dLocus (given by the scene),
-- each flaring and gone in a moment, drifting with the water.

SetNumParticles(36)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + Vec2(fRange(-70, 70), fRange(0, 110)))
pLife:Init(fRange(500, 1400))
pScale:Init(fRange(0.18, 0.4))
pColor:Init(fPick(Color(1, 0.9, 0.6, 0), Color(1, 0.8, 0.5, 0), Color(1, 0.95, 0.8, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(Vec2(6, 0)))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.3, 0.9, 0.7, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()

function Update(seconds)
  CreateParticles(generator(14, seconds * 1000))
end
