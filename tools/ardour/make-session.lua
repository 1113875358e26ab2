-- Makes the session that tools/ardour-insert-cost.sh plays: one MIDI track with the plug-in
-- named ALX_PLUGIN_NAME as its instrument, the held chord before it and the note counter after it.
-- ardour7-lua runs it; the session goes to ALX_SESSION_DIR, named "cost".

dofile (os.getenv ("ALX_ARDOUR_SCRIPTS") .. "/engine.lua")

local session = create_session (os.getenv ("ALX_SESSION_DIR"), "cost", 48000)
assert (session, "could not make the session")

local info = ARDOUR.LuaAPI.new_plugin_info (os.getenv ("ALX_PLUGIN_NAME"), ARDOUR.PluginType.LXVST)
assert (not info:isnil (), "Ardour does not list the plug-in " .. os.getenv ("ALX_PLUGIN_NAME"))

local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                       true, info, nil, nil, 1, "pattern",
                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ():to_route ()

local chord = ARDOUR.LuaAPI.new_luaproc (Session, "Alx Held Chord")
assert (not chord:isnil (), "no held-chord processor")
assert (track:add_processor_by_index (chord, 0, nil, true) == 0)

local counter = ARDOUR.LuaAPI.new_luaproc (Session, "Alx Note Counter")
assert (not counter:isnil (), "no note-counter processor")
assert (track:add_processor_by_index (counter, 2, nil, true) == 0)

Session:save_state ("", false, false, false, false, false)
close_session ()
