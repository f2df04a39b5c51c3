-- The play screen: the location's scenes over the whole window and the bar
-- across the bottom (800x110 at y 490) with the hint jar at the left, the
-- tray of objects in the middle between its two scroll buttons, and the
-- pause button on the right-hand plate. The main flow pushes the modal
-- "gameplay" and reads this file into it; the pause button's press reaches
-- the main flow as a message.
--
-- Positions of the bar's pieces are in the bar's own coordinates; the hint
-- jar, the journal and the objects in the tray are placed on the screen.

local sans = "fonts/sans.mvec"
local serif = "fonts/serif.mvec"
local parchment = { 0.24, 0.14, 0.06, 1 }
local cream = { 1, 0.94, 0.8, 1 }

-- A track of the scenes' music, in the music group.
local function M( name )
  return "music_" .. name .. "?group=1001"
end

-- A scroll or pause button of the bar: three drawn states, a click and a
-- tick as the pointer comes over it.
local function BarButton( name, x, y, image, extra )
  local t = { name = name, x = x, y = y,
    buttongraphics = { image .. ".png", image .. "_down.png", image .. "_over.png" },
    soundclick = "click", soundenter = "tick", alphadisabledfade = 0.35, timedisabledfade = 200 }
  for key, value in pairs( extra or {} ) do
    t[key] = value
  end
  return Button( t )
end

-- A tutorial tip: its box, and the arrow's rest point and direction (in
-- turns, clockwise from pointing right). A point handed over by the play
-- screen replaces the rest point.
local function Tip( name, index, dialogx, dialogy, arrowx, arrowy, rotation )
  return { name = name, index = index, dialogx = dialogx, dialogy = dialogy,
           arrowx = arrowx, arrowy = arrowy, arrowrotation = rotation }
end

MakeDialog{
  Gameplay{ name = "playscreen", x = 0, y = 0, w = 800, h = 600, fadetime = 500,

    -- Times of the screen's own moves, in ms.
    modifiers = { scenetransition = 450, distancehinttoinventoryarc = 60, distancehinttoitemarc = 90,
                  timehinttodestination = 900, timehintshowdestination = 2400, timehintminishow = 20000,
                  timehinttutorialshow = 40000 },

    -- The game's pointers; the play screen chooses among them by name.
    cursordefault = "default", cursorpickup = "pickup", cursorrollover = "rollover",
    cursorinfo = "info", cursorhint = "hint",
    cursors = {
      { name = "default", image = "cursors/normal.png", xcenter = 3, ycenter = 2 },
      { name = "pickup", image = "cursors/use.png", xcenter = 16, ycenter = 16 },
      { name = "rollover", image = "cursors/use.png", xcenter = 16, ycenter = 16 },
      { name = "info", image = "cursors/normal.png", xcenter = 3, ycenter = 2 },
      { name = "hint", image = "cursors/use.png", xcenter = 16, ycenter = 16 },
    },
    animatedcursorinfo = {},

    -- Too many missed clicks lock the pointer for a while: a padlock
    -- shaking along the path file.
    crazyclick = { name = "lock", image = "cursors/lock.png", xcenter = 16, ycenter = 16 },
    crazyclickduration = 3000, cracyclickamount = 6, crazyclicktime = 1500,
    crazyclickpath = "paths/crazyclick.txt",

    -- Tool tips: the name of what lies under the pointer, the hint jar's
    -- state and the contents of an object in the tray.
    -- A box's opacity is "alphascrimmax" times the text's.
    tooltip = { font = { sans, 15, cream }, w = 240, h = 28, timefade = 150, timeinitialwait = 250,
                timevisible = 4000, backgroundcolor = { 0.1, 0.06, 0.03, 1 }, alphascrimmax = 0.8, borderwidth = 8,
                borderheight = 4, minx = 4, miny = 4, maxx = 796, maxy = 486 },
    hinttooltip = { font = { sans, 15, cream }, w = 240, h = 28, timefade = 150, timeinitialwait = 150,
                    timevisible = 3000, backgroundcolor = { 0.1, 0.06, 0.03, 1 }, alphascrimmax = 0.8,
                    borderwidth = 8, borderheight = 4 },
    inventorytooltip = { font = { sans, 15, cream }, w = 220, h = 24, x = 0, y = -70, timeintro = 200,
                         timeoutro = 200, timevisible = 3000, backgroundalpha = 0.8, borderwidth = 8,
                         borderheight = 4, distancebetweenitems = 2 },
    hinttooltipwait = "hint_wait", hinttooltipcharged = "hint_charged", hinttooltipnoitem = "hint_noitem",
    journaltooltip = "journal_tooltip", progressbarleveltooltip = "progress_level",
    hinttooltipx = 20, hinttooltipy = 456,

    -- The hint's sparks on their way and at what they point to.
    particlehinttodestination = "assets/fx/hintsparks.lua",
    particlehintshowdestination = "assets/fx/hintsparks.lua",
    particlehintshowdestinationmini = "assets/fx/hintsparks.lua",

    -- Finishing the location takes a minute off its time.
    completionbonus = 60000,
    hintpenalty = PuzzleSkipPrice(),

    -- The play screen's sounds; a scene's own are in the location script.
    audio = { itemclick = { name = "itemclick", sounds = { "itemclick" } },
              hintclick = { name = "hintclick", sounds = { "hintclick" } },
              itemmiss = "itemmiss", itemappear = "itemappear", itemhover = "itemhover", itemdrop = "itemdrop",
              areaclick = "areaclick", areahilight = "areahilight", areacomplete = "areacomplete",
              crazyclick = "lock", journalclick = "" },
    soundeffectsgroupid = 1000,

    -- Each scene's music, crossfading as the player walks between them;
    -- a dialogue turns it down. A location's two scenes share its two
    -- tracks: the music goes on across a door, and one track crossfades
    -- into the other where a lone track would fade out and in again at
    -- every pass.
    playlist = { location01 = { study = { M "study", M "garden" }, garden = { M "garden", M "study" } },
                 location02 = { office = { M "office", M "quay" }, quay = { M "quay", M "office" } },
                 location03 = { cellar = { M "cellar", M "herbgarden" }, herbgarden = { M "herbgarden", M "cellar" } },
                 -- The compact locations (scripts/compact.lua): one room each, the two tracks in turn.
                 location04 = { room = { M "compact", M "compact2" } },
                 location05 = { room = { M "compact2", M "compact" } },
                 location06 = { room = { M "compact", M "compact2" } },
                 location07 = { room = { M "compact2", M "compact" } },
                 location08 = { room = { M "compact", M "compact2" } },
                 location09 = { room = { M "compact2", M "compact" } },
               },
    playlistinfo = { timefadeout = 1200, timecrossfade = 1600, groupid = { 1001 } },
    timeplaylistdialogfade = 600, volumeplaylistdialogfade = 0.5,

    iteminfo = { imagemask = "_mask", timefound = 350, timevisible = 400, timetoinventory = 800,
                 timefadeaway = 300, distancearc = 90, peakarc = 0.5, rotatefound = 0 },
    areainfo = { imagemask = "_mask", timehilightfade = 500, timehilightfadefast = 150, alphahilightmin = 0.25,
                 timevisible = 400, timecompletefade = 700 },
    inventoryinfo = { imagemask = "_mask", timetouse = 600, rotatetouse = 0, timeunequip = 350, timeequip = 200,
                      scaleequip = 1.15, timevisible = 500, timefadepart = 400, timetomove = 350,
                      silhouettealpha = 0.55, timerolloverglow = 200, timerolloveroffset = 150,
                      offsetrolloverx = 0, offsetrollovery = -6, offsetrolloverstartx = 0,
                      offsetrolloverstarty = 0, offsetalpha = 0.4,
                      barwidth = 52, filltime = 350, bary = 30, barfilly = 0, progressbaralpha = 1,
                      progressbaritemtooltip = "progress_item",
                      frameleft = "hud/invbar_frameleft.png", framecenter = "hud/invbar_framecenter.png",
                      frameright = "hud/invbar_frameright.png", fillleft = "hud/invbar_fillleft.png",
                      fillcenter = "hud/invbar_fillcenter.png", fillright = "hud/invbar_fillright.png",
                      timehover = 400, timetohoverposition = 500, distancehover = 20, timetojournal = 700,
                      scaletojournal = 0.4 },
    inventoryhoverpositionx = 400, inventoryhoverpositiony = 260,
    layerinfo = { fadetime = 600 },
    sceneinfo = { showareadelay = 250, showareapredelay = 150 },

    -- The keeper speaks from the lower left, his words on a parchment
    -- beside his portrait.
    dialogs = {
      groupid = 1004,  -- the voices' group (scripts/splash.lua)
      info = { image = "dialogs/speech.png", bounds = { w = 360, h = 104 }, textx = 210, texty = 70,
               timeslide = 400, distanceslide = 60, timebubblefade = 300, maxbubblefade = 1 },
      keeper = { image = "characters/keeper.png", left = true, y = 480, bubblex = 176, bubbley = 190,
                 font = { serif, 19, parchment }, flags = kHAlignCenter + kVAlignCenter },
    },

    -- The tips for a new player, one bit each in the profile. A tip holds
    -- the scene until its one answer is clicked, so only those come whose
    -- moment leaves nothing else to search: carrying an object to its place
    -- and choosing what a hint is for. The others (the first find, the
    -- first door, the whole object in the bar, the full hint jar, the
    -- journal button) would stop a player in the middle of a search; the
    -- play screen passes over a tip this table does not hold.
    tutorials = {
      info = { fadetime = 350, arrowtime = 450, arrowdist = 14, bounds = { w = 284, h = 104 },
               font = { sans, 17, parchment }, arrowimage = "tutorial/arrow.png", arrowcenterx = 44,
               arrowcentery = 24, dialog = "tutorial/box.png" },
      Tip( "tutorial_itemonarea", 3, 400, 150, 0, 0, 0.25 ),
      -- The play screen hands the hint choice no point: its arrow rests
      -- over the object in the middle of the tray.
      Tip( "tutorial_hintselect", 6, 400, 380, 400, 500, 0.25 ),
    },

    -- The bar.
    GameplayHud{ name = "hud", x = 0, y = 490, w = 800, h = 110,
      background = { image = "hud/bar.png", x = 0, y = 0 },
      foreground = { image = "hud/barfront.png", x = 0, y = 0 },
      progressbar = { image = "hud/progress.png", x = 250, y = 6 },
      hintbackground = { image = "hud/hintback.png", x = 134, y = 22 },
      hintbackgroundfadetime = 400, hintbackgroundtimepulse = 900, hintbackgroundalphapulse = 0.6,
      colorhintbackground = { 0.3, 0.5, 1, 0.5 },
      progressbarcollisionextension = 4,
      inventorybounds = { x = 176, y = 512, w = 448, h = 80 },
      inventoryminhorzgap = 12, inventoryvertplacement = 552, inventoryhidedelay = 80, inventoryminwidth = 80,
      -- The ember jar: frames 0 empty, 1 fill (rows 14 to 74), 2 glow, 3 hilight.
      hint = { image = "hud/hint", x = 64, y = 553, bounds = { x = 0, y = 0, w = 56, h = 84 },
               sourcerect = { x = 0, y = 14, w = 56, h = 60 }, timetocharge = 45000, timepulse = 700,
               timehilight = 200, timetodrain = 900, timedecrease = 1500, timebonus = 600,
               alphaminpulse = 0.35 },
      -- The journal waits on the right-hand plate until the player has one,
      -- up and to the left of the pause button, whose rectangle takes the
      -- clicks first and so must not cover the book.
      journal = { image = "hud/journal", x = 708, y = 538, timehilight = 200, timeopen = 500, timeclose = 400,
                  scaleopen = 1.6 },
      BarButton( "inventoryleft", 138, 36, "hud/left", { command = function() HudLeftClick() end } ),
      BarButton( "inventoryright", 626, 36, "hud/right", { command = function() HudRightClick() end } ),
      BarButton( "pause", 730, 64, "hud/pause" ),
    },
  },
}
