/*
 * Loads a VST 2 plug-in library with dlopen, creates its AEffect through the entry point, and
 * stores this host's address in the instance's reserved field so the static hostCallback can route
 * every later callback to handleCallback. A host prepares the plug-in with setSampleRate and
 * setBlockSize (which sizes the audio buffers), and only then may process or processWithRawEvents
 * run blocks. Each block goes through beginBlock (checks, timer reset, clearing recorded MIDI), an
 * optional effProcessEvents, and runBlock (processReplacing, then collecting results). State
 * written from plug-in callbacks (outgoing MIDI, parameter edits, transport info, resize requests)
 * is shared under callbackLock, since the plug-in may call back from its own threads. RawEventList
 * builds event lists field by field for tests that send malformed input.
 */
#include "alx/testhost/PluginHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace alx::testhost
{

namespace
{
    constexpr vst2::VstInt32 effectMagic = 0x56737450;   // 'VstP'

    // Generous: JUCE writes up to 65 bytes for names where the interface
    // nominally allows fewer.
    constexpr size_t stringBufferSize = 256;

    using EntryPoint = vst2::AEffect* (*) (vst2::audioMasterCallback);

    // Number of bytes of a message sent as a short event. JUCE also sends
    // SysEx of up to four bytes this way, so that runs to its F7.
    size_t shortMessageLength (const std::uint8_t* data, size_t available)
    {
        // The caller must pass at least one byte; the result never exceeds available. Example: F0
        // 7E 01 F7 with available 4 returns 4, and an F0 with no F7 returns all available bytes.
        const auto status = data[0];

        if (status == 0xf0)
        {
            for (size_t i = 1; i < available; ++i)
                if (data[i] == 0xf7)
                    return i + 1;

            return available;
        }

        // A data byte with no status byte is counted as a single byte.
        if (status < 0x80)
            return 1;

        // Program change (Cx) and channel pressure (Dx) carry one data byte, so 2; the other
        // channel messages (8x, 9x, Ax, Bx, Ex) carry two, so 3. System messages go on to the next
        // switch.
        switch (status & 0xf0)
        {
            case 0xc0:
            case 0xd0:  return 2;
            case 0xf0:  break;
            default:    return 3;
        }

        // F1 and F3 have one data byte, F2 has two; all other system messages, e.g. F8, are one
        // byte.
        switch (status)
        {
            case 0xf1:
            case 0xf3:  return 2;
            case 0xf2:  return 3;
            default:    return 1;
        }
    }
}

//==============================================================================
PluginHost::~PluginHost()
{
    unload();
}

bool PluginHost::load (const std::string& path)
{
    // Unloading first means a second load() closes the previous instance and library instead of
    // leaking them.
    unload();
    lastError.clear();

    // RTLD_NOW resolves every symbol now, so a missing symbol fails here and not in the middle of
    // a call; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        const char* error = dlerror();
        lastError = "dlopen failed: " + std::string (error != nullptr ? error : "unknown error");
        return false;
    }

    auto* symbol = dlsym (library, "VSTPluginMain");

    // Falls back to the "main" entry point when "VSTPluginMain" is not exported.
    if (symbol == nullptr)
        symbol = dlsym (library, "main");

    if (symbol == nullptr)
    {
        lastError = "no VSTPluginMain or main entry point in " + path;
        unload();
        return false;
    }

    auto entry = reinterpret_cast<EntryPoint> (symbol);
    // The plug-in may call hostCallback from inside this call, before resvd1 is set; those calls
    // are answered without a host object.
    effect = entry (&PluginHost::hostCallback);

    if (effect == nullptr)
    {
        lastError = "the plug-in's entry point returned no instance";
        unload();
        return false;
    }

    // The magic is checked before the instance is used or stored for callbacks.
    if (effect->magic != effectMagic)
    {
        lastError = "the plug-in instance has a bad magic number";
        // Cleared first so that unload(), through close(), does not send effClose to this
        // instance.
        effect = nullptr;   // not something we can safely close
        unload();
        return false;
    }

    // From here on callbacks find us through the host's reserved field. The plug-in's own
    // message thread may already be calling back, so the field is written and read atomically.
    __atomic_store_n (&effect->resvd1, reinterpret_cast<vst2::VstIntPtr> (this), __ATOMIC_RELEASE);
    // Only after this store does hostCallback forward calls to handleCallback.
    return true;
}

void PluginHost::close()
{
    if (effect != nullptr)
    {
        // The plug-in frees itself (AEffect included) while handling effClose.
        auto* closing = effect;
        // Cleared before the call because the plug-in frees the AEffect during effClose; any call
        // that reaches requireEffect() meanwhile throws instead of using the freed instance.
        effect = nullptr;
        closing->dispatcher (closing, vst2::effClose, 0, 0, nullptr, 0.0f);
    }
}

void PluginHost::unload()
{
    close();

    if (library != nullptr)
    {
        // Runs after close() because the instance's code lives in this library.
        dlclose (library);
        library = nullptr;
    }
}

vst2::AEffect& PluginHost::requireEffect() const
{
    // Every dispatcher, parameter and processing path goes through this check, so a call with no
    // instance throws std::logic_error.
    if (effect == nullptr)
        throw std::logic_error ("PluginHost: no plug-in instance");

    return *effect;
}

vst2::VstIntPtr PluginHost::dispatch (vst2::VstInt32 opcode, vst2::VstInt32 index,
                                      vst2::VstIntPtr value, void* ptr, float opt)
{
    auto& e = requireEffect();
    return e.dispatcher (&e, opcode, index, value, ptr, opt);
}

//==============================================================================
std::int32_t PluginHost::getMagic() const      { return requireEffect().magic; }
std::int32_t PluginHost::getUniqueId() const   { return requireEffect().uniqueID; }
std::int32_t PluginHost::getVersion() const    { return requireEffect().version; }
int PluginHost::getNumPrograms() const         { return requireEffect().numPrograms; }
int PluginHost::getNumParams() const           { return requireEffect().numParams; }
int PluginHost::getNumInputs() const           { return requireEffect().numInputs; }
int PluginHost::getNumOutputs() const          { return requireEffect().numOutputs; }
std::int32_t PluginHost::getFlags() const      { return requireEffect().flags; }
int PluginHost::getInitialDelay() const        { return requireEffect().initialDelay; }

std::string PluginHost::getString (vst2::VstInt32 opcode, vst2::VstInt32 index)
{
    // Zero-filled so a plug-in that writes nothing gives an empty string.
    char buffer[stringBufferSize] = {};
    dispatch (opcode, index, 0, buffer, 0.0f);
    // Forced terminator: a plug-in that fills the whole buffer still yields at most 255
    // characters.
    buffer[stringBufferSize - 1] = 0;
    return buffer;
}

std::string PluginHost::getEffectName()     { return getString (vst2::effGetEffectName); }
std::string PluginHost::getVendorString()   { return getString (vst2::effGetVendorString); }
std::string PluginHost::getProductString()  { return getString (vst2::effGetProductString); }
std::int64_t PluginHost::getVendorVersion() { return dispatch (vst2::effGetVendorVersion); }
std::int64_t PluginHost::getVstVersion()    { return dispatch (vst2::effGetVstVersion); }
std::int64_t PluginHost::getCategory()      { return dispatch (vst2::effGetPlugCategory); }

std::int64_t PluginHost::canDo (const std::string& capability)
{
    // The interface takes a non-const pointer; the capability string is passed as it is.
    return dispatch (vst2::effCanDo, 0, 0, const_cast<char*> (capability.c_str()), 0.0f);
}

//==============================================================================
void PluginHost::open()                     { dispatch (vst2::effOpen); }
// The rate is kept for setTransport's time info and passed to the plug-in in the float argument.
void PluginHost::setSampleRate (double sr)  { sampleRate = sr; dispatch (vst2::effSetSampleRate, 0, 0, nullptr, (float) sr); }
void PluginHost::resume()                   { dispatch (vst2::effMainsChanged, 0, 1); }
void PluginHost::suspend()                  { dispatch (vst2::effMainsChanged, 0, 0); }
void PluginHost::startProcess()             { dispatch (vst2::effStartProcess); }
void PluginHost::stopProcess()              { dispatch (vst2::effStopProcess); }

void PluginHost::setBlockSize (int size)
{
    auto& e = requireEffect();

    // Checked after requireEffect but before any host state changes, so a bad size leaves the
    // previous buffers in place.
    if (size <= 0)
        throw std::invalid_argument ("PluginHost: block size must be positive");

    blockSize = size;

    // One zeroed buffer of the block size per declared channel; a negative channel count counts as
    // none. Inputs are never written afterwards, so they stay silent.
    inputBuffers.assign ((size_t) std::max (0, e.numInputs), std::vector<float> ((size_t) size, 0.0f));
    outputBuffers.assign ((size_t) std::max (0, e.numOutputs), std::vector<float> ((size_t) size, 0.0f));

    // The pointer arrays are rebuilt because assign may have moved the buffers' storage.
    inputPointers.clear();
    outputPointers.clear();

    for (auto& b : inputBuffers)   inputPointers.push_back (b.data());
    for (auto& b : outputBuffers)  outputPointers.push_back (b.data());

    // Never hand the plug-in a null channel array.
    if (inputPointers.empty())   inputPointers.push_back (nullptr);
    if (outputPointers.empty())  outputPointers.push_back (nullptr);

    // The plug-in learns the size only after the host's buffers can hold it.
    dispatch (vst2::effSetBlockSize, 0, size);
}

// Order matters: sample rate and block size are set while the plug-in is suspended, then it is
// resumed and processing started.
void PluginHost::prepare (double newSampleRate, int newBlockSize)
{
    setSampleRate (newSampleRate);
    setBlockSize (newBlockSize);
    resume();
    startProcess();
}

void PluginHost::release()
{
    stopProcess();
    suspend();
}

void PluginHost::beginBlock (int numSamples)
{
    requireEffect();

    // outputPointers stays empty until setBlockSize, which always leaves at least one entry.
    if (outputPointers.empty())
        throw std::logic_error ("PluginHost: a block before setBlockSize() or prepare()");

    // A block of 0 samples is allowed; the limit is the block size last set.
    if (numSamples < 0 || numSamples > blockSize)
        throw std::invalid_argument ("PluginHost: block larger than the block size set");

    eventSeconds = 0.0;
    recordingSeconds = 0.0;

    // The lock is needed because the callback may append to midiOut from the plug-in's threads.
    const std::lock_guard<std::mutex> lock (callbackLock);
    midiOut.clear();
}

void PluginHost::sendEvents (void* vstEvents)
{
    const auto start = std::chrono::steady_clock::now();
    dispatch (vst2::effProcessEvents, 0, 0, vstEvents, 0.0f);
    // Only the latest effProcessEvents call is timed; a block that sends none keeps the 0 set by
    // beginBlock.
    eventSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

ProcessResult PluginHost::process (int numSamples, const std::vector<MidiEvent>& midiIn)
{
    beginBlock (numSamples);

    // With no events, effProcessEvents is skipped entirely, not sent an empty list.
    if (! midiIn.empty())
    {
        fillIncomingEvents (midiIn);
        sendEvents (eventListStorage.data());
    }

    return runBlock (numSamples);
}

ProcessResult PluginHost::processWithRawEvents (int numSamples, void* vstEvents)
{
    beginBlock (numSamples);
    // Sent even when vstEvents is null, so tests can check how the plug-in treats that.
    sendEvents (vstEvents);
    return runBlock (numSamples);
}

ProcessResult PluginHost::runBlock (int numSamples)
{
    auto& e = requireEffect();

    // Zeroed so a channel the plug-in leaves unwritten reads as silence, not as the previous
    // block.
    for (auto& b : outputBuffers)
        std::fill (b.begin(), b.end(), 0.0f);

    const auto start = std::chrono::steady_clock::now();
    e.processReplacing (&e, inputPointers.data(), outputPointers.data(), numSamples);
    const auto end = std::chrono::steady_clock::now();

    ProcessResult result;
    // Example: 0.001 s in effProcessEvents plus 0.004 s in processReplacing, less 0.0005 s of
    // recording, gives 0.0045 s.
    result.pluginSeconds = eventSeconds + std::chrono::duration<double> (end - start).count() - recordingSeconds;
    result.audio.reserve (outputBuffers.size());

    // Only the first numSamples of each buffer are returned, e.g. 256 samples of a 512-sample
    // buffer.
    for (auto& b : outputBuffers)
        result.audio.emplace_back (b.begin(), b.begin() + numSamples);

    {
        const std::lock_guard<std::mutex> lock (callbackLock);
        // Swapping hands over the recorded MIDI and leaves midiOut empty for the next block.
        result.midiOut.swap (midiOut);
    }

    return result;
}

// Runs in two passes: the first fills the event vectors, which may reallocate while they grow; the
// second takes addresses only once they have stopped growing. The storage stays valid until the
// next call.
void PluginHost::fillIncomingEvents (const std::vector<MidiEvent>& events)
{
    midiInEvents.clear();
    sysexInEvents.clear();
    sysexInData.clear();

    for (auto& m : events)
    {
        // A message whose first byte is F0 goes as a SysEx event with the whole byte sequence;
        // anything else goes as a short event.
        if (! m.bytes.empty() && m.bytes.front() == 0xf0)
        {
            sysexInData.emplace_back (m.bytes.begin(), m.bytes.end());

            vst2::VstMidiSysexEvent se {};
            se.type = vst2::kVstSysExType;
            se.byteSize = (vst2::VstInt32) sizeof (vst2::VstMidiSysexEvent);
            se.deltaFrames = m.sampleOffset;
            se.dumpBytes = (vst2::VstInt32) m.bytes.size();
            sysexInEvents.push_back (se);
        }
        else
        {
            vst2::VstMidiEvent me {};
            me.type = vst2::kVstMidiType;
            me.byteSize = (vst2::VstInt32) sizeof (vst2::VstMidiEvent);
            me.deltaFrames = m.sampleOffset;
            // At most three bytes are copied; the rest stay zero, and an empty message gives an
            // all-zero event.
            std::copy_n (m.bytes.begin(), std::min<size_t> (m.bytes.size(), 3), me.midiData);
            midiInEvents.push_back (me);
        }
    }

    // The list header is followed by one pointer per event.
    const auto bytesNeeded = offsetof (vst2::VstEvents, events) + events.size() * sizeof (vst2::VstEvent*);
    // Rounded up to whole max_align_t elements so the header is suitably aligned. Example: 40
    // bytes needed in 16-byte elements gives (40 + 15) / 16 = 3 elements, or 48 bytes.
    eventListStorage.assign ((bytesNeeded + sizeof (std::max_align_t) - 1) / sizeof (std::max_align_t), {});

    auto* list = reinterpret_cast<vst2::VstEvents*> (eventListStorage.data());
    list->numEvents = (vst2::VstInt32) events.size();
    list->reserved = 0;

    auto** slots = list->events;
    // Both counters walk their vectors in the order the first pass filled them, so the n-th SysEx
    // in events gets the n-th dump.
    size_t shortIndex = 0, sysexIndex = 0;

    // Keep the caller's order.
    for (auto& m : events)
    {
        if (! m.bytes.empty() && m.bytes.front() == 0xf0)
        {
            auto& se = sysexInEvents[sysexIndex];
            // The dump pointer is set only now, once sysexInData has stopped reallocating.
            se.sysexDump = sysexInData[sysexIndex].data();
            ++sysexIndex;
            *slots++ = reinterpret_cast<vst2::VstEvent*> (&se);
        }
        else
        {
            *slots++ = reinterpret_cast<vst2::VstEvent*> (&midiInEvents[shortIndex++]);
        }
    }
}

//==============================================================================
int PluginHost::getProgram()                    { return (int) dispatch (vst2::effGetProgram); }
// The program index travels in the value argument, not in index.
void PluginHost::setProgram (int index)         { dispatch (vst2::effSetProgram, 0, index); }
std::string PluginHost::getProgramName()        { return getString (vst2::effGetProgramName); }

void PluginHost::setProgramName (const std::string& name)
{
    dispatch (vst2::effSetProgramName, 0, 0, const_cast<char*> (name.c_str()), 0.0f);
}

std::optional<std::string> PluginHost::getProgramNameIndexed (int index)
{
    char buffer[stringBufferSize] = {};

    // A return of 0 means the plug-in has no name for that index, which is reported as nullopt
    // rather than an empty string.
    if (dispatch (vst2::effGetProgramNameIndexed, index, 0, buffer, 0.0f) == 0)
        return std::nullopt;

    buffer[stringBufferSize - 1] = 0;
    return std::string (buffer);
}

float PluginHost::getParameter (int index) const
{
    auto& e = requireEffect();
    // Parameters use the AEffect's function pointers, not the dispatcher.
    return e.getParameter (&e, index);
}

void PluginHost::setParameter (int index, float value)
{
    auto& e = requireEffect();
    e.setParameter (&e, index, value);
}

std::string PluginHost::getParameterName (int index)    { return getString (vst2::effGetParamName, index); }
std::string PluginHost::getParameterLabel (int index)   { return getString (vst2::effGetParamLabel, index); }
std::string PluginHost::getParameterDisplay (int index) { return getString (vst2::effGetParamDisplay, index); }
bool PluginHost::canBeAutomated (int index)             { return dispatch (vst2::effCanBeAutomated, index) != 0; }

bool PluginHost::setParameterFromText (int index, const std::string& text)
{
    return dispatch (vst2::effString2Parameter, index, 0, const_cast<char*> (text.c_str()), 0.0f) != 0;
}

std::vector<std::uint8_t> PluginHost::getChunk (bool preset)
{
    void* data = nullptr;
    // The plug-in points data at memory of its own; the bytes are copied at once. Index 1 asks for
    // the current program, 0 for the bank.
    const auto size = dispatch (vst2::effGetChunk, preset ? 1 : 0, 0, &data, 0.0f);

    // A null pointer or a size of 0 or less both give an empty vector.
    if (data == nullptr || size <= 0)
        return {};

    auto* bytes = static_cast<const std::uint8_t*> (data);
    return { bytes, bytes + size };
}

bool PluginHost::replaceInBank (const std::string& from, const std::string& to)
{
    // The bank chunk is handled as raw text, so only the byte sequence matters. Only the first
    // match is replaced, and lengths may differ, e.g. replacing "abc" with "abcd" makes the chunk
    // one byte longer. An empty from matches at offset 0, so to is inserted at the front.
    auto chunk = getChunk (false);
    std::string text (chunk.begin(), chunk.end());
    const auto at = text.find (from);

    if (at == std::string::npos)
        return false;

    text.replace (at, from.size(), to);
    setChunk (std::vector<std::uint8_t> (text.begin(), text.end()), false);
    return true;
}

void PluginHost::setChunk (const std::vector<std::uint8_t>& data, bool preset)
{
    // The plug-in only reads the data, but the interface takes a non-const pointer.
    auto copy = data;
    // The size goes in the value argument; index 1 loads a program, 0 a bank.
    dispatch (vst2::effSetChunk, preset ? 1 : 0, (vst2::VstIntPtr) copy.size(), copy.data(), 0.0f);
}

//==============================================================================
void PluginHost::setTimeInfo (const vst2::VstTimeInfo& info)
{
    // Locked because the plug-in may read timeInfo through audioMasterGetTime on its own threads.
    const std::lock_guard<std::mutex> lock (callbackLock);
    timeInfo = info;
    hasTimeInfo = true;
}

// Shows which fields the plug-in asked for most recently; -1 means it has never asked.
std::int64_t PluginHost::getTimeInfoFlagsAsked() const
{
    const std::lock_guard<std::mutex> lock (callbackLock);
    return timeInfoFlagsAsked;
}

void PluginHost::clearTimeInfo()
{
    const std::lock_guard<std::mutex> lock (callbackLock);
    // Only the flag is cleared; the stored struct stays until the next setTimeInfo.
    hasTimeInfo = false;
}

void PluginHost::setTransport (double bpm, double ppqPosition, bool playing, double samplePosition)
{
    vst2::VstTimeInfo info {};
    info.samplePos = samplePosition;
    // Uses the rate from the last setSampleRate, 44100 if none was set.
    info.sampleRate = sampleRate;
    info.tempo = bpm;
    info.ppqPos = ppqPosition;
    // The time signature is always 4/4. Example: bpm 120 while playing gives tempo, ppq,
    // time-signature and playing flags; while stopped the playing flag is left out.
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags = vst2::kVstTempoValid | vst2::kVstPpqPosValid | vst2::kVstTimeSigValid
               | (playing ? vst2::kVstTransportPlaying : 0);
    setTimeInfo (info);
}

std::vector<ParameterEdit> PluginHost::takeParameterEdits()
{
    const std::lock_guard<std::mutex> lock (callbackLock);
    std::vector<ParameterEdit> edits;
    // Swapping returns everything recorded and leaves the list empty for the next call.
    edits.swap (parameterEdits);
    return edits;
}

//==============================================================================
std::optional<EditorRect> PluginHost::getEditorRect()
{
    // The plug-in points rect at an ERect of its own; the fields are copied at once. If it leaves
    // the pointer null, the result is nullopt.
    vst2::ERect* rect = nullptr;
    dispatch (vst2::effEditGetRect, 0, 0, &rect, 0.0f);

    if (rect == nullptr)
        return std::nullopt;

    return EditorRect { rect->left, rect->top, rect->right, rect->bottom };
}

bool PluginHost::openEditor (void* parentWindow)
{
    // Any non-zero reply counts as the editor being opened.
    return dispatch (vst2::effEditOpen, 0, 0, parentWindow, 0.0f) != 0;
}

void PluginHost::idleEditor()   { dispatch (vst2::effEditIdle); }
void PluginHost::closeEditor()  { dispatch (vst2::effEditClose); }

std::optional<std::pair<int, int>> PluginHost::takeRequestedEditorSize()
{
    const std::lock_guard<std::mutex> lock (callbackLock);
    // Copied and reset under the lock, so each request is returned once; a later request made
    // before the take replaces an earlier one.
    auto size = requestedEditorSize;
    requestedEditorSize.reset();
    return size;
}

//==============================================================================
vst2::VstIntPtr PluginHost::hostCallback (vst2::AEffect* e, vst2::VstInt32 opcode, vst2::VstInt32 index,
                                          vst2::VstIntPtr value, void* ptr, float opt)
{
    // The entry point asks for the version before its AEffect exists, so this
    // one is answered without a host object.
    if (opcode == vst2::audioMasterVersion)
        return kVstVersion;

    // Without an AEffect there is no way to find the host, so the answer is 0.
    if (e == nullptr)
        return 0;

    // Callbacks that come before load() has set the field are not recorded.
    const auto owner = __atomic_load_n (&e->resvd1, __ATOMIC_ACQUIRE);

    // resvd1 is 0 until load() stores the host's address, so early callbacks get 0.
    if (owner == 0)
        return 0;

    return reinterpret_cast<PluginHost*> (owner)->handleCallback (opcode, index, value, ptr, opt);
}

vst2::VstIntPtr PluginHost::handleCallback (vst2::VstInt32 opcode, vst2::VstInt32 index,
                                            vst2::VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        // "sizeWindow" is the only capability answered yes; any other, or a null string, gets 0.
        case vst2::audioMasterCanDo:
            // A Linux host resizes its editor window when the plug-in asks.
            return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0 ? 1 : 0;

        case vst2::audioMasterSizeWindow:
        {
            // Asked on the plug-in's message thread, which is the editor's thread; the
            // editor window applies it on its next idle.
            const std::lock_guard<std::mutex> lock (callbackLock);
            // Width arrives in index and height in value; EditorWindow applies the size on its
            // next idle.
            requestedEditorSize = std::make_pair ((int) index, (int) value);
            return 1;
        }

        case vst2::audioMasterGetTime:
        {
            // The plug-in reads the struct after we return; it only changes
            // through setTimeInfo(), which tests call between blocks.
            const std::lock_guard<std::mutex> lock (callbackLock);
            // value carries the flags of the fields the plug-in wants.
            timeInfoFlagsAsked = (std::int64_t) value;
            // The plug-in gets a pointer to the member itself, not to a copy; 0 when no transport
            // is set.
            return hasTimeInfo ? reinterpret_cast<vst2::VstIntPtr> (&timeInfo) : 0;
        }

        case vst2::audioMasterProcessEvents:
            // A null list is still answered 1, with nothing recorded.
            if (ptr != nullptr)
            {
                // The plug-in sends its MIDI from inside processReplacing: the time this host takes
                // to copy it is the host's own, not the plug-in's.
                const auto start = std::chrono::steady_clock::now();
                recordOutgoingEvents (*static_cast<const vst2::VstEvents*> (ptr));
                // Added up over every send in the block, so runBlock can subtract the total.
                recordingSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            }

            return 1;

        case vst2::audioMasterAutomate:
        case vst2::audioMasterBeginEdit:
        case vst2::audioMasterEndEdit:
        {
            ParameterEdit edit;
            // The three opcodes share one record; only automate carries a value, from the float
            // argument.
            edit.kind = opcode == vst2::audioMasterAutomate ? ParameterEdit::Kind::automate
                      : opcode == vst2::audioMasterBeginEdit ? ParameterEdit::Kind::beginEdit
                                                             : ParameterEdit::Kind::endEdit;
            edit.index = index;
            edit.value = opcode == vst2::audioMasterAutomate ? opt : 0.0f;

            const std::lock_guard<std::mutex> lock (callbackLock);
            parameterEdits.push_back (edit);
            return 1;
        }

        default:
            // Any other opcode is answered 0.
            return 0;
    }
}

void PluginHost::recordOutgoingEvents (const vst2::VstEvents& list)
{
    // Held for the whole list so midiOut cannot be cleared or swapped halfway through by the
    // caller's thread.
    const std::lock_guard<std::mutex> lock (callbackLock);

    // The list holds numEvents pointers, more than its declared array length.
    auto* const* slots = list.events;

    for (int i = 0; i < list.numEvents; ++i)
    {
        const auto* ev = slots[i];

        // A null event pointer is skipped without ending the loop.
        if (ev == nullptr)
            continue;

        MidiEvent out;
        out.sampleOffset = ev->deltaFrames;

        if (ev->type == vst2::kVstMidiType)
        {
            const auto* me = reinterpret_cast<const vst2::VstMidiEvent*> (ev);
            const auto* data = reinterpret_cast<const std::uint8_t*> (me->midiData);
            // The short event is trimmed to its real length, e.g. midiData 90 3C 64 00 gives three
            // bytes, and C0 05 00 00 gives two.
            out.bytes.assign (data, data + shortMessageLength (data, sizeof (me->midiData)));
        }
        else if (ev->type == vst2::kVstSysExType)
        {
            const auto* se = reinterpret_cast<const vst2::VstMidiSysexEvent*> (ev);
            const auto* data = reinterpret_cast<const std::uint8_t*> (se->sysexDump);

            // A SysEx event with a null dump or a size of 0 or less is still recorded, with no
            // bytes.
            if (data != nullptr && se->dumpBytes > 0)
                out.bytes.assign (data, data + se->dumpBytes);
        }
        else
        {
            // Events of any other type are not recorded.
            continue;
        }

        midiOut.push_back (std::move (out));
    }
}

//==============================================================================
vst2::VstMidiEvent& RawEventList::addMidi (const std::vector<std::uint8_t>& bytes, int deltaFrames, std::optional<int> byteSize)
{
    // A deque keeps earlier elements at their addresses as more are added, so the pointers already
    // collected stay valid.
    auto& e = midiEvents.emplace_back();
    e.type = vst2::kVstMidiType;
    e.byteSize = byteSize.value_or ((int) sizeof (vst2::VstMidiEvent));
    e.deltaFrames = deltaFrames;
    // Up to four bytes are copied, the whole midiData; the remaining bytes stay zero.
    std::copy_n (bytes.begin(), std::min<size_t> (bytes.size(), 4), e.midiData);
    pointers.push_back (reinterpret_cast<vst2::VstEvent*> (&e));
    return e;
}

vst2::VstMidiSysexEvent& RawEventList::addSysEx (char* dump, int dumpBytes, int deltaFrames)
{
    auto& e = sysExEvents.emplace_back();
    e.type = vst2::kVstSysExType;
    e.byteSize = (int) sizeof (vst2::VstMidiSysexEvent);
    e.deltaFrames = deltaFrames;
    e.dumpBytes = dumpBytes;
    // The dump pointer and size are stored as given, not copied or checked; the caller keeps the
    // dump alive while the list is used.
    e.sysexDump = dump;
    pointers.push_back (reinterpret_cast<vst2::VstEvent*> (&e));
    return e;
}

vst2::VstEvent& RawEventList::addOfType (int type, int deltaFrames)
{
    // Stored in the MIDI deque, so the event has a zeroed VstMidiEvent body with only type, size
    // and offset set.
    auto& e = midiEvents.emplace_back();
    e.type = type;
    e.byteSize = (int) sizeof (vst2::VstMidiEvent);
    e.deltaFrames = deltaFrames;
    pointers.push_back (reinterpret_cast<vst2::VstEvent*> (&e));
    return *pointers.back();
}

void RawEventList::addNull()
{
    // Counts toward the default numEvents like a real event.
    pointers.push_back (nullptr);
}

vst2::VstEvents* RawEventList::get (std::optional<int> numEvents)
{
    // Room for at least two pointer slots even when fewer events exist. Example: one event gets
    // two slots, three events get three.
    const auto bytesNeeded = offsetof (vst2::VstEvents, events) + std::max<size_t> (pointers.size(), 2) * sizeof (vst2::VstEvent*);
    // Each call rebuilds the list in this storage, so a list returned earlier should not be used
    // after another get() or clear().
    storage.assign ((bytesNeeded + sizeof (std::max_align_t) - 1) / sizeof (std::max_align_t), {});

    auto* list = reinterpret_cast<vst2::VstEvents*> (storage.data());
    // An explicit count may disagree with the slots filled, e.g. 5 with 2 events added.
    list->numEvents = numEvents.value_or ((int) pointers.size());
    list->reserved = 0;
    std::copy (pointers.begin(), pointers.end(), list->events);
    return list;
}

void RawEventList::clear()
{
    // Only the list's own events are dropped; dumps passed to addSysEx belong to the caller and
    // are not freed.
    midiEvents.clear();
    sysExEvents.clear();
    pointers.clear();
    storage.clear();
}

} // namespace alx::testhost
