-- Loads each voicing's preset file as Ardour's preset menu does, then chooses the same
-- voicings with the Preset control, printing every value after each. Env: SESSION_DIR,
-- PLUGIN_TYPE, PLUGIN_ID, PRESET_NAMES (separated by ";").
dofile (os.getenv ("DAW_SCRIPTS") .. "/common.lua")
start_engine ()
assert (load_session (os.getenv ("SESSION_DIR"), "proj"))

local proc = ARDOUR.LuaAPI.new_plugin (Session, os.getenv ("PLUGIN_ID"), ARDOUR.PluginType.VST3, "")
assert (not proc:isnil (), "Ferrovox not found")
assert (the_track ():add_processor_by_index (proc, 0, nil, true) == 0)
let_it_run (1.0)

local plugin = proc:to_insert ():plugin (0)
local c = controls (proc)
local chosen = {}
for name in os.getenv ("PRESET_NAMES"):gmatch ("[^;]+") do
	local record = plugin:preset_by_label (name)
	assert (record, "Ardour does not list the preset " .. name)
	assert (plugin:load_preset (record), "Ardour could not load " .. name)
	let_it_run (0.5)
	print_values (proc, "LOADED " .. name:gsub (" ", "_"))
	chosen[name] = c.preset:get_value ()
end

for name, preset in pairs (chosen) do
	c.preset:set_value (preset, PBD.GroupControlDisposition.NoGroup)
	let_it_run (0.5)
	print_values (proc, "CHOSEN " .. name:gsub (" ", "_"))
end
close_session ()
