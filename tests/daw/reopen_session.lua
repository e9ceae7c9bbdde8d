-- Reopens the session in a new process, reads every value, saves again and bounces the
-- track through Ferrovox. Env: SESSION_DIR, BOUNCE_SAMPLES, TRACK_CHANNELS.
dofile (os.getenv ("DAW_SCRIPTS") .. "/common.lua")
start_engine ()
assert (load_session (os.getenv ("SESSION_DIR"), "proj"))
local track = the_track ()
local proc = ferrovox (track)
let_it_run (1.0)
print_values (proc, "REOPENED")
save ()

local region = track:bounce_range (0, tonumber (os.getenv ("BOUNCE_SAMPLES")), ARDOUR.InterThreadInfo (), proc, true, "bounce")
assert (not region:isnil (), "bounce failed")
for i = 0, tonumber (os.getenv ("TRACK_CHANNELS")) - 1 do
	print ("BOUNCED " .. region:source (i):to_filesource ():path ())
end
close_session ()
