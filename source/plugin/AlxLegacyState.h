#pragma once

#include "core/AlxStateChunk.h"

#include <array>
#include <memory>

class AlxModule;

/*  State of version 1.0 and its conversion into the current module tree.

    The older document is read by position (only the tags "plugin", "fxb" and "fxp" are tested;
    text between elements does not count as a position):

        root "plugin" ("pluginName", "pluginVersion")
          bank:     child 2 > child 0 > children 0..8    the nine global values
                    child 3 "fxb" > children 0..127      the programs
          program:  child 0 "fxp"                        the one program
        program ("name") > child 0, the value list:
                    children 0..16                       values 0..16
                    child 17 > child 0 > children 0..7   values 17..24 (first LFO)
                    child 17 > child 1 > children 0..7   values 25..32 (second LFO)
        value:      "v" (text, empty when missing), "i" (legacy number, 0 when missing)

    A document that lacks any of these elements is rejected as a whole.

    Legacy numbers (alxMapLegacyParameter):
        0 -> 8000/0     1..6 -> 4000/0..5    7..10 -> 6000/0..3    11..16 -> 5000/0..5
        17..24 -> 700100/0..7    25..32 -> 700101/0..7
        -1 -> 1000/0    -2..-4 -> 2000/0..2    -5,-6 -> 300100/0,1    -7,-8 -> 310100/0,1
        -9 -> 7000/0    anything else: no target, the value is dropped

    Threads: any but the audio thread (they allocate); they touch nothing but their arguments.
*/

/** One converted program: its name and 34 value records, of which 0..32 are filled. */
struct AlxPresetRecord
{
    static constexpr int numValues = 34;

    juce::String name;
    std::array<AlxPresetValueRecord, numValues> values;
};

/** The target of a legacy parameter number: module id and parameter index (0 and 0 when there is
    none), and whether the number is negative (a global).
*/
void alxMapLegacyParameter (int legacyNumber, int& moduleId, int& parameterIndex, bool& negative);

/** Converts a version-1.0 document of the given kind ("fxb" or "fxp") into a current one whose
    root "mod" carries the root's type name and version text. Null for any other kind, a document
    that lacks an element the conversion reads, or a failure while converting.
*/
std::shared_ptr<juce::XmlElement> alxConvertLegacyState (const AlxModule& root, const juce::XmlElement& legacy, const juce::String& kind);

/** Appends "glob" > "ps" to the module element, holding the global records of moduleId. */
void alxAddMigratedGlobalsXml (juce::XmlElement& module, int moduleId, const AlxPresetValueRecord* globals, int count);

/** Count above 1: appends "pgms" with one "pgm" ("i" = 0 .. count - 1) per program, each holding a
    "ps" with that program's records of moduleId. Count 1: appends one "pgm" with "i" = 0 holding
    the "ps" directly to the module element.
*/
void alxAddMigratedProgramsXml (juce::XmlElement& module, int moduleId, const AlxPresetRecord* programs, int count);
