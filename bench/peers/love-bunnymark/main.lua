-- The bunnymark on LÖVE, the peer of kes-bunnymark: the same sprites, the same picture, the same
-- motion and random numbers (bench/peers/PeerBench.h holds the C++ side, number for number).
--
--   love bench/peers/love-bunnymark SPRITES SIZE [FRAMES] [batch]
--
-- One love.graphics.draw per sprite per frame (LÖVE batches the draws of one image itself). With
-- "batch", the sprites are one SpriteBatch (made for SPRITES sprites, "stream" usage) whose
-- sprites are set anew every frame and drawn with one love.graphics.draw; the line is named
-- love-batch.
-- love.run is replaced so each timed frame covers exactly one loop iteration: the event pump,
-- the motion, the draws and the present. After 60 warm-up frames, FRAMES frames (300 by
-- default) are timed; prints one line named love, as the C++ programs do, then quits.

local WIDTH, HEIGHT = 1280, 720
local WARM_UP_FRAMES = 60
-- Frames drawn with one sprite before the memory reading the sprites are measured against.
local PRIMING_FRAMES = 10
local SEED = 12345
local GRAVITY = 0.5
local FLOOR_BOUNCE = -0.85

-- The Park-Miller minimal standard generator; every product stays below 2^53, so it is exact.
local state = SEED
local function random()
	state = (state * 48271) % 2147483647
	return state / 2147483647
end

local function residentKb()
	local file = io.open("/proc/self/status", "r")
	if not file then
		return -1
	end
	for line in file:lines() do
		local kb = line:match("^VmRSS:%s*(%d+)")
		if kb then
			file:close()
			return tonumber(kb)
		end
	end
	file:close()
	return -1
end

-- The sprite picture: a warm disc whose alpha fades to 0 over the outer quarter of its radius.
local function spriteImage(size)
	local data = love.image.newImageData(size, size)
	for y = 0, size - 1 do
		for x = 0, size - 1 do
			local u = (x + 0.5) / size * 2 - 1
			local v = (y + 0.5) / size * 2 - 1
			local d = math.sqrt(u * u + v * v)
			local alpha = math.min(1, math.max(0, (1 - d) / 0.25))
			data:setPixel(x, y, 1, 0.55 + 0.45 * (y + 0.5) / size, 0.3, alpha)
		end
	end
	return love.graphics.newImage(data)
end

local function stats(ms)
	table.sort(ms)
	local n = #ms
	if n == 0 then
		return 0, 0
	end
	return ms[math.floor(n / 2) + 1], ms[math.min(n, math.floor(n * 99 / 100) + 1)]
end

local function pumpEvents()
	love.event.pump()
	for name in love.event.poll() do
		if name == "quit" then
			return false
		end
	end
	return true
end

function love.run()
	local args = love.arg.parseGameArguments(arg)
	local count, size, frames = tonumber(args[1]), tonumber(args[2]), tonumber(args[3] or 300)
	local batched = args[4] == "batch"
	if not count or not size or not frames or count < 0 or size < 1 or frames < 1 then
		io.stderr:write("usage: love love-bunnymark SPRITES SIZE [FRAMES]\n")
		return function()
			return 2
		end
	end

	local graphics = love.graphics
	local getTime = love.timer.getTime
	local image = spriteImage(size)
	for _ = 1, PRIMING_FRAMES do
		pumpEvents()
		graphics.clear(0, 0, 0, 1)
		graphics.draw(image, 0, 0)
		graphics.present()
	end
	collectgarbage()
	local rssBefore = residentKb()

	local maxX, maxY = WIDTH - size, HEIGHT - size
	local bunnies = {}
	local batch = batched and graphics.newSpriteBatch(image, math.max(1, count), "stream") or nil
	for i = 1, count do
		-- One draw after another, in the order the C++ programs draw them.
		local x = random() * maxX
		local vx = random() * 10
		local vy = random() * 10 - 5
		bunnies[i] = {x = x, y = 0, vx = vx, vy = vy}
		if batch then
			batch:add(x, 0)
		end
	end

	local frameMs = {}
	local frame = 0
	return function()
		local start = getTime()
		local open = pumpEvents()
		for i = 1, count do
			local b = bunnies[i]
			b.x = b.x + b.vx
			b.y = b.y + b.vy
			b.vy = b.vy + GRAVITY
			if b.x > maxX then
				b.vx = -b.vx
				b.x = maxX
			elseif b.x < 0 then
				b.vx = -b.vx
				b.x = 0
			end
			if b.y > maxY then
				b.vy = b.vy * FLOOR_BOUNCE
				b.y = maxY
				if random() > 0.5 then
					b.vy = b.vy - random() * 6
				end
			elseif b.y < 0 then
				b.vy = 0
				b.y = 0
			end
		end
		graphics.clear(0, 0, 0, 1)
		if batch then
			for i = 1, count do
				local b = bunnies[i]
				batch:set(i, b.x, b.y)
			end
			graphics.draw(batch)
		else
			for i = 1, count do
				local b = bunnies[i]
				graphics.draw(image, b.x, b.y)
			end
		end
		graphics.present()
		local finish = getTime()
		frame = frame + 1
		if frame > WARM_UP_FRAMES then
			frameMs[#frameMs + 1] = (finish - start) * 1000
		end
		if not open or frame >= WARM_UP_FRAMES + frames then
			local rssAfter = residentKb()
			local median, p99 = stats(frameMs)
			local perSprite = count > 0 and (rssAfter - rssBefore) * 1024 / count or 0
			io.write(string.format((batch and "love-batch" or "love") .. " sprites=%d size=%d median_ms=%.3f p99_ms=%.3f rss_kb=%d rss_per_sprite_b=%.0f\n",
				count, size, median, p99, rssAfter, perSprite))
			io.flush()
			return #frameMs == frames and 0 or 1
		end
	end
end
