-- A puzzle of the workshop is solved: gold and jade sparks burst from the
-- middle of the room and fall away. They come while the finale runs
-- (gActive 1) and stop when it ends.

SetNumParticles(120)
SetTexture("assets/minigames/jadecoin/sparkle.png")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(Vec2(400, 240) + f2dRadius(fRange(0, 30)))
pVelocity:Init(f2dRadius(fRange(60, 240)))
pLife:Init(fRange(700, 1500))
pScale:Init(fRange(0.4, 1.1))
pColor:Init(fPick(Color(1, 0.85, 0.4, 0), Color(0.6, 1, 0.75, 0), Color(1, 1, 0.85, 0)))

pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 160)))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.1, 1, 0.6, 0.8, 0)))
Anim(fExpire(fLess(pLife, pAge)))

gActive = 0
local generator = NewParticleGenerator()

function Update(seconds)
  if gActive ~= 0 then
    CreateParticles(generator(90, seconds * 1000))
  end
end
