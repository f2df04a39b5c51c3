-- Green glints round the jade coin: born about the coin's middle (dLocus)
-- within its drawn size (dSize), they drift up and twinkle out; they are
-- as strong as the coin is (dAlpha), so they come and go with it.

SetNumParticles(70)
SetTexture("assets/minigames/jadecoin/sparkle.png")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + f2dRadius(fRange(0.25, 0.6) * fDistance(dSize, Vec2(0, 0))))
pVelocity:Init(Vec2(fRange(-12, 12), fRange(-40, -12)))
pLife:Init(fRange(600, 1400))
pScale:Init(fRange(0.35, 0.9))
pColor:Init(fPick(Color(0.7, 1, 0.8, 0), Color(1, 0.95, 0.7, 0), Color(0.5, 0.95, 0.7, 0)))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.2, 1, 0.5, 0.7, 0) * dAlpha))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()

function Update(seconds)
  CreateParticles(generator(30, seconds * 1000))
end
