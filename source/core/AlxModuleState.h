#pragma once

class AlxModule;

/*  Applying a state document to a module tree: the bank or one program.

    Each applier parses the chunk bytes, passes the document through the module's checkStateXml
    (for the root, the version gate that accepts, converts or refuses older states), applies it
    and runs the refresh steps (domains, restored state, values).

    Threads: the thread that delivers the state (the host's for chunks, the message thread for
    files, the creating thread for the factory bank); never the audio thread.
*/

/** Parses a bank chunk, passes it through the module's checkStateXml with "fxb", applies it to all
    programs and the globals and runs the refresh steps (domains, restored state, values). True
    when a document was applied; otherwise nothing changed.
*/
bool alxApplyBankState (AlxModule& root, const void* data, int size);

/** The same for one program with "fxp", applied to programIndex (0 ... 127; others apply nothing). */
bool alxApplyProgramState (AlxModule& root, int programIndex, const void* data, int size);
