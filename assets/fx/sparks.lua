-- Sparks of the ember animation, drawn additively so that they glow, as
-- several particle scripts have them (alchemysplash.lua, circuitfinale.lua,
-- furnacesparks.lua, hintsparks.lua, jigsawfinale.lua, meditatefinale.lua,
-- slidefinale.lua). Such a script runs this file (dofile(
-- "assets/fx/sparks.lua" )) and calls Sparks with its own numbers; this
-- file alone makes no particles.
--   count: the most alive at once; rate: how many are born a second;
--   position, velocity: where each is born and its speed (values, pixels
--     and pixels a second);
--   life, scale: { least, most } (ms, times the picture);
--   colours: a list of colours, one of which each takes;
--   pull: added to the velocity each second (a value; none when nil);
--   fade: fFade's keys of the opacity over the life;
--   framespeed: frames of the animation a second (it has eight);
--   always: born whatever gActive says; else only while the owner keeps
--     gActive at 1, and with burst, for that many frames, after which the
--     burst switches itself off.
function Sparks( s )
  SetNumParticles(s.count)
  SetTexture("assets/anims/ember")
  SetBlendMode(kBlendAdditiveAlpha)

  pVelocity = Allocate(2)
  pAge = Allocate(1)
  pLife = Allocate(1)

  pPosition:Init(s.position)
  pVelocity:Init(s.velocity)
  pLife:Init(fRange(s.life[1], s.life[2]))
  pScale:Init(fRange(s.scale[1], s.scale[2]))
  pColor:Init(fPick(unpack(s.colours)))
  pFrame:Init(fRange(0, 8))

  pPosition:Anim(pPosition + fTimeScale(pVelocity))
  if s.pull then
    pVelocity:Anim(pVelocity + fTimeScale(s.pull))
  end
  pAge:Anim(pAge + fAge())
  pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, unpack(s.fade))))
  pFrame:Anim(pFrame + fTimeScale(s.framespeed))
  pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)
  Anim(fExpire(fLess(pLife, pAge)))

  local generator = NewParticleGenerator()
  if s.always then
    function Update(seconds)
      CreateParticles(generator(s.rate, seconds * 1000))
    end
    return
  end
  gActive = 0
  -- Frames of the burst so far.
  local burst = 0
  function Update(seconds)
    if gActive ~= 0 then
      CreateParticles(generator(s.rate, seconds * 1000))
      if s.burst then
        burst = burst + 1
        if burst >= s.burst then
          gActive = 0
          burst = 0
        end
      end
    end
  end
end
