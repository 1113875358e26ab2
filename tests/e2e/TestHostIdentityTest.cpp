// End-to-end checks of the built VST 2 plug-in, loaded with dlopen and driven
// through its dispatcher by alx_testhost, the way a host sees it.

#include "alx/testhost/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#ifndef ALX_PLUGIN_SO_PATH
 #error "ALX_PLUGIN_SO_PATH must be defined as the path of the built VST 2 plug-in"
#endif

namespace
{
    using alx::testhost::MidiEvent;
    using alx::testhost::PluginHost;
    namespace vst2 = alx::testhost::vst2;

    // Packs four characters into one 32-bit code with the first character in the highest byte, so
    // "ABCD" becomes 0x41424344; each character goes through unsigned char first, so one above
    // 0x7F cannot sign-extend into the higher bytes before the shifts.
    constexpr std::int32_t fourCharCode (const char (&code)[5])
    {
        return (std::int32_t) (((std::uint32_t) (unsigned char) code[0] << 24)
                             | ((std::uint32_t) (unsigned char) code[1] << 16)
                             | ((std::uint32_t) (unsigned char) code[2] << 8)
                             |  (std::uint32_t) (unsigned char) code[3]);
    }

    // Each test gets a freshly loaded and opened plug-in, which is unloaded again when the test
    // ends.
    class PluginThroughHost  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A failed load ends the setup here and prints the host's error text, so no test body
            // runs against a plug-in that never loaded.
            ASSERT_TRUE (host.load (ALX_PLUGIN_SO_PATH)) << host.getLastError();
            host.open();
        }

        void TearDown() override
        {
            // Google Test calls this even after a fatal failure in SetUp, so it is also reached
            // when nothing was loaded.
            host.unload();
        }

        PluginHost host;
    };

    //==============================================================================
    TEST_F (PluginThroughHost, EffectStructDescribesAStereoSynthWithChunks)
    {
        // Both codes are compared as packed by fourCharCode, with the first character in the top
        // byte.
        EXPECT_EQ (host.getMagic(), fourCharCode ("VstP"));
        EXPECT_EQ (host.getUniqueId(), fourCharCode ("ZK04"));
        EXPECT_EQ (host.getVersion(), 0x10900);
        EXPECT_EQ (host.getNumPrograms(), 128);
        EXPECT_EQ (host.getNumParams(), 33); // the per-program parameters of the six musical modules
        // No audio inputs and two outputs: a stereo instrument that only produces sound.
        EXPECT_EQ (host.getNumInputs(), 0);
        EXPECT_EQ (host.getNumOutputs(), 2);

        // Single precision only: no CanDoubleReplacing.
        EXPECT_EQ (host.getFlags(), vst2::effFlagsHasEditor
                                  | vst2::effFlagsCanReplacing
                                  | vst2::effFlagsProgramChunks
                                  | vst2::effFlagsIsSynth);
    }

    TEST_F (PluginThroughHost, DispatcherReportsNamesVersionsAndCategory)
    {
        // Each string and number here is read back through the dispatcher's info queries, the way
        // a host reads it.
        EXPECT_EQ (host.getEffectName(), "quorvantine");
        EXPECT_EQ (host.getProductString(), "quorvantine");
        EXPECT_EQ (host.getVendorString(), "orbelin");
        EXPECT_EQ (host.getVendorVersion(), 67840);
        EXPECT_EQ (host.getVstVersion(), 2400);
        EXPECT_EQ (host.getCategory(), vst2::kPlugCategSynth);
    }

    TEST_F (PluginThroughHost, CanDoAnswersYesOnlyForTheSupportedCapabilities)
    {
        struct Case
        {
            const char* capability;
            bool expectYes;
        };

        // The first ten capabilities must be answered with 1; the rest, the empty string included,
        // must get any other answer.
        const Case cases[] =
        {
            { "receiveVstEvents",       true },
            { "receiveVstMidiEvent",    true },
            { "receiveVstMidiEvents",   true },
            { "sendVstEvents",          true },
            { "sendVstMidiEvent",       true },
            { "sendVstMidiEvents",      true },
            { "receiveVstTimeInfo",     true },
            { "conformsToWindowRules",  true },
            { "supportsViewDpiScaling", true },
            { "bypass",                 true },

            // Asked by hosts too; none of them may answer 1.
            { "offline",                false },
            { "noRealTime",             false },
            { "midiProgramNames",       false },
            { "openCloseAnyThread",     false },
            { "MPE",                    false },
            { "hasCockosExtensions",    false },
            { "",                       false },
        };

        for (const auto& c : cases)
        {
            // Puts the capability text on any failure, so the failing case in the loop can be
            // identified.
            SCOPED_TRACE (c.capability);
            // Only an answer of exactly 1 counts as yes, so for the false cases an answer of 0 or
            // of -1 passes equally.
            EXPECT_EQ (host.canDo (c.capability) == 1, c.expectYes);
        }
    }

    //==============================================================================
    TEST_F (PluginThroughHost, AsksTheHostForNoMoreTimeInformationThanTheTransportReads)
    {
        // One processed block gives the plug-in its chance to query the host's time info; the
        // flags it asked for are checked next.
        host.prepare (48000.0, 512);
        host.setTransport (120.0, 0.0, true);
        host.process (512);

        // Tempo, time signature and position in quarter notes; no bars, loop, SMPTE, MIDI clock
        // or system time, which hosts compute for each call.
        EXPECT_EQ (host.getTimeInfoFlagsAsked(), vst2::kVstPpqPosValid | vst2::kVstTempoValid | vst2::kVstTimeSigValid);

        host.release();
    }

    TEST_F (PluginThroughHost, SurvivesAHostLifecycleWithMidiAndStateRoundTrip)
    {
        constexpr int blockSize = 512;

        // Follows the usual host order on the way up (rate, block size, resume, start processing)
        // and the reverse order on the way down.
        host.setSampleRate (44100.0);
        host.setBlockSize (blockSize);
        host.resume();
        host.startProcess();

        // Four blocks of MIDI, each event a sample offset and raw bytes: 0x90 and 0x80 are note-on
        // and note-off on channel 1, and 0x91 is a note-on on channel 2. The third block is empty,
        // and the last event sits at 511, the final sample of a 512-sample block.
        const std::vector<std::vector<MidiEvent>> blocks
        {
            { { 0,   { 0x90, 60, 100 } }, { 128, { 0x90, 64, 90 } } },
            { { 256, { 0x80, 60, 0 } } },
            {},
            { { 0,   { 0x80, 64, 0 } }, { 511, { 0x91, 67, 127 } } },
        };

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            SCOPED_TRACE ("block " + std::to_string (i));

            const auto result = host.process (blockSize, blocks[i]);

            // Every block must come back as two channels of exactly blockSize samples, all finite,
            // whatever notes are sounding.
            ASSERT_EQ (result.audio.size(), 2u);

            for (const auto& channel : result.audio)
            {
                ASSERT_EQ (channel.size(), (size_t) blockSize);

                for (auto sample : channel)
                    ASSERT_TRUE (std::isfinite (sample));
            }

            // Any MIDI the plug-in sends must fall inside the block just processed and carry at
            // least one byte.
            for (const auto& event : result.midiOut)
            {
                EXPECT_GE (event.sampleOffset, 0);
                EXPECT_LT (event.sampleOffset, blockSize);
                EXPECT_FALSE (event.bytes.empty());
            }
        }

        // A second suspend and resume, followed by one block without MIDI, checks that processing
        // can start again after being stopped.
        host.stopProcess();
        host.suspend();
        host.resume();
        host.startProcess();
        host.process (blockSize);
        host.stopProcess();
        host.suspend();

        // The argument false selects the bank chunk rather than a single program; a first byte of
        // '<' is taken as the sign of XML state.
        const auto bank = host.getChunk (false);
        ASSERT_FALSE (bank.empty());
        EXPECT_EQ (bank.front(), '<') << "state is expected to be XML";

        // Feeding the bank back in and reading it out again must still give a non-empty chunk.
        host.setChunk (bank, false);
        EXPECT_FALSE (host.getChunk (false).empty());

        host.close();
        // Closing must leave the host holding no effect.
        EXPECT_FALSE (host.hasEffect());
    }
}
