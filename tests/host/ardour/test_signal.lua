ardour {
	["type"]    = "dsp",
	name        = "Vardle Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Vardle tests",
	description = [[A fixed stereo test signal that depends only on the transport position, so a
render through the track can be compared with the same signal rendered elsewhere (input.lua writes it).]]
}

-- Left a triangle of 101 samples, right a saw of 257, both at 0.3, for the first 1.5 s at 48 kHz;
-- silence after that (the street's tail) and whenever the transport stands.
function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_run (ins, outs, n_samples)
	local pos = Session:transport_sample ()
	local rolling = Session:transport_rolling ()
	for c = 1, 2 do
		local o = outs[c]:array ()
		local period = (c == 1) and 101 or 257
		for s = 1, n_samples do
			local i = pos + s - 1
			local v = 0
			if rolling and i >= 0 and i < 72000 then
				local phase = (i % period) / period
				v = (c == 1) and (0.3 * (4 * math.abs (phase - 0.5) - 1)) or (0.3 * (2 * phase - 1))
			end
			o[s] = v
		end
	end
end
