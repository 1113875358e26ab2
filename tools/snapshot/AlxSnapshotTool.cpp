// alx-snapshot: writes a PNG picture of the plug-in's editor, or of one component in it, made
// headless from the library (no host, no plug-in binary). See --help.

#include "AlxSnapshot.h"

#include <cmath>
#include <iostream>

namespace
{
// Printed alone for --help and after the error message when the command line is bad; the exit
// statuses it lists are the ones main() and run() return.
const char* const helpText =
    R"(Usage: alx-snapshot [options] OUTPUT.png

Builds the plug-in's processor headless, opens its editor and writes a PNG picture of it.
Text is drawn in DejaVu Sans whatever fontconfig would choose. Parts of the editor may want
an X display (tooltips, menus): on a machine without one, run it under xvfb-run
(xvfb-run -a alx-snapshot ...).

Options:
  --panel NAME      picture only the component named NAME (a panel such as "LFO"), cut
                    from the whole editor with the editor's background behind it
  --scale S         scale of the picture (default 1: one pixel per editor pixel)
  --blocks N        first play N blocks of 512 samples at 44.1 kHz with the host's
                    transport playing and a chord held (default 0: nothing played)
  --chord K,K,...   the held keys as MIDI note numbers (default 60,64,67)
  --bpm B           tempo of the host's transport while playing (default 120)
  --list            print the names that --panel accepts, one a line, and write nothing
  --help            print this text

Exit status: 0 when the picture was written (or the list printed), 1 on a bad command line,
2 when the picture could not be made or written.
)";

// Each field keeps its default when its option is absent; a --chord option replaces the whole
// default chord rather than adding to it.
struct Options
{
    juce::String output, panel;
    float scale = 1.0f;
    int blocks = 0;
    std::vector<int> chord { 60, 64, 67 };
    double bpm = 120.0;
    bool list = false, help = false;
};

// Only characters of decimal notation pass, so "12px" or "abc" fail instead of being read in part.
// A value that reads as infinite or NaN is also rejected, so callers can range-check the result
// directly.
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;

    value = trimmed.getDoubleValue();
    return std::isfinite (value);
}

/** Fills options from the arguments; the error text when they are not understood. */
juce::String parseArguments (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Consumes the argument after the option by advancing the loop's own index, so that value
        // is not parsed again as an option or output file; false when the option is the last
        // argument.
        auto next = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= args.size())
                return false;

            value = args[++i];
            return true;
        };

        juce::String value;
        double number = 0.0;

        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
        }
        else if (arg == "--list")
        {
            options.list = true;
        }
        else if (arg == "--panel")
        {
            if (! next (options.panel) || options.panel.isEmpty())
                return "--panel needs a name";
        }
        else if (arg == "--scale")
        {
            if (! next (value) || ! parseNumber (value, number) || number <= 0.0 || number > 8.0)
                return "--scale needs a number above 0, at most 8";

            options.scale = (float) number;
        }
        else if (arg == "--blocks")
        {
            // Digits only and at most six of them gives exactly the range 0 to 999999; a sign or a
            // decimal point fails.
            if (! next (value) || ! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 6)
                return "--blocks needs a whole number from 0 to 999999";

            options.blocks = value.getIntValue();
        }
        else if (arg == "--chord")
        {
            if (! next (value))
                return "--chord needs MIDI note numbers, such as 60,64,67";

            // Cleared first so the keys given replace the defaults, e.g. "--chord 48" holds only
            // key 48.
            options.chord.clear();

            for (auto& key : juce::StringArray::fromTokens (value, ",", ""))
            {
                // Each key is trimmed before it is checked, so "60, 64" passes; a key above 127 is
                // refused. Negative keys cannot pass the digit check.
                if (! key.trim().containsOnly ("0123456789") || key.trim().isEmpty() || key.getIntValue() > 127)
                    return "--chord needs MIDI note numbers from 0 to 127, such as 60,64,67";

                options.chord.push_back (key.getIntValue());
            }
        }
        else if (arg == "--bpm")
        {
            if (! next (value) || ! parseNumber (value, number) || number < 1.0 || number > 999.0)
                return "--bpm needs a tempo from 1 to 999";

            options.bpm = number;
        }
        else if (arg.startsWith ("-"))
        {
            return "unknown option " + arg;
        }
        else if (options.output.isEmpty())
        {
            options.output = arg;
        }
        else
        {
            return "more than one output file given";
        }
    }

    // An output file is needed only when a picture is to be written, not for --help or --list.
    if (! options.help && ! options.list && options.output.isEmpty())
        return "no output file given";

    return {};
}

int run (const Options& options)
{
    AlxSnapshotSession session;

    // The editor is opened before --list is handled as well, so a processor without an editor ends
    // with status 2 in every mode.
    if (session.openEditor() == nullptr)
    {
        std::cerr << "alx-snapshot: the processor has no editor\n";
        return 2;
    }

    if (options.list)
    {
        for (auto& name : session.getComponentNames())
            std::cout << name << "\n";

        return 0;
    }

    // Blocks are played before rendering, so the picture shows the editor after playback; with 0
    // blocks it shows the untouched state.
    if (options.blocks > 0)
        session.playBlocks (options.blocks, options.chord, options.bpm);

    // An invalid image covers both an unknown panel name and a failed draw; the message below
    // picks one by whether --panel was given.
    const auto image = session.render (options.scale, options.panel);

    if (! image.isValid())
    {
        std::cerr << "alx-snapshot: " << (options.panel.isNotEmpty() ? "no component named \"" + options.panel + "\" (see --list)"
                                                                     : juce::String ("the editor could not be drawn"))
                  << "\n";
        return 2;
    }

    // A relative output name is taken from the current working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.output);

    if (! alxWritePng (image, file))
    {
        std::cerr << "alx-snapshot: could not write " << file.getFullPathName() << "\n";
        return 2;
    }

    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    // argv[0], the program name, is skipped; every argument is read as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    Options options;
    const auto error = parseArguments (args, options);

    // Help is checked before the error, but parsing stops at the first bad argument, so "--help
    // --bogus" prints help with status 0 while "--bogus --help" reports the error with status 1.
    if (options.help)
    {
        std::cout << helpText;
        return 0;
    }

    if (error.isNotEmpty())
    {
        std::cerr << "alx-snapshot: " << error << "\n\n" << helpText;
        return 1;
    }

    // JUCE's GUI side is set up only after the command line is accepted, so help and errors never
    // start it; it stays alive until run() returns.
    const juce::ScopedJuceInitialiser_GUI initialiser;
    return run (options);
}
