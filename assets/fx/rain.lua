-- Rain over the garden: drops born along the top edge round the point
-- dLocus fall fast and a little aslant, the nearer ones larger, and vanish
-- at a random height as if into the beds. The layer of streaks behind them
-- is the far rain; these are the near drops.

SetNumParticles(160)
SetTexture("assets/location03/raindrop")
SetBlendMode(kBlendNormal)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(dLocus + Vec2(fRange(-440, 460), fRange(-30, 0)))
pVelocity:Init(Vec2(fRange(-80, -60), fRange(650, 850)))
pLife:Init(fRange(350, 700))
pScale:Init(fRange(0.5, 1.1))
pColor:Init(fPick(Color(0.85, 0.92, 1, 0), Color(0.75, 0.85, 0.95, 0)))
-- Each drop leans the way it falls.
pUp:Init(Vec2(-0.09, -1))

pPosition:Anim(pPosition + fTimeScale(pVelocity))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.1, 0.55, 0.7, 0.5, 0.2, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local generator = NewParticleGenerator()

function Update(seconds)
  CreateParticles(generator(140, seconds * 1000))
end
