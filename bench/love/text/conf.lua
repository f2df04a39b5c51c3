-- The peer's side of bench/text.sh: the window of bench/render/text_frames
-- (1220 x 820, no vertical sync) and only the modules the frames use.
function love.conf(t)
    t.window.title = "text_frames"
    t.window.width = 1220
    t.window.height = 820
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
