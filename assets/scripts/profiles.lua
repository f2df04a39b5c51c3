-- The profile screen over the menu: up to five players on the buttons (the
-- slider scrolls a longer list), a new player's name, and Select, Delete
-- (after a question) and Back. A new player starts a new game of their own;
-- a player selected brings their own progress back. With no player yet the
-- screen stays until a name is given.
local serif = "fonts/serif.mvec"
local sans = "fonts/sans.mvec"

-- The menu under the screen greets the player chosen before the screen
-- goes, so that no frame shows the last one's name.
local function Close()
  if SetWelcomeName then
    SetWelcomeName()
  end
  PopModal( "scripts/profiles.lua" )
end

-- A name typed, kept when it is new and the list has room.
local function Create()
  local name = GetLabel( "newname" )
  if name == "" then
    return
  end
  if IsUserNameInUse( name ) then
    SetLabel( "profilenote", GetString( "profile_inuse" ) )
    return
  end
  local before = GetNumUsers()
  CreateNewUser( name )
  if GetNumUsers() == before then
    SetLabel( "profilenote", GetString( "profile_full" ) )
    return
  end
  -- The record in memory is the last player's: the new one starts afresh.
  NewGame()
  Close()
end

-- The player chosen on the buttons, or nil.
local function Chosen()
  local user = GetCurrentSelectedUser()
  if user >= 0 and user < GetNumUsers() then
    return user
  end
end

local function Select()
  local user = Chosen()
  if not user then
    return
  end
  SetCurrentUser( user )
  LoadProfile()
  Close()
end

local function Delete()
  local user = Chosen()
  if not user then
    return
  end
  Confirm( GetString( "profile_delete", Plain( GetSelectedPlayerName() ) ), function()
    DeleteUser( user )
    LoadProfile()
    SetSelectedPlayer()
    SetPlayerChoices()
    EnableWindow( "back", GetNumUsers() > 0 )
  end )
end

-- Named as every screen is: a question closed over it leaves its sparks here.
local t = { name = "gamewindow", x = 0, y = 0, w = 800, h = 600, scrim = true, scrimalpha = 0.75,
  Text{ name = "profiletitle", x = 0, y = 50, w = 800, h = 40, flags = kHAlignCenter,
    font = { serif, 30, { 1, 0.84, 0.45, 1 } }, label = "#" .. GetString( "profile_title" ) },
  Slider{ name = "slider", x = 120, y = 380, w = 160, h = 24, xoffset = 18,
    railtop = "images/slider/railtop.png", railmiddle = "images/slider/railmiddle.png",
    railbottom = "images/slider/railbottom.png",
    graphics = { "images/slider/thumb.png", "images/slider/thumbdown.png", "images/slider/thumbover.png" } },
  MenuButton( "select", 330, 120, GetString( "profile_select" ), { command = Select } ),
  MenuButton( "delete", 330, 172, GetString( "profile_deletebutton" ), { command = Delete } ),
  Text{ name = "newlabel", x = 520, y = 120, w = 240, h = 24, font = { sans, 18, { 0.91, 0.86, 0.75, 1 } },
    label = "#" .. GetString( "profile_new" ) },
  Bitmap{ name = "field", image = "images/ui/field.png", x = 520, y = 150, alpha = true },
  TextEdit{ name = "newname", x = 528, y = 154, w = 204, h = 22, length = 17, utf8 = true,
    font = { sans, 18, { 1, 1, 1, 1 } }, label = "", enablewindow = "create" },
  MenuButton( "create", 550, 194, GetString( "profile_create" ), { command = Create } ),
  Text{ name = "profilenote", x = 480, y = 250, w = 300, h = 24, flags = kHAlignCenter,
    font = { sans, 16, { 0.95, 0.72, 0.5, 1 } }, label = "#" },
  MenuButton( "back", 320, 500, GetString( "profile_back" ), { command = Close } ),
}
for i = 0, kMaxProfileButtons - 1 do
  table.insert( t, MenuButton( "button" .. i, 120, 120 + 50 * i, "" ) )
end
MakeDialog{ SelectPlayerWindow( t ) }
EnableWindow( "create", false )
EnableWindow( "back", GetNumUsers() > 0 )
SetFocus( "newname" )
