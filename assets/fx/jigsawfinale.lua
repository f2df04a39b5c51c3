-- The workshop jigsaw made whole: golden sparks rise from all over the
-- picture in the tray (300 x 300 round 400, 240), drift up, glow and fade.
-- They come while the minigame keeps gActive at 1, and burn out after.

SetNumParticles(160)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(Vec2(fRange(250, 550), fRange(90, 390)))
pVelocity:Init(Vec2(fRange(-40, 40), fRange(-90, -30)))
pLife:Init(fRange(700, 1500))
pScale:Init(fRange(0.3, 0.7))
pColor:Init(fPick(Color(1, 0.95, 0.7, 0), Color(1, 0.8, 0.5, 0), Color(1, 1, 0.9, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 30)))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.1, 1, 0.6, 0.6, 0)))
pFrame:Anim(pFrame + fTimeScale(12))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))

gActive = 0
local generator = NewParticleGenerator()

function Update(seconds)
  if gActive ~= 0 then
    CreateParticles(generator(120, seconds * 1000))
  end
end
