-- The keeper's journal. The play screen runs this script with itself as
-- parent when a location loads and keeps the window as its journal: the
-- journal button of the bar opens it as a book (the entries of the
-- locations played so far, the goals of this one, the time played), and
-- at the end of each of the first seven locations it runs as a puzzle in
-- which the torn page of the location is put back together.
--
-- The book lies open in the middle of the screen (book.png, 760 x 440,
-- drawn by its middle at 400, 300): the left page spans x 50 to 392, the
-- right page x 408 to 750, both y 100 to 500. Headers and page numbers are
-- placed by their middle (their text is centred), the bodies by their
-- top-left corner. The torn page goes on the right page (480, 160, 200 x
-- 258); the pieces are scattered over the left page's lower half.

local serif, sans = "fonts/serif.mvec", "fonts/sans.mvec"
local ink, faded = { 0.23, 0.13, 0.05, 1 }, { 0.42, 0.27, 0.12, 1 }
-- The torn pages drawn so far, by location: each a page of its own
-- (minigames/journal/pageNN.png, its pieces tornNN) torn along the one
-- layout (scripts/minigames/journal/torn01.lua, the tears of torn01.svg); a
-- location without its own (one being written) mends location 1's.
local pages = { "01", "02", "03" }
for location = 4, 7 do pages[location] = "0" .. location end  -- the compact locations' rooms
local page = pages[GetCurrentLocation( false )] or pages[1]
local layout = "01"

-- A button of the book or the puzzle: three drawn states (as the bar's
-- buttons give them), faded while disabled (PictureButton, scripts/mainloop.lua).
local function JournalButton( name, x, y, image, command )
  return PictureButton( name, x, y, "minigames/journal/" .. image, command )
end

MakeDialog{
  MinigameJournal{ name = "journal", x = 0, y = 0, w = 800, h = 600,

    -- --- What every minigame has ---
    modifiers = { scrimfadetime = 450, scrimfademax = 0.7, windowfadetime = 400, buttonmovedelay = 80,
                  buttonmovedistance = 60, buttonmovetime = 350 },
    scrim = "minigames/journal/scrim.png",
    windowsprite = { sprite = "minigames/journal/book_puzzle.png", xcenter = 380, ycenter = 220 },
    hintpenalty = PuzzleSkipPrice(),
    dialogintro = "intro", dialogcomplete = "complete",
    finale = { particlescript = "assets/fx/journalglow.lua", particlelength = 2000, timefinaletext = 600 },
    completionbonus = { font = { serif, 26, { 1, 0.84, 0.45, 1 } }, text = GetString( "journal_bonus" ),
                        x = 400, y = 60, w = 500, h = 40, flags = 5 },
    skipbar = { barx = 22, bary = 40, barwidth = 100, barfilly = 2, timetofillmin = 60000, timetofillinc = 15000,
                timebarfade = 400, frameleft = "hud/invbar_frameleft.png", framecenter = "hud/invbar_framecenter.png",
                frameright = "hud/invbar_frameright.png", fillleft = "hud/invbar_fillleft.png",
                fillcenter = "hud/invbar_fillcenter.png", fillright = "hud/invbar_fillright.png" },

    -- --- The puzzle ---
    lockcorrectpieces = true, returnpiecesonmiss = true, timetoholdpiece = 250, skippiecedelay = 180,
    pieces = {}, slots = {},
    playfield = { { x = 408, y = 100, w = 342, h = 400 } },
    pieceinfo = { image = "minigames/journal/torn" .. page, movetime = 300, timehilight = 350,
                  maxalphahilight = 0.35, minalphahilight = 0.1,
                  timepickedup = 140, xoffsetpickedup = -6, yoffsetpickedup = -10, shadowalpha = 0.45 },
    slotinfo = { validdistance = 34, rejectincorrectpieces = true },
    piecescript = "scripts/minigames/journal/torn" .. layout .. ".lua",
    piecefield = { x = 50, y = 300, w = 342, h = 205 },
    soundplace = { name = "journalplace", sounds = { "itemdrop" } },
    sounddrop = { name = "journaldrop", sounds = { "tick" } },
    soundpickup = { name = "journalpickup", sounds = { "itemclick" } },

    -- --- The book ---
    dialogtexture = "minigames/journal/book.png",
    fadetime = 220,
    journaldestinationx = 736, journaldestinationy = 553, journalscale = 0.08,
    pagetextalpha = 0.92,
    lefttext = { x = 78, y = 158, w = 290, h = 300 },
    righttext = { x = 436, y = 158, w = 290, h = 300 },
    lefttextfont = { serif, 17, ink },
    righttextfont = { serif, 17, ink },
    headerfont = { serif, 24, faded },
    pagenumberfont = { serif, 14, faded },
    lefttextheader = { x = 221, y = 130, w = 300, h = 32 },
    righttextheader = { x = 579, y = 130, w = 300, h = 32 },
    leftpagetext = { x = 221, y = 482, w = 100, h = 20 },
    rightpagetext = { x = 579, y = 482, w = 100, h = 20 },
    timetext = { font = { serif, 20, { 1, 0.9, 0.7, 1 } }, x = 400, y = 552, w = 500, h = 28, flags = 5 },
    pagesprite = { x = 480, y = 160, sprite = "minigames/journal/page" .. page .. ".png" },
    journalentrymask = "journal_%02d_%02d",
    fullpagemask = "minigames/journal/page%02d.png",
    leftheader = GetString( "journal_leftheader" ),
    rightheader = GetString( "journal_rightheader" ),
    stringtimeplayed = GetString( "journal_timeplayed" ) .. " %s",
    -- The goals page: "Hang the Old lantern on the Lantern post." (the
    -- spaces round the words are added here: the string table keeps none).
    goalentrybeginning1 = GetString( "goal_begin1" ) .. " ",
    goalentrybeginning2 = GetString( "goal_begin2" ) .. " ",
    goalentrybeginning3 = GetString( "goal_begin3" ) .. " ",
    goalentryprearea1 = " " .. GetString( "goal_prearea1" ) .. " ",
    goalentryprearea2 = " " .. GetString( "goal_prearea2" ) .. " ",
    goalentryprearea3 = " " .. GetString( "goal_prearea3" ) .. " ",
    goalentrypostarea = GetString( "goal_postarea" ),
    goalentrysep = GetString( "goal_sep" ) .. " ",
    goalentryseplast = " " .. GetString( "goal_seplast" ) .. " ",
    goalinventorybeginning = "",
    goalinventoryend = GetString( "goal_invend" ),
    goalinventorysingle = "_one",
    goalinventoryplural = "_many",
    goalentrycolor = "#7a1e10",

    -- The book's buttons (hidden while the puzzle plays)...
    JournalButton( "journalprevious", 66, 458, "previous", function() PageLeft() end ),
    JournalButton( "journalnext", 690, 458, "next", function() PageRight() end ),
    JournalButton( "journalclose", 704, 104, "close", function() JournalClose() end ),
    -- ... and the puzzle's help and skip (hidden while the book is open),
    -- below the book.
    JournalButton( "help", 330, 596, "help", function() ShowHelp() end ),
    JournalButton( "exit", 426, 596, "skip", function() SkipMinigame() end ),

    MinigameTutorial{ name = "tutorial", x = 0, y = 0, w = 800, h = 600, dialog = "dialogs/dialog.png",
                      dialogx = 400, dialogy = 300, tutorialtext = GetString( "journal_help" ), fadetime = 250,
                      bounds = { x = 30, y = 30, w = 340, h = 120 }, font = { serif, 20, { 1, 0.9, 0.7, 1 } },
      JournalButton( "ok", 378, 360, "close", function() HideMinigameTutorial( "ok" ) end ) },
  },
}

-- The keeper's words when the puzzle starts and when the page is whole.
dialogs = KeeperLines( "journal" )
