-- Plays the session made by make-session.lua for ALX_SECONDS seconds, rolling when ALX_ROLL is 1,
-- and prints Ardour's statistics of the plug-in's insert (per cycle, in microseconds, since the
-- session started) and the note-ons counted after it.

dofile (os.getenv ("ALX_ARDOUR_SCRIPTS") .. "/engine.lua")

local session = load_session (os.getenv ("ALX_SESSION_DIR"), "cost")
assert (session, "could not load the session")

local track = Session:route_by_name ("pattern")
local plugin, counter = nil, nil

for i = 0, 2 do
    local processor = track:nth_plugin (i)

    if not processor:isnil () then
        if processor:name () == "Alx Note Counter" then
            counter = processor
        elseif processor:name () ~= "Alx Held Chord" then
            plugin = processor
        end
    end
end

assert (plugin and counter, "the session lacks the plug-in or the counter")

if os.getenv ("ALX_ROLL") == "1" then
    Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
end

ARDOUR.LuaAPI.usleep (math.floor (tonumber (os.getenv ("ALX_SECONDS")) * 1000000))

local _, stats = plugin:to_insert ():get_stats (0, 0, 0, 0)
local notes = counter:to_insert ():plugin (0):to_luaproc ():shmem ():atomic_get_int (0)
print (string.format ("insert: average %.1f us per cycle, minimum %d, maximum %d, deviation %.1f; %d note-ons after it",
                      stats[3], stats[1], stats[2], stats[4], notes))

Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (300000)
close_session ()
