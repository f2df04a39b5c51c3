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

-- What the list shows besides its names: the slider only when there are
-- more players than buttons to scroll through, a line in the empty list,
-- and Back once there is a player to go back with.
local function ShowListState()
  local users = GetNumUsers()
  EnableWindow( "slider", users > kMaxProfileButtons )
  SetLabel( "listnote", users == 0 and GetString( "profile_none" ) or "" )
  EnableWindow( "back", users > 0 )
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
    ShowListState()
  end )
end

local parchment = { 0.91, 0.86, 0.75, 1 }

-- Named as every screen is: a question closed over it leaves its sparks
-- here. The menu stays in sight under the scrim; the screen's own panel
-- carries the list (its sunken ground, the names and the slider beside
-- them), Select and Delete, the new player's field and Back.
local t = { name = "gamewindow", x = 0, y = 0, w = 800, h = 600, scrim = true, scrimalpha = 0.6, scrimtime = 300,
  Bitmap{ name = "sheet", image = "images/ui/sheet.png", x = 50, y = 80, alpha = true },
  Text{ name = "profiletitle", x = 0, y = 96, w = 800, h = 40, flags = kHAlignCenter,
    font = { serif, 30, { 1, 0.84, 0.45, 1 } }, label = "#" .. GetString( "profile_title" ) },
  Bitmap{ name = "well", image = "images/ui/well.png", x = 80, y = 150, alpha = true },
  Text{ name = "listnote", x = 80, y = 150, w = 220, h = 270, flags = kHAlignCenter + kVAlignCenter,
    font = { sans, 17, { 0.72, 0.62, 0.5, 1 } }, label = "#" },
  Slider{ name = "slider", x = 266, y = 162, w = 28, h = 240, xoffset = 14,
    railtop = "images/slider/railtop.png", railmiddle = "images/slider/railmiddle.png",
    railbottom = "images/slider/railbottom.png",
    graphics = { "images/slider/thumb.png", "images/slider/thumbdown.png", "images/slider/thumbover.png" } },
  MenuButton( "select", 320, 162, GetString( "profile_select" ), { command = Select } ),
  MenuButton( "delete", 320, 212, GetString( "profile_deletebutton" ), { command = Delete } ),
  Text{ name = "newlabel", x = 505, y = 158, w = 220, h = 24, font = { sans, 18, parchment },
    label = "#" .. GetString( "profile_new" ) },
  Bitmap{ name = "field", image = "images/ui/field.png", x = 505, y = 188, alpha = true },
  TextEdit{ name = "newname", x = 513, y = 192, w = 204, h = 22, length = 17, utf8 = true,
    font = { sans, 18, { 1, 1, 1, 1 } }, label = "", enablewindow = "create" },
  -- Create as it stands while there is no name to make a player of: the
  -- button faded, taking no clicks. The button itself shows over it once
  -- a name is typed (the field's "enablewindow").
  Bitmap{ name = "createidle", image = "images/ui/button_off.png", x = 535, y = 232, alpha = true },
  Text{ name = "createidlelabel", x = 535, y = 232, w = 160, h = 40, flags = kHAlignCenter + kVAlignCenter,
    font = { "fonts/sans-bold.mvec", 18, { 0.66, 0.55, 0.44, 1 } }, label = "#" .. GetString( "profile_create" ) },
  MenuButton( "create", 535, 232, GetString( "profile_create" ), { command = Create, default = true } ),
  Text{ name = "profilenote", x = 490, y = 284, w = 250, h = 24, flags = kHAlignCenter,
    font = { sans, 16, { 0.95, 0.72, 0.5, 1 } }, label = "#" },
  MenuButton( "back", 320, 458, GetString( "profile_back" ), { command = Close } ),
}
-- The names: one group of buttons, the selected one lit and the others
-- dimmed.
table.insert( t, BeginGroup() )
for i = 0, kMaxProfileButtons - 1 do
  table.insert( t, MenuButton( "button" .. i, 92, 162 + 50 * i, "",
    { type = kRadio, onalpha = 1, offalpha = 0.62 } ) )
end
MakeDialog{ SelectPlayerWindow( t ) }
EnableWindow( "create", false )
ShowListState()
SetFocus( "newname" )
