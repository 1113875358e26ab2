/*  alx_make_archive: the build step that turns a list of files into one of the ZIP archives
    compiled into the library.

        alx_make_archive <output.zip> <file>...

    Every file becomes one deflated entry named by its bare file name (no folders), in the order
    given. The result depends only on the files' names and contents: every entry carries the same
    fixed time, no extra fields and no comment, so the same inputs give the same bytes on every
    machine and in every build folder.
*/

#include <juce_core/juce_core.h>

#include <cstdio>
#include <set>

namespace
{
constexpr int compressionLevel = 9;

int fail (const juce::String& text)
{
    std::fprintf (stderr, "alx_make_archive: %s\n", text.toRawUTF8());
    return 1;
}

/*  The time stamped on every entry: noon on 1 January 2000. The ZIP fields hold local calendar
    fields and the builder reads them back in local time, so the stamp is the same in any time
    zone.
*/
juce::Time fixedEntryTime()
{
    return juce::Time (2000, 0, 1, 12, 0, 0, 0, true);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3)
        return fail ("usage: alx_make_archive <output.zip> <file>...");

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    juce::ZipFile::Builder builder;
    std::set<juce::String> names;

    for (int i = 2; i < argc; ++i)
    {
        const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i]));
        const auto name = input.getFileName();

        if (! input.existsAsFile())
            return fail ("no such file: " + input.getFullPathName());

        if (! names.insert (name).second)
            return fail ("two entries named " + name);

        juce::MemoryBlock content;

        if (! input.loadFileAsData (content))
            return fail ("cannot read " + input.getFullPathName());

        builder.addEntry (new juce::MemoryInputStream (std::move (content)), compressionLevel, name, fixedEntryTime());
    }

    if (! output.getParentDirectory().createDirectory())
        return fail ("cannot create the folder of " + output.getFullPathName());

    // Written beside the target and moved into place, so that a failed run leaves no half archive.
    juce::TemporaryFile temporary (output);

    {
        juce::FileOutputStream stream (temporary.getFile());

        if (stream.failedToOpen())
            return fail ("cannot write " + temporary.getFile().getFullPathName());

        if (! builder.writeToStream (stream, nullptr))
            return fail ("cannot write " + temporary.getFile().getFullPathName());

        stream.flush();

        if (stream.getStatus().failed())
            return fail ("cannot write " + temporary.getFile().getFullPathName());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot replace " + output.getFullPathName());

    return 0;
}
