-- Creates an empty session with one track "T" of TRACK_CHANNELS channels, with strict I/O
-- on as Ardour's window makes tracks. Env: SESSION_DIR, TRACK_CHANNELS.
dofile (os.getenv ("DAW_SCRIPTS") .. "/common.lua")
start_engine ()
assert (create_session (os.getenv ("SESSION_DIR"), "proj", 48000))
local channels = tonumber (os.getenv ("TRACK_CHANNELS"))
local tracks = Session:new_audio_track (channels, channels, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for track in tracks:iter () do
	track:set_strict_io (true)
end
save ()
close_session ()
