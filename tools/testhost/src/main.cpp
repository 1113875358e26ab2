// alx-testhost: loads a VST 2 plug-in and prints what it says about itself.
//
//     alx-testhost path/to/plugin.so

#include "alx/testhost/PluginHost.h"

#include <cstdio>
#include <string>

namespace
{
    // Builds the text from the most significant byte down to the least, so a code whose top byte
    // is 0x41 starts with 'A'. Bytes outside printable ASCII (32..126) become '?', so the result
    // is always four characters.
    std::string fourCharCode (std::int32_t code)
    {
        std::string s;

        for (int shift = 24; shift >= 0; shift -= 8)
        {
            // Masking to the low 8 bits after the shift keeps sign extension of negative codes out
            // of the byte.
            const auto c = (char) ((code >> shift) & 0xff);
            s += (c >= 32 && c < 127) ? c : '?';
        }

        return s;
    }

    // Joins the names of the known flag bits with " | ". The result is empty when flags is zero.
    std::string flagNames (std::int32_t flags)
    {
        namespace v = alx::testhost::vst2;

        struct Flag { std::int32_t bit; const char* name; };
        const Flag known[] { { v::effFlagsHasEditor,          "HasEditor" },
                             { v::effFlagsCanReplacing,       "CanReplacing" },
                             { v::effFlagsProgramChunks,      "ProgramChunks" },
                             { v::effFlagsIsSynth,            "IsSynth" },
                             { v::effFlagsNoSoundInStop,      "NoSoundInStop" },
                             { v::effFlagsCanDoubleReplacing, "CanDoubleReplacing" } };

        std::string s;

        for (auto& f : known)
        {
            if ((flags & f.bit) != 0)
            {
                s += s.empty() ? "" : " | ";
                s += f.name;
                // Clearing each matched bit leaves only the bits without a name for the check
                // below.
                flags &= ~f.bit;
            }
        }

        // Leftover bits are printed as one decimal number, e.g. flags 0x5 gives "HasEditor | 4".
        if (flags != 0)
            s += (s.empty() ? "" : " | ") + std::to_string (flags);

        return s;
    }
}

// Exit status is 2 for wrong usage, 1 when loading fails, and 0 after all fields are printed.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <plugin.so>\n", argv[0]);
        return 2;
    }

    alx::testhost::PluginHost host;

    if (! host.load (argv[1]))
    {
        std::fprintf (stderr, "%s\n", host.getLastError().c_str());
        return 1;
    }

    host.open();

    std::printf ("effect name     %s\n", host.getEffectName().c_str());
    std::printf ("product         %s\n", host.getProductString().c_str());
    std::printf ("vendor          %s\n", host.getVendorString().c_str());
    std::printf ("vendor version  %lld\n", (long long) host.getVendorVersion());
    // The unique id is printed twice, as readable characters and as raw hex, so codes containing
    // '?' stay exact.
    std::printf ("unique id       '%s' (0x%08x)\n", fourCharCode (host.getUniqueId()).c_str(), (unsigned) host.getUniqueId());
    std::printf ("version         0x%x\n", (unsigned) host.getVersion());
    std::printf ("vst version     %lld\n", (long long) host.getVstVersion());
    std::printf ("category        %lld\n", (long long) host.getCategory());
    std::printf ("programs        %d\n", host.getNumPrograms());
    std::printf ("parameters      %d\n", host.getNumParams());
    std::printf ("inputs          %d\n", host.getNumInputs());
    std::printf ("outputs         %d\n", host.getNumOutputs());
    std::printf ("latency         %d\n", host.getInitialDelay());
    std::printf ("flags           %s\n", flagNames (host.getFlags()).c_str());

    // Only the success path reaches unload; the error returns above exit without it.
    host.unload();
    return 0;
}
