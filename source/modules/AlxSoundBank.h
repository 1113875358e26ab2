#pragma once

#include "modules/AlxSynth.h"

/*  Sound banks: ZIP archives that fill the test synthesiser with sounds.

        entry 0       the bank document, XML:
                      <soundBank type="sampler" | "wavetable" ...>   (tag in any case)
        entry k + 1   sampler banks: the WAV recording of the k-th "sound" element

    A sampler bank ("sounds" > "sound" elements) plays each recording over a range of notes; a
    wavetable bank ("wavetables" > "wavetable" > "harmonics" > "harmonic") describes spectra
    from which AlxWavetable computes one looping table per octave. Both end as AlxSamplerSounds,
    added to the synthesiser in the order they are made.

    Every reader here takes untrusted bytes: an archive without entries, a document that is not
    XML, another root tag or bank type gives no sounds; a sampler entry that is missing or not a
    readable WAV file skips that one sound. Nothing is reported.

    Threads: the creating thread, never the audio thread (they read archives and allocate).
*/

/** Adds the sounds of the sound-bank archive in the stream to the synthesiser. */
void alxLoadSoundBank (juce::Synthesiser& synth, juce::InputStream& soundBank);

/** A sampler bank: root is the bank document's root element, archive the open bank archive. Does
    nothing unless the root's tag is "soundBank" (any case).
*/
void alxLoadSamplerBank (juce::Synthesiser& synth, const juce::XmlElement& root, juce::ZipFile& archive);

/** A wavetable bank. Does nothing unless the root's tag is "soundBank" (any case). */
void alxLoadWavetableBank (juce::Synthesiser& synth, const juce::XmlElement& root);

class AlxWavetable;

/** Reads one "wavetable" element's settings and harmonic list into a generator (a negative
    harmonic count reads as 0; harmonic numbers outside the list are ignored).
*/
void alxReadWavetable (const juce::XmlElement& element, AlxWavetable& wavetable);

/** The sounds of the bank compiled into the library. Made on the first call in the process (a
    concurrent first caller waits) and then shared read-only by every AlxSynth: sounds never
    change after construction. Creating thread, never the audio thread.
*/
const juce::ReferenceCountedArray<juce::SynthesiserSound>& alxGetBuiltInSounds();
