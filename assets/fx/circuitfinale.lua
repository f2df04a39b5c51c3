-- The water circuit solved: cool droplets and warm sparks rise all over the
-- board while gActive is 1.

SetNumParticles(120)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(Vec2(fRange(230, 570), fRange(60, 380)))
pVelocity:Init(Vec2(fRange(-20, 20), fRange(-70, -20)))
pLife:Init(fRange(600, 1400))
pScale:Init(fRange(0.35, 0.8))
pColor:Init(fPick(Color(0.55, 0.85, 1, 0), Color(1, 0.9, 0.6, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.15, 1, 0.6, 0.6, 0)))
pFrame:Anim(pFrame + fTimeScale(12))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))

gActive = 0
local generator = NewParticleGenerator()

function Update(seconds)
  if gActive ~= 0 then
    CreateParticles(generator(90, seconds * 1000))
  end
end
