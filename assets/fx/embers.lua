-- Rising embers over the title picture (640 x 400): born below its bottom
-- edge, they drift up and sideways, flare, and fade out. Drawn additively,
-- so they glow over the dusk.

SetNumParticles(120)
SetTexture("ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(Vec2(fRange(0, 640), fRange(410, 440)))
pVelocity:Init(Vec2(fRange(-12, 12), fRange(-95, -45)))
pLife:Init(fRange(4000, 8000))
pScale:Init(fRange(0.5, 1.25))
pColor:Init(fPick(Color(1, 0.55, 0.15, 0), Color(1, 0.4, 0.1, 0), Color(1, 0.75, 0.35, 0)))

-- Motion with a little wander, then the glow over the ember's life.
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(fRange(-40, 40), -4)))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.1, 1, 0.5, 0.7, 0.4, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()

function Update(seconds)
  CreateParticles(generator(18, seconds * 1000))
end
