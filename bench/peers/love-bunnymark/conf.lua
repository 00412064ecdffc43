-- LÖVE's settings for the bunnymark: a 1280 × 720 window without vsync, and only the modules a
-- sprite benchmark draws with.
function love.conf(t)
	t.identity = "kestrune-love-bunnymark"
	t.window.title = "love-bunnymark"
	t.window.width = 1280
	t.window.height = 720
	t.window.vsync = 0
	t.window.resizable = false
	t.window.highdpi = false
	t.modules.audio = false
	t.modules.sound = false
	t.modules.joystick = false
	t.modules.physics = false
	t.modules.touch = false
	t.modules.video = false
end
