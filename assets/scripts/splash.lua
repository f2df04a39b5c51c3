-- The splash: the branding card (screenbranding.png at the top of the
-- assets), then the developer's mark flying together pixel by pixel to its
-- jingle over the candlelight that fades in behind it, the copyright line,
-- and a fade to black; a click or a key shortens it. Meanwhile it makes the
-- volume groups the content plays in, under the music (1001) and effects
-- (1000) groups: 1002 the story panels' music, 1003 the splash's jingle,
-- 1004 the voices (under the effects level, whole: the music is mixed
-- quiet enough for them to clear it); and it loads the main menu's pictures and sounds, one a frame. Then the
-- main menu takes its place (scripts/mainmenu.lua).
gSplashOn = true
MakeDialog{
  SplashScreen{ name = "splash", x = 0, y = 0, w = 800, h = 600,
    soundgroups = { music = { 1002, 1.0 }, sfx = { 1003, 1.0, 1004, 1.0 } },
    publisherduration = 1800, publisheroutro = 600,
    quillfenintro = 2600, quillfenduration = 1600, quillfenoutro = 700,
    screen1 = "images/splash/logo.png", screen2 = "images/splash/glow.png",
    soundlogo = "jingle?group=1003",
    assets = {
      graphics = { "images/backdrop.png", "images/title.png", "images/ui/button.png", "images/ui/button_down.png",
                   "images/ui/button_over.png", "images/ui/button_mask.png", "anims/ember.png", "anims/firefly.png" },
      -- In the groups the menu plays them in: the first to add a sound
      -- chooses its group.
      audio = { "music?group=1001", "click", "tick" },
    },
    Text{ name = "copyright", x = 0, y = 560, w = 800, h = 24, flags = kHAlignCenter,
      font = { "fonts/sans.mvec", 14, { 0.85, 0.75, 0.6, 1 } }, label = "#" .. GetString( "copyright" ) },
  },
}
