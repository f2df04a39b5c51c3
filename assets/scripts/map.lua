-- The journey between two locations: the large map of the country with a
-- seal on every finished location, a zoom onto the coming one while the
-- regional map fades in, the coach crossing it while the road is drawn,
-- then ContinueMap (scripts/mainloop.lua), which opens the location. The
-- end of a location opens it over the play screen (body 'skipintro'); that
-- map fades in over the play screen and opens the full map (body
-- 'startfull'); the main flow opens it on its own (no body); a location
-- left early swaps it in for the play screen. A "fadeout" command leaves at
-- once with it. Skip goes straight on; Menu pauses the journey. The art is
-- drawn from assets/art/map/map.svg, which places the locations as below.
local dialog = gDialogTable or {}
gDialogTable = nil

-- The locations on the large map (x, y), the road to each coming from the
-- left (6) or the right (7), and the caption of its journey.
local places = {
  { 150, 440, 6, "The road to Saltmere" },
  { 250, 350, 6, "The road to Brackenford" },
  { 350, 430, 6, "The road to Thornwick" },
  { 420, 290, 6, "The road to Wyrmwood Light" },
  { 530, 370, 6, "The road to Ashby Landing" },
  { 560, 220, 6, "The road to Hollowmill" },
  { 670, 300, 6, "The road to Larkspire" },
  { 640, 140, 7, "The road to Greymoor Gardens" },
  { 730, 80, 6, "The road to Emberwick Keep" },
}

local dots, locations = {}, {}
for number, place in ipairs( places ) do
  local key = string.format( "location%02d", number )
  dots[key] = { x = place[1], y = place[2] }
  locations[key] = {
    travel = "road", largecenterx = place[1], largecentery = place[2], scalemaplarge = 2,
    pathx = 0, pathy = 0, direction = place[3],
    text = {
      { x = 400, y = 60, w = 380, h = 40, flags = 5, text = place[4], dropshadowoffset = 1,
        dropshadowcolor = { 1, 0.95, 0.8, 0.6 }, font = { "fonts/serif.mvec", 26, { 0.32, 0.18, 0.08, 1 } } },
    },
  }
end

MakeDialog{
  Map{ name = "gamewindow", x = 0, y = 0, w = 800, h = 600,
    fade = true, fadetime = 600, skipintro = dialog.body == "skipintro" or dialog.fadeout ~= nil,
    fadeout = dialog.fadeout,
    dot = "images/map/dot.png", largemap = "images/map/large.png", path = "images/map/route%02d.png",
    dots = dots, locations = locations,
    travel = {
      road = {
        map = "images/map/region%02d.png", traveltime = 5200, traveldelaytime = 1200, layerfadetime = 700,
        spacetravelx = 20,
        foreground = { image = "images/map/compass.png", x = 670, y = 330 },
        -- The coach crosses the region along the road at the map's foot
        -- (its wheels at y 540 in the ruts): the journey's own route is
        -- drawn on the map meanwhile.
        background = { image = "images/map/road.png", x = 0, y = 526 },
        travel = { image = "images/map/carriage.png", xcenter = 60, ycenter = 79, midpointx = 400, y = 540,
                   timesecondary = 700, oscillateamount = 1.5, rotateamount = 0.006 },
      },
    },
    modifiers = { timeshowlargemap = 2200, timemapcrossfade = 1800, timescreenfade = 1000,
                  musicfadetosmallmap = 800, musicfadetotravel = 800, musicfadevolume = 0.6 },
    playlist = { playlisttrack = "music_garden?group=1001", timefadeout = 1200, timecrossfade = 1600,
                 groupid = { 1001 } },
    MenuButton( "skip", 24, 548, GetString( "skip" ), { command = function() MapButtonPress() end } ),
    MenuButton( "menu", 616, 548, GetString( "menu_menu" ),
      { command = function() PauseDialog( PauseMap, ResumeMap ) end } ),
  },
}
