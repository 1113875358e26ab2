#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class AlxModule;

/*  The version gate through which every state document passes before it is applied (host chunks,
    program and bank files, the factory bank). The appliers that run it are in core/AlxModuleState.h.

        stored version             result (own version 1.9)
        same major and minor       applied as it is
        1.5.x                      applied as it is (own 1.9)
        1.1.x                      applied as it is (own major 1)
        1.0.x                      converted from the older layout (own 1.0 ... 1.9)
        anything else              rejected without a message

    The stored name must be the module's type name and the stored kind the expected one ("fxb"
    for a bank, "fxp" for one program); tags and attribute names of the header are compared
    exactly, so a root "mod" spelt "MOD" is rejected. Patch and build parts never matter.

    Threads: the thread that delivers the state (the host's for chunks, the message thread for
    files, the creating thread for the factory bank); never the audio thread.
*/

/** The document to apply (the same one, or the converted older one), or null to reject it. The
    root supplies its type name and version; the root module's checkStateXml is this function.
*/
std::shared_ptr<juce::XmlElement> alxCheckStateXml (const AlxModule& root, std::shared_ptr<juce::XmlElement> document,
                                                    const juce::String& expectedKind);
