-- Reopens the session in a new process, reads every value, saves again and bounces the
-- track through Ferrovox: on, switched off, and bypassed by Ardour. Env: SESSION_DIR, BOUNCE_SAMPLES, TRACK_CHANNELS.
dofile (os.getenv ("DAW_SCRIPTS") .. "/common.lua")
start_engine ()
assert (load_session (os.getenv ("SESSION_DIR"), "proj"))
local track = the_track ()
local proc = ferrovox (track)
let_it_run (1.0)
print_values (proc, "REOPENED")
save ()

-- Bounces the stretch through Ferrovox; prints TAG and the path of each channel's file.
local function bounce (tag)
	local region = track:bounce_range (0, tonumber (os.getenv ("BOUNCE_SAMPLES")), ARDOUR.InterThreadInfo (), proc, true, "bounce")
	assert (not region:isnil (), "bounce failed: " .. tag)
	for i = 0, tonumber (os.getenv ("TRACK_CHANNELS")) - 1 do
		print (tag .. " " .. region:source (i):to_filesource ():path ())
	end
end

bounce ("BOUNCED")

-- Then with the unit switched off, and with Ardour's own bypass (the plug-in's LED),
-- each after time enough for the switch's short fade.
controls (proc).power:set_value (0, PBD.GroupControlDisposition.NoGroup)
let_it_run (0.5)
bounce ("POWER_OFF")
controls (proc).power:set_value (1, PBD.GroupControlDisposition.NoGroup)
proc:deactivate ()
let_it_run (0.5)
bounce ("BYPASSED")
close_session ()
