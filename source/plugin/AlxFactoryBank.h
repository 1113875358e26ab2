#pragma once

#include "core/AlxArchive.h"

class AlxModule;

/*  The factory bank: the 128 programs that a new instance starts with.

    It is a ZIP archive whose first entry is a bank file ("factory.fxb"). The build writes that
    file with the real module tree (tools/factorybank, from resources/factory/presets.txt) and
    archives it. The archive is linked into the products (plug-in, standalone application, test
    runner), not into the library that the generating tool links, and registers itself before
    main (or when the plug-in's library is loaded) with alxSetFactoryBankArchive. Without a
    registered archive the programs keep their defaults.

    Threads: the creating thread of the plug-in; never the audio thread.
*/

/** Before any instance is created. Registers the archive that holds the factory bank. */
void alxSetFactoryBankArchive (const AlxEmbeddedArchive& archive);

/** The registered archive (empty when none was registered). */
AlxEmbeddedArchive alxGetFactoryBankArchive();

/** Reads entry 0 of the archive; when it is a bank file ("CcnK" ... "FBCh"), applies its chunk
    through the root's setBankState path (version gate included). True when a bank was applied.
*/
bool alxLoadFactoryBank (AlxModule& root, const AlxEmbeddedArchive& archive);

/** The same with the registered archive: the root module's loadFactoryBank. */
bool alxLoadFactoryBank (AlxModule& root);
