-- Sparks shed along the top edge of a sliding dialog panel while it moves:
-- the panel hands its emitter point (dLocus), its width (dWidth) and its
-- point one tick earlier (dPreviousPosition); gEmit is 1 while it slides.
-- Drawn additively, they flare and fade within a second.

SetNumParticles(160)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + Vec2(fRange(0, 1) * dWidth, fRange(-3, 3)))
pVelocity:Init(Vec2(fRange(-30, 30), fRange(-50, -10)))
pLife:Init(fRange(400, 900))
pScale:Init(fRange(0.2, 0.45))
pColor:Init(fPick(Color(1, 0.85, 0.5, 0), Color(1, 0.7, 0.4, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.15, 1, 0.85, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()

function Update(seconds)
  if gEmit == 1 then
    CreateParticles(generator(90, seconds * 1000))
  end
end
