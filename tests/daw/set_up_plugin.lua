-- Inserts Ferrovox, chooses a voicing, lets it apply, sets values that differ from that
-- voicing's row, and saves. Env: SESSION_DIR, PLUGIN_TYPE (VST3|LV2), PLUGIN_ID, and the
-- values as Ardour takes them: PRESET, DRIVE, TRIM, N1, OVERSAMPLING.
dofile (os.getenv ("DAW_SCRIPTS") .. "/common.lua")
start_engine ()
assert (load_session (os.getenv ("SESSION_DIR"), "proj"))

local plugin_type = os.getenv ("PLUGIN_TYPE") == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local proc = ARDOUR.LuaAPI.new_plugin (Session, os.getenv ("PLUGIN_ID"), plugin_type, "")
assert (not proc:isnil (), "Ferrovox not found")
assert (the_track ():add_processor_by_index (proc, 0, nil, true) == 0)
let_it_run (1.0)

local c = controls (proc)
c.preset:set_value (tonumber (os.getenv ("PRESET")), PBD.GroupControlDisposition.NoGroup)
let_it_run (1.0)
print_values (proc, "VOICED")

c.drive:set_value (tonumber (os.getenv ("DRIVE")), PBD.GroupControlDisposition.NoGroup)
c.trim:set_value (tonumber (os.getenv ("TRIM")), PBD.GroupControlDisposition.NoGroup)
c.N1:set_value (tonumber (os.getenv ("N1")), PBD.GroupControlDisposition.NoGroup)
c.oversampling:set_value (tonumber (os.getenv ("OVERSAMPLING")), PBD.GroupControlDisposition.NoGroup)
let_it_run (1.0)

print_values (proc, "SAVED")
save ()
close_session ()
