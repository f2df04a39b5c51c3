-- Sparks where a hint points: born around the point dLocus (which the play
-- screen moves along the hint's way), they rise a little, glow and fade.
-- They stop coming once the owner sets gActive to 0.

SetNumParticles(60)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + Vec2(fRange(-14, 14), fRange(-14, 14)))
pVelocity:Init(Vec2(fRange(-30, 30), fRange(-50, -10)))
pLife:Init(fRange(500, 1100))
pScale:Init(fRange(0.3, 0.6))
pColor:Init(fPick(Color(1, 0.95, 0.7, 0), Color(0.8, 0.9, 1, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.1, 1, 0.6, 0.6, 0)))
pFrame:Anim(pFrame + fTimeScale(12))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))

gActive = 0
local generator = NewParticleGenerator()

function Update(seconds)
  if gActive ~= 0 then
    CreateParticles(generator(40, seconds * 1000))
  end
end
