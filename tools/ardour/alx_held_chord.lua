ardour {
    ["type"]    = "dsp",
    name        = "Alx Held Chord",
    category    = "Utility",
    license     = "MIT",
    author      = "quorvantine developers",
    description = [[Holds the chord 60 61 62 63 (velocity 100) from its first cycle on.]]
}

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

local struck = false

function dsp_run (_, _, n_samples)
    if struck then
        return
    end

    local count = 1

    for _, key in ipairs ({ 60, 61, 62, 63 }) do
        midiout[count] = { time = 1, data = { 0x90, key, 100 } }
        count = count + 1
    end

    struck = true
end
