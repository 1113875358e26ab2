#pragma once

#include "core/AlxParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <vector>

/*  What the tests that play a song through the whole processor share: a host transport at
    120 bpm in 4/4 from position 0, the MIDI events a song produced, and choosing a value by text.
*/
namespace alxtest
{
/** A host transport at 120 bpm, 4/4, at sample (set by the test), playing or not. */
class SongPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setBpm (120.0);
        p.setTimeSignature (TimeSignature { 4, 4 });
        p.setTimeInSamples (sample);
        p.setPpqPosition ((double) sample / sampleRate * 2.0);
        p.setIsPlaying (playing);
        return p;
    }

    juce::int64 sample = 0;
    double sampleRate = 48000.0;
    bool playing = true;
};

/** Host's thread: the processor plays with playHead (kept by the caller), prepared for blocks of
    blockSize at the play head's rate.
*/
inline void prepareToPlayWith (juce::AudioProcessor& processor, SongPlayHead& playHead, int blockSize)
{
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (playHead.sampleRate, blockSize);
    processor.prepareToPlay (playHead.sampleRate, blockSize);
}

/** One MIDI event of a song: its block, its position in the block and its bytes. */
struct SongEvent
{
    int block, position;
    std::vector<juce::uint8> bytes;

    bool operator== (const SongEvent& other) const { return block == other.block && position == other.position && bytes == other.bytes; }
};

/** Message thread: the parameter takes the value with this text, as the editor sets it. */
inline void setByText (AlxParameter* parameter, const char* text)
{
    ASSERT_NE (parameter, nullptr);
    const juce::ScopedLock sl (parameter->getLock());
    auto* value = parameter->getDomain()->findByText (text);
    ASSERT_NE (value, nullptr) << text;
    parameter->setValue (value, AlxChangeSource::userInterface, false, true);
}
} // namespace alxtest
