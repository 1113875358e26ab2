/*
 * Reads sound-bank archives into a juce::Synthesiser. alxLoadSoundBank parses entry 0 as XML and
 * picks a reader by the root's type attribute. The sampler reader builds one sound per recording
 * entry, and the wavetable reader turns each wavetable element into sounds through AlxWavetable.
 * alxGetBuiltInSounds runs the same path once on the compiled-in bank and keeps the result for the
 * rest of the process.
 */
#include "modules/AlxSoundBank.h"

#include "AlxEmbeddedArchives.h"
#include "core/AlxModule.h"
#include "modules/AlxWavetable.h"
#include "core/AlxArchive.h"

namespace
{
/** Harmonic lists are never longer than this. Every table cuts its spectrum far below it (at
    most sampleRate / 2 over the lowest cut-off frequency, about 2700 entries), so longer lists
    would only cost memory.
*/
constexpr int maxHarmonics = 65536;

bool isSoundBank (const juce::XmlElement& root)
{
    return alxTagIsIgnoringCase (root, "soundBank");
}

/** The notes first .. last that MIDI has (0 .. 127); none when last is below first. */
juce::BigInteger noteRange (int first, int last)
{
    // Clamped to MIDI: first -5 and last 200 give notes 0 .. 127 (128 bits), while first 60 and
    // last 59 give an empty set.
    juce::BigInteger notes;
    const int lowest = juce::jmax (0, first);
    const int highest = juce::jmin (127, last);

    if (highest >= lowest)
        notes.setRange (lowest, highest - lowest + 1, true);

    return notes;
}
} // namespace

//==============================================================================
void alxReadWavetable (const juce::XmlElement& element, AlxWavetable& wavetable)
{
    // jlimit turns a negative count into 0 and caps a huge one at maxHarmonics, so the vector
    // allocated below stays bounded.
    const int numHarmonics = juce::jlimit (0, maxHarmonics, element.getIntAttribute ("numberOfHarmonics", 0));

    wavetable.bandwidth = element.getDoubleAttribute ("bandwidth", 50.0);
    wavetable.bandwidthScale = element.getDoubleAttribute ("bandwidthScale", 1.0);
    wavetable.relativeFrequencyFactor = element.getDoubleAttribute ("relativeFrequencyFactor", 0.0);
    wavetable.rootMidiNote = element.getIntAttribute ("rootMidiNote", 0);
    wavetable.baseFunction = AlxWavetable::baseFunctionFromName (element.getStringAttribute ("baseFunction", "sine"));
    // The list is zero-filled first, so harmonics the document does not name stay silent; a number
    // listed twice keeps its last amplitude.
    wavetable.harmonics.assign ((size_t) numHarmonics, 0.0f);

    if (numHarmonics == 0)
        return;

    // Only the first harmonics child is read.
    if (const auto* list = alxFirstChildIgnoringCase (element, "harmonics"))
    {
        for (auto* harmonic : list->getChildIterator())
        {
            if (! alxTagIs (*harmonic, "harmonic"))
                continue;

            const int number = harmonic->getIntAttribute ("number", 0);

            if (number >= 0 && number < numHarmonics)
                wavetable.harmonics[(size_t) number] = (float) harmonic->getDoubleAttribute ("amplitude", 0.0);
        }
    }
}

void alxLoadSoundBank (juce::Synthesiser& synth, juce::InputStream& soundBank)
{
    juce::ZipFile archive (soundBank);
    juce::MemoryBlock documentText;

    if (archive.getNumEntries() < 1 || ! alxReadZipEntry (archive, 0, documentText))
        return;

    const auto root = juce::XmlDocument::parse (documentText.toString());

    if (root == nullptr || ! isSoundBank (*root))
        return;

    // The comparison is case-sensitive and a missing attribute means sampler; any other type adds
    // nothing.
    const auto type = root->getStringAttribute ("type", "sampler");

    if (type == "sampler")
        alxLoadSamplerBank (synth, *root, archive);
    else if (type == "wavetable")
        alxLoadWavetableBank (synth, *root);
}

void alxLoadSamplerBank (juce::Synthesiser& synth, const juce::XmlElement& root, juce::ZipFile& archive)
{
    // Checked again here because this function is public and can be called without
    // alxLoadSoundBank.
    if (! isSoundBank (root))
        return;

    const double attackTime = root.getDoubleAttribute ("attackTime", 0.01);
    const double releaseTime = root.getDoubleAttribute ("releaseTime", 0.1);
    const double maxDuration = root.getDoubleAttribute ("maxDuration", 10.0);
    const auto* list = alxFirstChildIgnoringCase (root, "sounds");

    if (list == nullptr)
        return;

    juce::WavAudioFormat wav;
    int soundIndex = 0;

    for (auto* element : list->getChildIterator())
    {
        if (! alxTagIs (*element, "sound"))
            continue;

        // The k-th "sound" element (from 0) pairs with entry k + 1, whatever lies between them.
        const int entryIndex = ++soundIndex;

        const auto name = element->getStringAttribute ("name", "untitled");
        const int rootNote = element->getIntAttribute ("rootMidiNote", 0);
        // Both ends default to the root note, so a sound without them plays on that single note.
        const auto notes = noteRange (element->getIntAttribute ("firstMidiNote", rootNote),
                                      element->getIntAttribute ("lastMidiNote", rootNote));

        juce::MemoryBlock recording;

        // A failed entry still uses up its index, so later sounds keep their pairing: sounds A, B
        // and C read entries 1, 2 and 3 even when entry 2 is missing.
        if (! alxReadZipEntry (archive, entryIndex, recording))
            continue;

        // The memory stream reads recording without a copy and the reader deletes that stream.
        // recording is declared before reader, so it is destroyed after the reader.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (recording, false), true));

        if (reader == nullptr)
            continue;

        synth.addSound (new AlxSamplerSound (name, *reader, notes, rootNote, attackTime, releaseTime, maxDuration, false));
    }
}

void alxLoadWavetableBank (juce::Synthesiser& synth, const juce::XmlElement& root)
{
    if (! isSoundBank (root))
        return;

    const auto* list = alxFirstChildIgnoringCase (root, "wavetables");

    if (list == nullptr)
        return;

    for (auto* element : list->getChildIterator())
    {
        if (! alxTagIs (*element, "wavetable"))
            continue;

        AlxWavetable wavetable;
        alxReadWavetable (*element, wavetable);

        // The local array and the synthesiser both hold references, so the sounds outlive this
        // loop.
        juce::ReferenceCountedArray<AlxSamplerSound> sounds;
        wavetable.createSounds (sounds);

        for (auto* sound : sounds)
            synth.addSound (sound);
    }
}

//==============================================================================
const juce::ReferenceCountedArray<juce::SynthesiserSound>& alxGetBuiltInSounds()
{
    // Made once, by the first caller; the others wait for it (a static's initialisation).
    static const juce::ReferenceCountedArray<juce::SynthesiserSound> sounds = []
    {
        // A throwaway synthesiser lets the archive reader be reused; its sounds are taken by
        // reference before it is destroyed.
        juce::Synthesiser loader;
        const auto stream = AlxEmbeddedArchives::soundbank().createInputStream();
        alxLoadSoundBank (loader, *stream);

        juce::ReferenceCountedArray<juce::SynthesiserSound> result;

        for (int i = 0; i < loader.getNumSounds(); ++i)
            result.add (loader.getSound (i));

        return result;
    }();

    return sounds;
}
