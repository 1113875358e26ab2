/*
 * Builds the arpeggiator's three list domains from fixed tables: chord voicings, note doublings
 * and the arpeggio note mask. Each domain constructor adds one value per table row in table order,
 * calls finishList, then picks a default. Voicing and doubling default to their first row, and the
 * mask defaults to its last row ("All"). Voicing values carry their seven semitone offsets as a
 * vector, while doubling and mask values carry their row's number. AlxArpDomainSet adds the
 * domains in a fixed order, and its getters static_cast the domain found at the voicing, doubling
 * and arpeggio indices, so those indices must follow the order of the addDomain calls.
 */
#include "modules/AlxArpDomains.h"

namespace
{
// One voicing row: short text, list text, description, and the semitone offset added to each of
// the seven chord places.
struct VoicingEntry
{
    const char* text;
    const char* listText;
    const char* description;
    int offsets[7];
};

// Semitone offsets per chord place 1 .. 7.
const VoicingEntry voicingEntries[] = {
    { "Root", "Root position", "Root position", { 0, 0, 0, 0, 0, 0, 0 } },
    { "1st inv", "1st inversion", "First inversion", { 12, 0, 0, 0, 0, 0, 0 } },
    { "2nd inv", "2nd inversion", "Second inversion", { 12, 12, 0, 0, 0, 0, 0 } },
    { "3rd inv", "3rd inversion", "Third inversion", { 12, 12, 12, 0, 0, 0, 0 } },
    { "4th inv", "4th inversion", "Fourth inversion", { 12, 12, 12, 12, 0, 0, 0 } },
    { "-1st inv", "Downward 1st inversion", "Downward first inversion", { 0, 0, 0, -12, 0, 0, 0 } },
    { "-2nd inv", "Downward 2nd inversion", "Downward second inversion", { 0, 0, -12, -12, 0, 0, 0 } },
    { "-3rd inv", "Downward 3rd inversion", "Downward third inversion", { 0, -12, -12, -12, -12, 0, 0 } },
    { "-4th inv", "Downward 4th inversion", "Downward fourth inversion", { -12, -12, -12, -12, 0, 0, 0 } },
    { "Open", "Open", "Spread chord", { -12, 0, 0, 12, 24, 24, 24 } },
    { "Open+", "Open+", "Spread chord more", { -24, -12, 0, 12, 24, 0, 0 } },
    { "Open++", "Open++", "Spread chord most", { -24, -12, 12, 24, 36, 0, 0 } },
};

// One row of a numeric list: short text, list text, and the number the value stores as its double.
struct NumberEntry
{
    const char* text;
    const char* listText;
    double number;
};

// Each number is a sum of flags, 64 for the octave below, 32 for the fifth above and 16 for the
// fourth below. So "Oct+5th" is 64 + 32 = 96, and all three give 112.
const NumberEntry doublingEntries[] = {
    { "None", "No doubling", 0.0 },
    { "Oct", "Add octave below", 64.0 },
    { "5th", "Add 5th above", 32.0 },
    { "4th", "Add 4th below", 16.0 },
    { "Oct+5th", "Add oct+5th", 96.0 },
    { "Oct+4th", "Add oct+4th", 80.0 },
    { "5th+4th", "Add 5th+4th", 48.0 },
    { "Oct+5+4", "Add oct+5th+4th", 112.0 },
};

// Bit 0 = the lowest held note; "All" sets bits 0 to 8.
const NumberEntry arpeggioEntries[] = {
    { "None", "No notes", 0.0 },
    { "1", "Note 1", 1.0 },
    { "2", "Note 2", 2.0 },
    { "3", "Note 3", 4.0 },
    { "4", "Note 4", 8.0 },
    { "1+2", "Note 1+2", 3.0 },
    { "1+3", "Note 1+3", 5.0 },
    { "1+4", "Note 1+4", 9.0 },
    { "2+3", "Note 2+3", 6.0 },
    { "2+4", "Note 2+4", 10.0 },
    { "3+4", "Note 3+4", 12.0 },
    { "1+2+3", "Note 1+2+3", 7.0 },
    { "1+2+4", "Note 1+2+4", 11.0 },
    { "1+3+4", "Note 1+3+4", 13.0 },
    { "2+3+4", "Note 2+3+4", 14.0 },
    { "1+2+3+4", "Note 1+2+3+4", 15.0 },
    { "All", "All notes", 511.0 },
};
} // namespace

//==============================================================================
AlxArpVoicingValue::AlxArpVoicingValue (AlxDomain* d, const juce::String& t, const juce::String& lt,
                                        const juce::String& desc, std::vector<int> offsetsToUse)
    : AlxValue (d, 0.0f, 0.0, t, lt, desc),
      offsets (std::move (offsetsToUse))
{
}

// A reference into the value, valid as long as the value lives.
const std::vector<int>& AlxArpVoicingValue::getOffsets() const
{
    return offsets;
}

//==============================================================================
AlxArpVoicingDomain::AlxArpVoicingDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // Each row's fixed array is copied into a vector of seven offsets. For example, "2nd inv"
    // gives 12, 12, 0, 0, 0, 0, 0, raising the first two chord places by an octave.
    for (const auto& e : voicingEntries)
        addValue (new AlxArpVoicingValue (this, e.text, e.listText, e.description,
                                          std::vector<int> (std::begin (e.offsets), std::end (e.offsets))));

    // Called once every row is added and before the default is picked from the list, the same
    // order the other two domains follow.
    finishList();
    // The default is "Root", whose offsets are all 0, so the chord is left as played.
    setDefaultValue (getValueAt (0));
}

juce::String AlxArpVoicingDomain::getName() const { return "Voicing"; }
juce::String AlxArpVoicingDomain::getLongName() const { return "Voicing"; }
juce::String AlxArpVoicingDomain::getDescription() const { return "Controls voicing (spreading) of the notes within the chord"; }

//==============================================================================
AlxArpDoublingDomain::AlxArpDoublingDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // Each value takes its row's number as its double, with an empty description and 0 as its
    // float for every row.
    for (const auto& e : doublingEntries)
        addValue (new AlxValue (this, 0.0f, e.number, e.text, e.listText, {}));

    finishList();
    // The default is "None", number 0.
    setDefaultValue (getValueAt (0));
}

juce::String AlxArpDoublingDomain::getName() const { return "Doubling"; }
juce::String AlxArpDoublingDomain::getLongName() const { return "Doubling"; }
juce::String AlxArpDoublingDomain::getDescription() const { return "Controls doubling of notes within the chord"; }

//==============================================================================
AlxArpArpeggioDomain::AlxArpArpeggioDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    for (const auto& e : arpeggioEntries)
        addValue (new AlxValue (this, 0.0f, e.number, e.text, e.listText, {}));

    finishList();
    // The last row, "All" with 511, is the default, so the mask starts with bits 0 to 8 set.
    setDefaultValue (getValueAt (getNumValues() - 1));
}

juce::String AlxArpArpeggioDomain::getName() const { return "Arp mask"; }
juce::String AlxArpArpeggioDomain::getLongName() const { return "Arpeggio note mask"; }

juce::String AlxArpArpeggioDomain::getDescription() const
{
    return "Controls the current mask of active notes in the arpeggiated note sequence.\n"
           "Modulate this with an LFO to obtain an arpeggio effect.";
}

//==============================================================================
AlxArpDomainSet::AlxArpDomainSet()
{
    // This call order fixes each domain's position in the set, which the getters below look up by
    // index.
    addDomain<AlxArpVoicingDomain>();
    addDomain<AlxArpDoublingDomain>();
    addDomain<AlxArpArpeggioDomain>();
}

AlxArpVoicingDomain* AlxArpDomainSet::getVoicingDomain() const
{
    return static_cast<AlxArpVoicingDomain*> (getDomain (voicing));
}

AlxArpDoublingDomain* AlxArpDomainSet::getDoublingDomain() const
{
    return static_cast<AlxArpDoublingDomain*> (getDomain (doubling));
}

AlxArpArpeggioDomain* AlxArpDomainSet::getArpeggioDomain() const
{
    return static_cast<AlxArpArpeggioDomain*> (getDomain (arpeggio));
}
