-- Shared by the session scripts: the engine, the track, and Ferrovox's controls by ID.
-- Values are what Ardour itself holds: normalised for VST3, plain for LV2.

vst3_ids = {
	["Preset"] = "preset", ["Power"] = "power", ["Drive (dB)"] = "drive", ["Output Trim (dB)"] = "trim",
	["Substeps"] = "substeps", ["N1"] = "N1", ["N2"] = "N2", ["R1 (ohm)"] = "R1", ["R2 (ohm)"] = "R2",
	["Lσ1 (H)"] = "Lsig1", ["Lσ2 (H)"] = "Lsig2", ["RL (ohm)"] = "RL", ["Core Area (m^2)"] = "Ac",
	["Path Length (m)"] = "lc", ["Ms (A/m)"] = "Ms", ["a (A/m)"] = "a_ja", ["k (A/m)"] = "k_ja",
	["c (rev frac)"] = "c_rev", ["alpha"] = "alpha", ["Oversampling"] = "oversampling",
}

function start_engine ()
	assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
end

function the_track ()
	for route in Session:get_routes ():iter () do
		if route:name () == "T" then return route:to_track () end
	end
	error ("no track T")
end

function ferrovox (track)
	local proc = track:nth_plugin (0)
	assert (not proc:isnil (), "no plug-in on the track")
	return proc
end

-- The parameter ID of one of Ferrovox's controls, or nil for Ardour's own.
function parameter_id (control)
	local name = control:name ()
	local lv2 = name:match ("^property%-.*:([%w_]+)$")
	return lv2 or vst3_ids[name]
end

function controls (proc)
	local result = {}
	local automatable = proc:to_automatable ()
	for p in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (p, false)
		local id = parameter_id (control)
		if id then result[id] = control end
	end
	return result
end

-- Runs the engine for a while: plug-ins report their values while they process.
function let_it_run (seconds)
	ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
end

function print_values (proc, tag)
	local n = 0
	for id, control in pairs (controls (proc)) do
		print (string.format ("%s %s %.9g", tag, id, control:get_value ()))
		n = n + 1
	end
	assert (n == 20, "expected 20 controls, found " .. n)
end

function save ()
	Session:save_state ("", false, false, false, false, false)
end
