/*
 * Builds the plug-in's processor under a VST 2 wrapper type and plays blocks through it on the
 * caller's thread with a hand-driven play head. It then opens the editor and renders it after
 * running the message queue and the timers' work by hand. deliverMessages follows each change of
 * state so that posted messages reach the editor before anything is drawn. render calls settle,
 * which only acts once openEditor has made an editor. The font is pinned again whenever an editor
 * appears or goes. The free functions compare two images pixel by pixel and read and write PNG
 * files.
 */
#include "AlxSnapshot.h"

#include "core/AlxMessage.h"
#include "core/AlxModuleContainer.h"
#include "core/AlxModuleId.h"
#include "modules/AlxTransportModule.h"
#include "plugin/AlxFilter.h"
#include "ui/AlxHelpPanel.h"
#include "ui/AlxQuorvantineEditor.h"
#include "ui/AlxStatusViews.h"

#include <algorithm>
#include <atomic>
#include <cmath>

//==============================================================================
void alxPinSnapshotFont()
{
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (alxSnapshotTypefaceName);
    // Emptying the cache makes typefaces already resolved under the previous name get looked up
    // again.
    juce::Typeface::clearTypefaceCache();
}

//==============================================================================
/*  The host's transport as the session plays it: 4/4, at a tempo and position the session sets
    before each block; stopped until the session first plays blocks, playing from then on. Read
    by the processor on the session's thread.
*/
class AlxSnapshotSession::PlayHead : public juce::AudioPlayHead
{
public:
    // Everything is derived from quarters and bpm. For example, quarters 6 at 120 bpm gives a bar
    // start of 4, a time of 3 seconds and 132300 samples at 44100 Hz.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setPpqPosition (quarters);
        info.setPpqPositionOfLastBarStart (std::floor (quarters / 4.0) * 4.0);
        info.setTimeInSeconds (quarters * 60.0 / bpm);
        info.setTimeInSamples ((juce::int64) std::llround (quarters * 60.0 / bpm * sampleRate));
        return info;
    }

    double bpm = 120.0;
    double quarters = 0.0;
    bool playing = false;
};

// previousWrapperType is read in the initialiser list, before the body overwrites the global, so
// the destructor can restore it.
AlxSnapshotSession::AlxSnapshotSession()
    : playHead (std::make_unique<PlayHead>()),
      previousWrapperType (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
{
    // A VST 2 host's view of the plug-in (its MIDI lists offer the host as source and
    // destination), whatever built this program; the destructor puts the global back.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST;
    alxPinSnapshotFont();

    processor.reset (createPluginFilter());
    processor->setPlayHead (playHead.get());
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    // At least one channel, so the buffer has a channel even when the processor has no outputs.
    buffer.setSize (std::max (1, processor->getTotalNumOutputChannels()), blockSize);
    deliverMessages();
}

AlxSnapshotSession::~AlxSnapshotSession()
{
    // The editor goes first, then resources are released and the processor deleted. Messages are
    // delivered after each step, so anything posted during teardown runs before the wrapper type
    // is restored.
    closeEditor();
    processor->releaseResources();
    processor->setPlayHead (nullptr);
    deliverMessages();
    processor.reset();
    deliverMessages();
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapperType;
}

juce::AudioProcessorEditor* AlxSnapshotSession::openEditor()
{
    // Created once; later calls return the same editor until closeEditor deletes it.
    if (editor == nullptr && processor->hasEditor())
    {
        editor.reset (processor->createEditorIfNeeded());

        // The editor may have installed a look and feel of its own; text is drawn through it.
        alxPinSnapshotFont();
        deliverMessages();

        // Called by hand because the editor is never put on screen, so the layout exists before
        // anything is drawn or searched.
        if (editor != nullptr)
            editor->resized();
    }

    return editor.get();
}

void AlxSnapshotSession::closeEditor()
{
    if (editor != nullptr)
    {
        // The processor is told before the editor is deleted, so it can drop its reference to the
        // editor first.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        deliverMessages();
        alxPinSnapshotFont();
    }
}

bool AlxSnapshotSession::showHelpPage (int page)
{
    auto* quorvantineEditor = dynamic_cast<AlxQuorvantineEditor*> (openEditor());
    auto* helpPanel = quorvantineEditor != nullptr ? dynamic_cast<AlxHelpPanel*> (quorvantineEditor->getPanel (AlxQuorvantineEditor::helpSlot)) : nullptr;

    // False when the editor is not an AlxQuorvantineEditor or has no help panel in helpSlot.
    if (helpPanel == nullptr)
        return false;

    helpPanel->setExpanded (true);
    helpPanel->showPage (page);
    deliverMessages();
    return true;
}

void AlxSnapshotSession::playBlocks (int numBlocks, const std::vector<int>& heldKeys, double bpm)
{
    // blockSize divided by the samples in one quarter; at 120 bpm and 44100 Hz a quarter is 22050
    // samples, so each block advances about 0.0232 quarters.
    const double quartersPerBlock = blockSize / (sampleRate * 60.0 / bpm);
    playHead->bpm = bpm;
    playHead->playing = true;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;

        // Note-ons go out once per session, at sample 0 of the first block played, and are never
        // released. The heldKeys of later calls are ignored.
        if (! keysHeld)
        {
            for (auto key : heldKeys)
                midi.addEvent (juce::MidiMessage::noteOn (1, juce::jlimit (0, 127, key), (juce::uint8) 100), 0);

            keysHeld = true;
        }

        // The play head shows the position at the start of this block; playedQuarters moves on
        // only after the block.
        playHead->quarters = playedQuarters;
        buffer.clear();

        {
            const juce::ScopedLock lock (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }

        playedQuarters += quartersPerBlock;
        deliverMessages();
    }
}

void AlxSnapshotSession::deliverMessages()
{
    auto* messageManager = juce::MessageManager::getInstance();

    // Four rounds, so messages posted while delivering are themselves delivered, down to four
    // levels.
    for (int round = 0; round < 4; ++round)
    {
        // What the blocks posted waits in the audio thread's queue until the message thread
        // takes it over (a timer does it every few milliseconds): take it over now.
        alxDeliverDeferredMessages();

        // The queue is first in, first out: once the marker has run, everything posted before
        // it has been delivered.
        auto done = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([done] { done->store (true); });

        const auto start = juce::Time::getMillisecondCounter();

        // Waits at most 5 seconds per round for the marker, then goes on regardless; the unsigned
        // subtraction stays correct if the counter wraps.
        while (! done->load() && juce::Time::getMillisecondCounter() - start < 5000)
            messageManager->runDispatchLoopUntil (1);
    }
}

namespace
{
// Depth first, parent before children, matching on name or component ID; the first match is
// returned.
juce::Component* findNamedComponent (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name || child->getComponentID() == name)
            return child;

        if (auto* found = findNamedComponent (*child, name))
            return found;
    }

    return nullptr;
}

void collectComponentNames (juce::Component& parent, juce::StringArray& names)
{
    for (auto* child : parent.getChildren())
    {
        // The name wins over the ID; a component with neither is left out, but its children are
        // still visited.
        if (child->getName().isNotEmpty())
            names.add (child->getName());
        else if (child->getComponentID().isNotEmpty())
            names.add (child->getComponentID());

        collectComponentNames (*child, names);
    }
}

void runPendingRefreshes (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* view = dynamic_cast<AlxStatusView*> (child))
            view->refreshIfPending();

        // Recurses into every child, including the children of a status view.
        runPendingRefreshes (*child);
    }
}
} // namespace

void AlxSnapshotSession::settle()
{
    if (editor == nullptr)
        return;

    deliverMessages();

    // The transport's tick comes every half second: on a slow machine it came while the editor
    // opened, on a fast one not yet. Bring it now, so that the picture never depends on it.
    auto* filter = dynamic_cast<AlxFilter*> (processor.get());
    auto* container = filter != nullptr ? filter->getModuleContainer() : nullptr;

    // If the processor is not an AlxFilter, or it has no transport module, the tick is skipped and
    // only messages are delivered.
    if (auto* transport = container != nullptr ? dynamic_cast<AlxTransportModule*> (container->findModule (AlxModuleId::transport)) : nullptr)
        transport->timerCallback();

    deliverMessages();

    // What the status views' refresh timer would bring.
    runPendingRefreshes (*editor);
}

juce::Image AlxSnapshotSession::render (float scale, const juce::String& componentName)
{
    auto* shown = openEditor();

    // A scale of NaN fails scale > 0, and an infinite scale fails isfinite, so both give an
    // invalid image.
    if (shown == nullptr || ! (scale > 0.0f) || ! std::isfinite (scale))
        return {};

    settle();

    auto area = shown->getLocalBounds();

    if (componentName.isNotEmpty())
    {
        auto* component = findNamedComponent (*shown, componentName);

        if (component == nullptr)
            return {};

        // The component's bounds are converted into the editor's coordinates, because the snapshot
        // is taken of the editor.
        area = shown->getLocalArea (component, component->getLocalBounds());
    }

    // For example, a component of zero width or height gives an invalid image.
    if (area.isEmpty())
        return {};

    return shown->createComponentSnapshot (area, true, scale);
}

juce::StringArray AlxSnapshotSession::getComponentNames()
{
    juce::StringArray names;

    if (auto* shown = openEditor())
        collectComponentNames (*shown, names);

    return names;
}

//==============================================================================
AlxImageComparison alxCompareImages (const juce::Image& actual, const juce::Image& reference,
                                     int tolerance, double maxDifferingShare)
{
    AlxImageComparison result;

    // The default result has matches false, so an invalid image never matches.
    if (! actual.isValid() || ! reference.isValid())
        return result;

    // The comparison covers the larger width and the larger height, so pixels that only one image
    // has are counted as different.
    const int width = std::max (actual.getWidth(), reference.getWidth());
    const int height = std::max (actual.getHeight(), reference.getHeight());

    result.sameSize = actual.getBounds() == reference.getBounds();
    result.totalPixels = width * height;
    result.differences = juce::Image (juce::Image::ARGB, width, height, true);

    const juce::Image::BitmapData actualData (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData referenceData (reference, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData diffData (result.differences, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const bool inActual = x < actual.getWidth() && y < actual.getHeight();
            const bool inReference = x < reference.getWidth() && y < reference.getHeight();
            const auto a = inActual ? actualData.getPixelColour (x, y) : juce::Colour();
            const auto r = inReference ? referenceData.getPixelColour (x, y) : juce::Colour();

            // 255 exceeds any tolerance below 255, so such pixels count as differing.
            int difference = 255; // a pixel only one of the images has

            if (inActual && inReference)
                difference = std::max ({ std::abs ((int) a.getAlpha() - (int) r.getAlpha()),
                                         std::abs ((int) a.getRed() - (int) r.getRed()),
                                         std::abs ((int) a.getGreen() - (int) r.getGreen()),
                                         std::abs ((int) a.getBlue() - (int) r.getBlue()) });

            result.largestDifference = std::max (result.largestDifference, difference);

            if (difference > tolerance)
            {
                ++result.differingPixels;
                // Red is at least 128 so that small excesses stay visible; for example, a
                // difference of 20 draws 128, and 200 draws 200.
                diffData.setPixelColour (x, y, juce::Colour ((juce::uint8) std::max (128, difference), 0, 0));
            }
            else
            {
                // Grey runs from 192 to 255 with the reference's brightness. Where the reference
                // has no pixel, r is the default colour and the grey is 192.
                const auto grey = (juce::uint8) (192 + r.getPerceivedBrightness() * 63.0f);
                diffData.setPixelColour (x, y, juce::Colour (grey, grey, grey));
            }
        }
    }

    // For example, 10000 pixels with a share of 0.001 allow up to 10 differing pixels.
    result.matches = result.sameSize && result.differingPixels <= maxDifferingShare * result.totalPixels;
    return result;
}

bool alxWritePng (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid() || ! file.getParentDirectory().createDirectory())
        return false;

    // Deleted first because a FileOutputStream on an existing file writes at its end.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        return false;

    stream.flush();
    // Checked after the flush, so an error writing the buffered data is reported.
    return stream.getStatus().wasOk();
}

juce::Image alxReadPng (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    juce::PNGImageFormat png;
    // decodeImage gives an invalid image when the stream is not a readable PNG.
    return png.decodeImage (stream);
}
