-- Creates an empty session with one stereo track "T". Env: SESSION_DIR.
dofile (os.getenv ("DAW_SCRIPTS") .. "/common.lua")
start_engine ()
assert (create_session (os.getenv ("SESSION_DIR"), "proj", 48000))
Session:new_audio_track (2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
save ()
close_session ()
