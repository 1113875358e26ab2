// The plug-in's entry points: VSTPluginMain and its Linux alias main. They create the effect
// through JUCE's VST 2 wrapper and put a dispatcher in front of the wrapper's, which checks the
// events of effProcessEvents (AlxVst2EventFilter) and passes every other opcode on unchanged.
// The wrapper calls the host through a callback in front of the host's, which asks for no more of
// the host's time information than the engine reads.

#include "core/AlxBlockPathData.h"
#include "vst2/AlxVst2EventFilter.h"

#include <atomic>

/** JUCE's entry point, renamed where the wrapper is compiled (AlxJuceVst2Wrapper.cpp). */
extern "C" Vst2::AEffect* alxJuceVstPluginMain (Vst2::audioMasterCallback audioMaster);

namespace
{
// The wrapper's dispatcher: one function for every instance, set when the first one is made.
ALX_BLOCK_PATH_DATA std::atomic<Vst2::AEffectDispatcherProc> juceDispatcher { nullptr };

// The host's callback, set when the first instance is made: one host per process.
ALX_BLOCK_PATH_DATA std::atomic<Vst2::audioMasterCallback> hostCallback { nullptr };

/** The wrapper asks for every field of the time information in every block, SMPTE, MIDI clock
    and system time included, which hosts compute on demand; the transport reads the tempo, the
    time signature and the position in quarter notes (the play state, sample position and rate
    come always).
*/
constexpr Vst2::VstInt32 timeInfoFieldsRead = Vst2::kVstPpqPosValid | Vst2::kVstTempoValid | Vst2::kVstTimeSigValid;

/** Any thread the wrapper calls the host on (audioMasterGetTime: the audio thread). */
Vst2::VstIntPtr callHost (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value,
                          void* ptr, float opt)
{
    if (opcode == Vst2::audioMasterGetTime)
        value &= timeInfoFieldsRead;

    return hostCallback.load (std::memory_order_acquire) (effect, opcode, index, value, ptr, opt);
}

/** Any thread the host calls on (effProcessEvents: the audio thread). */
Vst2::VstIntPtr dispatch (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value,
                          void* ptr, float opt)
{
    const auto next = juceDispatcher.load (std::memory_order_acquire);

    if (opcode == Vst2::effProcessEvents)
        return AlxVst2EventFilter::processEvents (effect, next, index, value, ptr, opt);

    return next (effect, opcode, index, value, ptr, opt);
}
} // namespace

/** The host's thread. The effect that JUCE's wrapper makes, answering through our dispatcher. */
extern "C" __attribute__ ((visibility ("default"))) Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback audioMaster)
{
    // Only the first host's callback is ever stood in front of.
    Vst2::audioMasterCallback expectedHost = nullptr;
    hostCallback.compare_exchange_strong (expectedHost, audioMaster, std::memory_order_acq_rel);
    const bool sameHost = audioMaster != nullptr && hostCallback.load (std::memory_order_acquire) == audioMaster;

    auto* effect = alxJuceVstPluginMain (sameHost ? callHost : audioMaster);

    if (effect == nullptr)
        return nullptr;

    Vst2::AEffectDispatcherProc expected = nullptr;
    juceDispatcher.compare_exchange_strong (expected, effect->dispatcher, std::memory_order_acq_rel);

    // Only JUCE's one dispatcher is ever stood in front of.
    if (juceDispatcher.load (std::memory_order_acquire) == effect->dispatcher)
        effect->dispatcher = dispatch;

    return effect;
}

// The Linux hosts' older name for the entry point: the same function. (A C++ function cannot be
// named main, so the symbol gets its name from an asm label.)
extern "C" __attribute__ ((visibility ("default"), alias ("VSTPluginMain")))
Vst2::AEffect* alxVst2MainAlias (Vst2::audioMasterCallback audioMaster) __asm__ ("main");
