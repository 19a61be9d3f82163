-- Vardle in Ardour, headless (Ardour's Lua session tool on its dummy audio backend).
--
--   ardour7-lua session.lua create DIR NAME FORMAT METRES [SAMPLE:METRES ...]
--       saves a session with one stereo track: the test signal (test_signal.lua), then Vardle (LV2 or
--       VST3) at METRES, with the distance automated to METRES at each SAMPLE when any are given.
--   ardour7-lua session.lua export DIR NAME OUTDIR
--       reopens the saved session and exports it into OUTDIR (so the distance must have been kept).
--   ardour7-lua session.lua read DIR NAME
--       reopens the saved session and prints the distance control's value.
--
-- Exports are 2 s of 32-bit float WAV at 48 kHz, rendered in blocks of 1024 samples.

local PRESET = "6a1f0c9e-3f7b-4e55-9d7e-7a5d2f0b1c11"
local PROPERTY = ARDOUR.AutomationType.PluginAutomation + 1 -- LV2 properties (patch:writable)
local mode, dir, name = arg[1], arg[2], arg[3]

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_buffer_size (1024)

-- The distance: an LV2 property (the framework's LV2 client makes it one) or a VST3 parameter.
local function distance_control (proc)
	local auto = proc:to_automatable ()
	for id = 1, 4096 do
		local c = auto:automation_control (Evoral.Parameter (PROPERTY, 0, id), false)
		if not c:isnil () and string.find (c:name (), "distance", 1, true) then
			return c, "metres"
		end
	end
	for id = 0, 63 do
		local c = auto:automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, id), false)
		if not c:isnil () and c:name () == "Distance" then
			return c, "normalised"
		end
	end
	error ("no distance control")
end

local function value_for (metres, scale)
	if scale == "normalised" then
		return math.log (metres / 8, 10)
	end
	return metres
end

local function export (outdir)
	local e = Session:simple_export ()
	e:set_name ("render")
	e:set_folder (outdir)
	e:set_range (0, 96000)
	assert (e:set_preset (PRESET), "no export preset")
	assert (e:check_outputs (), "nothing to export")
	assert (e:run_export (), "export failed")
	print ("exported into " .. outdir)
end

local function vardle ()
	local track = Session:route_by_name ("Street")
	assert (not track:isnil (), "no track")
	return track:nth_plugin (1)
end

if mode == "create" then
	local format, metres = arg[4], tonumber (arg[5])
	local points = {}
	for i = 6, #arg do
		local at, m = string.match (arg[i], "^(%d+):([%d.]+)$")
		assert (at, "not SAMPLE:METRES: " .. arg[i])
		points[#points + 1] = { tonumber (at), tonumber (m) }
	end
	assert (create_session (dir, name, 48000), "cannot create the session")
	local track = Session:new_audio_track (2, 2, nil, 1, "Street", ARDOUR.PresentationInfo.max_order,
	                                       ARDOUR.TrackMode.Normal, true):front ()
	local signal = ARDOUR.LuaAPI.new_luaproc (Session, "Vardle Test Signal")
	assert (not signal:isnil (), "no test signal script")
	track:add_processor_by_index (signal, 0, nil, true)
	local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
	local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Vardle", types[format], "")
	assert (not plugin:isnil (), "Ardour does not find the " .. format)
	assert (track:add_processor_by_index (plugin, 1, nil, true) == 0, "cannot add the " .. format)

	local control, scale = distance_control (plugin)
	control:set_value (value_for (metres, scale), PBD.GroupControlDisposition.NoGroup)
	if #points > 0 then
		-- Steps: Ardour reads the lane at the start of each block of 1024 samples. The lane keeps
		-- its times in beats, which can move a point by a sample or two, so each step is placed half
		-- a block before the block start it is meant for.
		local list = control:alist ()
		list:set_interpolation (Evoral.InterpolationStyle.Discrete)
		list:add (Temporal.timepos_t (0), value_for (metres, scale), false, false)
		for _, p in ipairs (points) do
			list:add (Temporal.timepos_t (p[1] - 512), value_for (p[2], scale), false, false)
		end
		control:set_automation_state (ARDOUR.AutoState.Play)
	end
	-- Ardour hands the value to the plug-in with a processed block; let some pass before saving,
	-- so the plug-in's saved state holds it.
	ARDOUR.LuaAPI.usleep (300000)
	Session:save_state ("", false, false, false, false, false)
	close_session ()
elseif mode == "export" then
	assert (load_session (dir, name), "cannot reopen the session")
	export (arg[4])
	close_session ()
elseif mode == "read" then
	assert (load_session (dir, name), "cannot reopen the session")
	local control = distance_control (vardle ())
	print ("distance control: " .. control:get_value ())
	close_session ()
else
	error ("usage: session.lua create|export|read ...")
end
