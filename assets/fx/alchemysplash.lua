-- A drop landing behind the alchemy rack: a quick spray of sparks round the
-- point dLocus (given by each vial), thrown up and falling back. The vial
-- sets gActive to 1 as its drop lands; the burst switches itself off.

SetNumParticles(60)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + Vec2(fRange(-8, 8), fRange(-4, 4)))
pVelocity:Init(Vec2(fRange(-70, 70), fRange(-160, -60)))
pLife:Init(fRange(350, 700))
pScale:Init(fRange(0.2, 0.45))
pColor:Init(fPick(Color(1, 0.95, 0.8, 0), Color(0.8, 1, 0.9, 0), Color(1, 0.8, 0.6, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 320)))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.05, 1, 0.5, 0.9, 0)))
pFrame:Anim(pFrame + fTimeScale(12))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))

gActive = 0
local generator = NewParticleGenerator()
-- Frames of the burst so far: it lasts eight.
local burst = 0

function Update(seconds)
  if gActive ~= 0 then
    CreateParticles(generator(300, seconds * 1000))
    burst = burst + 1
    if burst >= 8 then
      gActive = 0
      burst = 0
    end
  end
end
