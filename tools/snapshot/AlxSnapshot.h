#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/*  Pictures of the editor, made without a host and without a display of their own: the
    snapshot tool (alx-snapshot) and the reference-image tests share this code.

    An AlxSnapshotSession builds the processor the way the plug-in's entry point does, prepares
    it, can play blocks through it with a held chord and a playing transport, opens its editor
    and renders the editor, or one named component inside it, into an image at a chosen scale.
    Text is drawn in DejaVu Sans whatever fontconfig would choose (alxPinSnapshotFont).

    alxCompareImages compares two images with a per-pixel tolerance and a largest share of
    differing pixels, and draws a picture of the differences.

    Everything here runs on the message thread (the caller's thread, which must have created
    the framework's message manager, for example with juce::ScopedJuceInitialiser_GUI). Playing
    blocks calls the processor's block callback on that same thread, under its callback lock.
*/

//==============================================================================
/** The typeface every snapshot's text is drawn in. */
inline constexpr const char* alxSnapshotTypefaceName = "DejaVu Sans";

/** Message thread. Makes the framework's default look and feel draw the default sans-serif
    font as alxSnapshotTypefaceName and empties the typeface cache, so that text no longer
    depends on the fonts installed. Applies to the default look and feel of the moment: call it
    again after something installs another one (AlxSnapshotSession does).
*/
void alxPinSnapshotFont();

//==============================================================================
class AlxSnapshotSession
{
public:
    // Block settings of a session.
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    /** Message thread. Creates and prepares the processor, as a VST 2 host would see it. */
    AlxSnapshotSession();

    /** Message thread. Closes the editor, releases and deletes the processor. */
    ~AlxSnapshotSession();

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }

    /** Message thread. The processor's editor, created on the first call; null if the
        processor has none.
    */
    juce::AudioProcessorEditor* openEditor();

    /** Message thread. Closes (deletes) the editor, if open. */
    void closeEditor();

    /** Message thread. Unfolds the editor's help panel (opened if need be) on page (0: About,
        1 and on: the help pages), as the help menu does. False when the editor has no help
        panel.
    */
    bool showHelpPage (int page);

    /** Message thread. Plays numBlocks blocks with the host's transport playing at bpm from
        the transport's current position, holding the keys (MIDI note numbers, velocity 100) from
        the first block the session plays on; after each block the messages it posted are
        delivered, as the message thread of a host would deliver them.
    */
    void playBlocks (int numBlocks, const std::vector<int>& heldKeys = { 60, 64, 67 }, double bpm = 120.0);

    /** Message thread. Delivers the messages posted so far (and those they post, for a few
        rounds).
    */
    void deliverMessages();

    /** Message thread. Brings the editor (if open) to rest, as the message thread of a host
        would in time, whatever the speed of the machine: delivers the pending messages, brings
        the transport's tick (which refreshes the read-outs and the status views), delivers
        again and runs every status view's pending refresh. Nothing waits for a timer. A blinking
        start button (an armed transport) stays in the phase it is in.
    */
    void settle();

    /** Message thread. The editor (opened if need be), or the first component inside it whose
        name or component id is componentName, rendered at scale with the editor's background
        behind it, settled first (settle). An invalid image when there is no editor or no such
        component.
    */
    juce::Image render (float scale = 1.0f, const juce::String& componentName = {});

    /** Message thread. The named components inside the editor (opened if need be), depth first:
        what render accepts as componentName.
    */
    juce::StringArray getComponentNames();

private:
    class PlayHead;

    std::unique_ptr<PlayHead> playHead;
    juce::AudioProcessor::WrapperType previousWrapperType;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::AudioBuffer<float> buffer;
    double playedQuarters = 0.0;
    bool keysHeld = false;
};

//==============================================================================
/** The result of comparing an image with its reference. */
struct AlxImageComparison
{
    bool sameSize = false;
    int differingPixels = 0;        // pixels where a channel differs by more than the tolerance
    int totalPixels = 0;
    int largestDifference = 0;      // over all pixels and channels (alpha, red, green, blue)
    bool matches = false;           // same size and at most the allowed share of differing pixels

    /** The reference in faded grey with the differing pixels in red (brighter for a larger
        difference); the larger size of the two where the sizes differ.
    */
    juce::Image differences;
};

/** Any thread. Compares actual with reference: a pixel differs when any channel differs by
    more than tolerance (0 to 255); the images match when they have the same size and at most
    maxDifferingShare (0 to 1) of the pixels differ. An invalid image never matches.
*/
AlxImageComparison alxCompareImages (const juce::Image& actual, const juce::Image& reference,
                                     int tolerance, double maxDifferingShare);

/** Any thread. Writes the image as PNG, replacing the file (folders made as needed). */
bool alxWritePng (const juce::Image& image, const juce::File& file);

/** Any thread. Reads a PNG file; an invalid image when it is missing or unreadable. */
juce::Image alxReadPng (const juce::File& file);
