-- The meditation game's end: soft golden motes drift slowly down over the
-- shrine (the hall at 50..750, 50..490), swaying as they fall, and fade.
-- They come while the minigame keeps gActive at 1, and settle after.

SetNumParticles(120)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(Vec2(fRange(80, 720), fRange(40, 200)))
pVelocity:Init(Vec2(fRange(-20, 20), fRange(20, 60)))
pLife:Init(fRange(1200, 2400))
pScale:Init(fRange(0.3, 0.7))
pColor:Init(fPick(Color(1, 0.85, 0.5, 0), Color(1, 0.95, 0.8, 0), Color(0.95, 0.7, 0.9, 0)))
pFrame:Init(fRange(0, 8))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.2, 0.9, 0.7, 0.6, 0)))
pFrame:Anim(pFrame + fTimeScale(8))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))

gActive = 0
local generator = NewParticleGenerator()

function Update(seconds)
  if gActive ~= 0 then
    CreateParticles(generator(70, seconds * 1000))
  end
end
