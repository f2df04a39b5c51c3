-- Dust in the office's shafts of sun: motes born along the beams from the
-- window (dLocus, given by the scene, is where the beams reach the floor's
-- middle), drifting slowly down and sideways, catching the light and
-- losing it again. Drawn additively, small and faint: the ember's soft
-- glow, warm in the sun.

SetNumParticles(40)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

-- Over the beams: from the window down towards dLocus.
pPosition:Init(dLocus + Vec2(fRange(-220, 60), fRange(-280, 0)))
pVelocity:Init(Vec2(fRange(-5, 5), fRange(1, 6)))
pLife:Init(fRange(4000, 8000))
pScale:Init(fRange(0.08, 0.16))
pColor:Init(fPick(Color(1, 0.98, 0.85, 0), Color(1, 0.92, 0.75, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(fRange(-4, 4), fRange(-3, 3))))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.3, 0.55, 0.4, 0.35, 0.3, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()

function Update(seconds)
  CreateParticles(generator(6, seconds * 1000))
end
