-- The dialog library of the window script. It runs once in the GUI state
-- when the window script is built and gives screen and dialog scripts their
-- vocabulary: constants, description commands that build window trees from
-- nested tables, default styles, and the waiting protocol through which a
-- script (running as the state's main coroutine) waits for window messages
-- and runs modal dialogs.
--
-- It is built into the program as a precompiled chunk; this file is its
-- source.

LUA_PATH = "?;../?;../../?"

-- Alignment (the "align" key): horizontal plus vertical.
kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8

-- Button kinds.
kPush = 0
kToggle = 1
kRadio = 2

kAllLayers = -1

-- Special coordinates: centred in the parent, as large as the parent allows.
kCenter = 80000
kMax = 160000

kDefault = 128

kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

-- Message types.
kGeneric = 0
kCloseWindow = kGeneric + 1
kDefaultAction = kCloseWindow + 1
kButtonPress = kDefaultAction + 1
kPressAnyKey = kButtonPress + 1
kQuitNow = kPressAnyKey + 1
kModalClosed = kQuitNow + 1
kTextEditChanged = kModalClosed + 1
kCommandOnly = kTextEditChanged + 1
kSliderValChanged = kCommandOnly + 1
kSliderMouseUp = kSliderValChanged + 1
kSliderPageUp = kSliderMouseUp + 1
kSliderPageDown = kSliderPageUp + 1
kUserMessageBase = 1000

-- Names of game-state and configuration values.
kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"
kMaxLevel = "maxlevel"
kCheatMode = "cheatmode"
kComputerId = "computerid"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

-- The library's state.
gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}

-- Colours: bytes 0..255 or fractions 0..1; alpha defaults to opaque.
function Color(r, g, b, a)
  if not a then
    a = 255
  end
  return { r / 255, g / 255, b / 255, a / 255 }
end

function FColor(r, g, b, a)
  if not a then
    a = 1
  end
  return { r, g, b, a }
end

function Push(window)
  table.insert(gParent, 1, window)
end

function Pop()
  table.remove(gParent, 1)
end

-- Building windows --------------------------------------------------------

-- Creates one window from its description: the window, then its children,
-- then the current window goes back to the parent. A description whose type
-- creates nothing builds nothing.
function DoWindow(t)
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  if GenericCreate(t) then
    MakeDialog(t)
    PopWindow()
  end
end

function DoDialogCommand(index, command)
  command()
end

-- Runs a description in the current window. Style commands inside it reach
-- only the rest of that description.
function MakeDialog(t)
  local style = gCurrentDefaultStyle
  if t.name and t.name ~= "" then
    SetWindowName(t.name)
  end
  table.foreachi(t, DoDialogCommand)
  typename = t.typename
  gCurrentDefaultStyle = style
  if typename ~= nil then
    PostCreate(t, typename)
  end
end

-- Called by every window-type constructor; scripts may replace it.
function Creating(typename, t)
end

function SetBeginGroup()
  gBeginGroup = 1
end

function BeginGroup()
  return function() SetBeginGroup() end
end

-- A key of a description, else of the default style and its parent chain.
function GetTag(t, key, traverse)
  local value = t[key]
  if value then
    return value
  end
  if traverse == nil then
    return GetTag(gCurrentDefaultStyle, key, true)
  end
  if t.parent then
    return GetTag(t.parent, key, true)
  end
  return nil
end

function SetDefaultStyle(style)
  gCurrentDefaultStyle = style
end

function SetStyle(style)
  return function() SetDefaultStyle(style) end
end

function AppendStyle(style)
  return function()
    style.parent = gCurrentDefaultStyle
    SetDefaultStyle(style)
  end
end

function SetFocus(name)
  RealSetFocus(name)
end

function SetDefault(value)
  return function() end
end

-- n points spread evenly over an extent, ends excluded.
local function Distribute(n, extent)
  local out = {}
  for i = 1, n do
    out[i] = i / (n + 1) * extent
  end
  return out
end

function DistributeX(n)
  divisor = n + 1
  d = Distribute(n, gDialogWidth)
  return d
end

function DistributeY(n)
  return Distribute(n, gDialogHeight)
end

function SelectLayer(layer)
  return function() DoSelectLayer(layer) end
end

-- Children without a window of their own.
function Group(t)
  return function() MakeDialog(t) end
end

function FitToChildren()
  return function() DoFitToChildren() end
end

function CustomCreator()
end

-- Waiting -----------------------------------------------------------------

-- The waiting primitive. Queued messages come first, the newest first;
-- otherwise the script waits for a message, or for delay milliseconds when a
-- delay is given. A command that came with the wake-up (or else the newest
-- queued command) is run and its result kept in gYieldResult.
function WaitForMessage(delay, deferQueue)
  if deferQueue == nil and table.getn(gMessageQueue) > 0 then
    message = table.remove(gMessageQueue)
    return message
  end
  local m, command
  if delay then
    m, command = HandleGetMessage(delay)
  else
    m, command = HandleGetMessage()
  end
  if command then
    gYieldResult = command()
  elseif table.getn(gCommandQueue) > 0 then
    local queued = table.remove(gCommandQueue)
    gYieldResult = queued()
  end
  return m
end

function Yield()
  return coroutine.yield()
end

-- Returns once the modal with this id has closed. A close that arrived
-- during an inner wait is remembered in gClosedWindows and not lost.
function WaitForCloseMessage(id)
  while true do
    local m = WaitForMessage()
    if m then
      gLastMessage = m
      if m.type == kModalClosed then
        if m.name == id then
          return
        end
        gClosedWindows[m.name] = true
      end
    end
    if gClosedWindows[id] then
      gClosedWindows[id] = nil
      return
    end
  end
end

-- Discards pending input.
function FlushMessages()
  while HandleGetMessage(1) do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

-- Waits time milliseconds; messages that arrive meanwhile are delivered
-- afterwards. With waitForKey a key press or click ends the wait.
function Pause(time, waitForKey)
  local finish = GetTimer() + time
  while GetTimer() < finish do
    local m = WaitForMessage(finish - GetTimer(), true)
    if m then
      if waitForKey and m.type == kPressAnyKey then
        return
      end
      table.insert(gMessageQueue, m)
    end
  end
end

-- Modal dialogs -----------------------------------------------------------

function ReadFile(file)
  return dofile("assets/" .. file)
end

function ModalReturn(value)
  gReturnValue = value
end

-- The value returned by the dialog, taken once.
local function TakeReturnValue()
  local value = gReturnValue
  gReturnValue = nil
  return value
end

function DoModal(file)
  local id = PushModal(file)
  ReadFile(file)
  DoFitToChildren()
  WaitForCloseMessage(id)
  return TakeReturnValue()
end

function DoMainWindow(file)
  PushModal(file)
  local depth = GetWindowDepth()
  ReadFile(file)
  DoFitToChildren()
  while true do
    local m = WaitForMessage()
    if m then
      gLastMessage = m
    end
    if GetWindowDepth() < depth then
      return
    end
  end
end

function DisplayDialog(t)
  local script = t[1]
  if not script or script == "" then
    DebugOut("DisplayDialog called with empty script; aborting")
    return
  end
  local id = PushModal(script)
  gDialogTable = t
  ReadFile(script)
  WaitForCloseMessage(id)
  return TakeReturnValue()
end

function CloseWindow(value)
  PostMessage(CreateCloseMessage())
  if value then
    ModalReturn(value)
  end
end

function PopModal(name)
  DoPopModal(name)
end

-- Replaces the top modal's contents.
function SwapToModal(file)
  ClearModalChildren()
  ReadFile(file)
  DoFitToChildren()
end

-- A movie, or else an image, shown until it ends, the time is up or a key
-- is pressed. The modal it pushes is always popped again.
function DisplaySplash(movie, image, time)
  local id = PushModal("DisplaySplash")
  local translate = GetTag({}, "translate") or false
  local allowInput = GetTag({}, "allowInput") or false
  local disableAbort = GetTag({}, "disableAbort") or false
  inMovie = StartMovie(movie, translate, allowInput)
  local finish = GetTimer() + time
  if not inMovie then
    local overlay = GetTag({}, "splashoverlay") or Group({})
    if not image or image == "" then
      PopModal(id)
      return
    end
    MakeDialog({ Bitmap({ name = "splashimage", image = image, autoscale = true, overlay }) })
    UpdateWindow()
    Pause(50)
    UpdateWindow()
    Pause(50)
  end
  if inMovie or ImageLoaded("splashimage") then
    while true do
      local m = WaitForMessage(1)
      if not inMovie and GetTimer() >= finish then
        break
      end
      if m then
        if m.type == kCloseWindow then
          break
        end
        if m.type == kModalClosed then
          if m.name == id then
            break
          end
          gClosedWindows[m.name] = true
        end
        if m.type == kPressAnyKey and not disableAbort then
          break
        end
      end
      if inMovie and not IsMoviePlaying() then
        break
      end
    end
  end
  if inMovie then
    StopMovie()
  end
  PopModal(id)
end

-- Small wrappers ----------------------------------------------------------

function GetString(id, p1, p2, p3, p4, p5)
  return _GetString(id, p1 or "", p2 or "", p3 or "", p4 or "", p5 or "")
end

function SetBitmap(name, image, scale)
  if scale == nil then
    scale = 1
  end
  _SetBitmap(name, image, scale)
end

function SetState(key, value)
  if value == true then
    value = 1
  elseif value == false then
    value = 0
  end
  _SetState(tostring(key), tostring(value))
end

function RegisterHotkey(hotkey, button)
  if hotkey and button then
    _RegisterHotkey(hotkey, button)
  end
end
