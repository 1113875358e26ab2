#include "core/AlxModuleState.h"
#include "plugin/AlxFactoryBank.h"

#include "core/AlxDiagnostics.h"
#include "core/AlxPresetFile.h"
#include "plugin/AlxStateVersion.h"

namespace
{
// Constant-initialised, so a registration from another file's static initialiser always finds it
// ready, whatever the order of initialisation.
AlxEmbeddedArchive registeredArchive;
} // namespace

void alxSetFactoryBankArchive (const AlxEmbeddedArchive& archive)
{
    registeredArchive = archive;
}

AlxEmbeddedArchive alxGetFactoryBankArchive()
{
    return registeredArchive;
}

bool alxLoadFactoryBank (AlxModule& root, const AlxEmbeddedArchive& archive)
{
    // 1. The first entry, read completely.
    juce::MemoryBlock file;

    if (archive.isEmpty() || ! archive.readEntry (0, file))
    {
        alxLog ("factory bank not available");
        return false;
    }

    // 2. The bank file's chunk, through the same bounded reader as a user's bank file.
    juce::MemoryBlock chunk;

    if (! alxExtractChunk (file.getData(), file.getSize(), true, chunk))
    {
        alxLog ("factory bank is not a bank file");
        return false;
    }

    // 3. The root's bank path: gate, all programs and globals, refresh.
    return alxApplyBankState (root, chunk.getData(), (int) chunk.getSize());
}

bool alxLoadFactoryBank (AlxModule& root)
{
    return alxLoadFactoryBank (root, registeredArchive);
}
