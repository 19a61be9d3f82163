-- Writes the test signal of test_signal.lua (2 s, stereo, 48 kHz) as raw little-endian floats.
-- usage: ardour7-lua input.lua OUT.raw
local f = assert (io.open (arg[1], "wb"))
for i = 0, 95999 do
	for c = 1, 2 do
		local v = 0
		if i < 72000 then
			local period = (c == 1) and 101 or 257
			local phase = (i % period) / period
			v = (c == 1) and (0.3 * (4 * math.abs (phase - 0.5) - 1)) or (0.3 * (2 * phase - 1))
		end
		f:write (string.pack ("<f", v))
	end
end
f:close ()
