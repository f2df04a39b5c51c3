-- Rising embers over the main menu's picture: born along the bottom of the
-- picture (screen x 80 to 720, y 510 to 540), they drift up and sideways,
-- flare, flicker through the ember animation's frames and fade out. Drawn
-- additively, so they glow over the dusk.

SetNumParticles(120)
SetTexture("assets/anims/ember")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)

pPosition:Init(Vec2(fRange(80, 720), fRange(510, 540)))
pVelocity:Init(Vec2(fRange(-12, 12), fRange(-95, -45)))
pLife:Init(fRange(4000, 8000))
pScale:Init(fRange(0.25, 0.65))
-- The frames carry the ember's own colours; the tints only warm or cool it.
pColor:Init(fPick(Color(1, 1, 1, 0), Color(1, 0.8, 0.6, 0), Color(1, 0.9, 0.75, 0)))
pFrame:Init(fRange(0, 8))

-- Motion with a little wander, then the glow over the ember's life.
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(fRange(-40, 40), -4)))
pAge:Anim(pAge + fAge())
pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.1, 1, 0.5, 0.7, 0.4, 0)))
-- Twelve frames a second, round from the last of the eight to the first.
pFrame:Anim(pFrame + fTimeScale(12))
pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
Anim(fExpire(fLess(pLife, pAge)))
