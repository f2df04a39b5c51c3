-- The journal's finale: golden motes rising over the mended page (its
-- middle at 580, 289 on the screen) while it fades in. They stop coming once
-- the owner sets gActive to 0.

SetNumParticles(90)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(Vec2(fRange(480, 680), fRange(170, 420)))
pVelocity:Init(Vec2(fRange(-10, 10), fRange(-45, -15)))
pLife:Init(fRange(700, 1600))
pScale:Init(fRange(0.25, 0.5))
pColor:Init(fPick(Color(1, 0.9, 0.6, 0), Color(1, 0.8, 0.45, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.15, 0.9, 0.6, 0.6, 0)))
pFrame:Anim(pFrame + fTimeScale(10))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))

gActive = 0
local generator = NewParticleGenerator()

function Update(seconds)
  if gActive ~= 0 then
    CreateParticles(generator(60, seconds * 1000))
  end
end
