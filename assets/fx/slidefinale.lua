-- The sliding puzzle's painting made whole: warm sparks rise from all over
-- the tray's picture (360 x 360 at 190, 60), curl upwards and fade. They
-- come while the minigame keeps gActive at 1, and burn out after.

SetNumParticles(180)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(Vec2(fRange(190, 550), fRange(60, 420)))
pVelocity:Init(Vec2(fRange(-25, 25), fRange(-110, -40)))
pLife:Init(fRange(600, 1400))
pScale:Init(fRange(0.25, 0.6))
pColor:Init(fPick(Color(1, 0.9, 0.6, 0), Color(1, 0.7, 0.8, 0), Color(1, 1, 0.85, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 40)))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.1, 1, 0.55, 0.6, 0)))
pFrame:Anim(pFrame + fTimeScale(12))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))

gActive = 0
local generator = NewParticleGenerator()

function Update(seconds)
  if gActive ~= 0 then
    CreateParticles(generator(140, seconds * 1000))
  end
end
