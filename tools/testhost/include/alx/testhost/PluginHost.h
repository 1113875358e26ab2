#pragma once

#include "Vst2Abi.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace alx::testhost
{

//==============================================================================
/** A MIDI message at a sample offset inside a block. Short messages hold their
    1 to 3 bytes; SysEx messages hold the whole dump, F0 ... F7.
*/
struct MidiEvent
{
    int sampleOffset = 0;
    std::vector<std::uint8_t> bytes;

    bool operator== (const MidiEvent& other) const
    {
        return sampleOffset == other.sampleOffset && bytes == other.bytes;
    }
};

/** Parameter notifications the plug-in sent to the host. */
struct ParameterEdit
{
    enum class Kind
    {
        automate,       // audioMasterAutomate: value holds the new normalised value
        beginEdit,      // audioMasterBeginEdit
        endEdit         // audioMasterEndEdit
    };

    Kind kind = Kind::automate;
    int index = 0;
    float value = 0.0f;
};

/** The editor's bounds as effEditGetRect reports them, in pixels. */
struct EditorRect
{
    int left = 0, top = 0, right = 0, bottom = 0;

    int getWidth() const noexcept   { return right - left; }
    int getHeight() const noexcept  { return bottom - top; }
};

/** What one processReplacing block produced. */
struct ProcessResult
{
    std::vector<std::vector<float>> audio;   // one vector per plug-in output
    std::vector<MidiEvent> midiOut;          // sent with audioMasterProcessEvents during the block
    double pluginSeconds = 0.0;              // wall time inside the plug-in: effProcessEvents, processReplacing,
                                             // less the time this host spends recording its MIDI output
};

//==============================================================================
/**
    Loads a VST 2 plug-in (.so) and drives it the way a host does.

    Typical use:

        PluginHost host;
        if (! host.load (path)) { ... host.getLastError() ... }
        host.open();
        host.prepare (44100.0, 512);              // sample rate, block size, resume, start process
        auto block = host.process (512, { { 0, { 0x90, 60, 100 } } });
        host.release();                           // stop process, suspend
        host.unload();                            // effClose, then dlclose

    All calls except the recorded host callbacks happen on the caller's thread.
    The plug-in may call back from its own threads (JUCE runs a message thread
    inside the .so on Linux); recording is thread-safe.
*/
class PluginHost
{
public:
    PluginHost() = default;
    ~PluginHost();

    PluginHost (const PluginHost&) = delete;
    PluginHost& operator= (const PluginHost&) = delete;

    //==============================================================================
    /** dlopens the file and creates the plug-in through its VSTPluginMain entry.
        Returns false (see getLastError()) if the file, the entry point or the
        plug-in instance cannot be had.
    */
    bool load (const std::string& path);

    /** effClose (if the plug-in was created) then dlclose. Safe to call twice. */
    void unload();

    /** effClose: the plug-in deletes itself; the library stays loaded. */
    void close();

    bool isLoaded() const noexcept          { return library != nullptr; }
    bool hasEffect() const noexcept         { return effect != nullptr; }
    const std::string& getLastError() const { return lastError; }

    /** The plug-in's own struct; nullptr when there is none. */
    vst2::AEffect* getEffect() const noexcept   { return effect; }

    /** Raw dispatcher call. */
    vst2::VstIntPtr dispatch (vst2::VstInt32 opcode, vst2::VstInt32 index = 0,
                              vst2::VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    //==============================================================================
    // Fields of the AEffect struct.
    std::int32_t getMagic() const;
    std::int32_t getUniqueId() const;
    std::int32_t getVersion() const;
    int getNumPrograms() const;
    int getNumParams() const;
    int getNumInputs() const;
    int getNumOutputs() const;
    std::int32_t getFlags() const;
    int getInitialDelay() const;

    // Identity through the dispatcher.
    std::string getEffectName();
    std::string getVendorString();
    std::string getProductString();
    std::int64_t getVendorVersion();
    std::int64_t getVstVersion();
    std::int64_t getCategory();

    /** effCanDo: 1 = yes, -1 = no, 0 = don't know. */
    std::int64_t canDo (const std::string& capability);

    //==============================================================================
    // Lifecycle.
    void open();                                // effOpen
    void setSampleRate (double sampleRate);     // effSetSampleRate
    void setBlockSize (int blockSize);          // effSetBlockSize; also sizes the host's buffers
    void resume();                              // effMainsChanged 1
    void suspend();                             // effMainsChanged 0
    void startProcess();                        // effStartProcess
    void stopProcess();                         // effStopProcess

    /** setSampleRate, setBlockSize, resume, startProcess. */
    void prepare (double sampleRate, int blockSize);

    /** stopProcess, suspend. */
    void release();

    /** Sends the events (if any) with effProcessEvents, then runs one
        processReplacing block of numSamples (at most the block size set) with
        silent inputs, and returns the outputs and the MIDI the plug-in
        sent during the block.
    */
    ProcessResult process (int numSamples, const std::vector<MidiEvent>& midiIn = {});

    /** Sends vstEvents (a VstEvents*, possibly null or malformed on purpose: see RawEventList)
        with effProcessEvents as it is, then runs one block like process().
    */
    ProcessResult processWithRawEvents (int numSamples, void* vstEvents);

    //==============================================================================
    // Programs.
    int getProgram();
    void setProgram (int index);
    std::string getProgramName();
    void setProgramName (const std::string& name);
    std::optional<std::string> getProgramNameIndexed (int index);

    // Parameters.
    float getParameter (int index) const;
    void setParameter (int index, float value);
    std::string getParameterName (int index);
    std::string getParameterLabel (int index);
    std::string getParameterDisplay (int index);
    bool canBeAutomated (int index);
    bool setParameterFromText (int index, const std::string& text);   // effString2Parameter

    // State. preset == false: the whole bank; true: the current program.
    std::vector<std::uint8_t> getChunk (bool preset);
    void setChunk (const std::vector<std::uint8_t>& data, bool preset);

    /** Rewrites the first occurrence of from in the bank's chunk and loads the bank back; false
        (and nothing loaded) when the chunk does not hold it.
    */
    bool replaceInBank (const std::string& from, const std::string& to);

    //==============================================================================
    /** Makes audioMasterGetTime return a copy of this until clearTimeInfo().
        Without it the host answers null, as a host without a transport does.
    */
    void setTimeInfo (const vst2::VstTimeInfo& info);
    void clearTimeInfo();

    /** The flags (the fields wanted) of the plug-in's latest audioMasterGetTime; -1 before the first. */
    std::int64_t getTimeInfoFlagsAsked() const;

    /** Convenience: a valid tempo, ppq position and play state at the prepared sample rate. */
    void setTransport (double bpm, double ppqPosition, bool playing, double samplePosition = 0.0);

    /** Everything recorded from audioMasterAutomate/BeginEdit/EndEdit since the last call. */
    std::vector<ParameterEdit> takeParameterEdits();

    //==============================================================================
    // Editor. Call these from one thread, the host's user-interface thread: on Linux the
    // plug-in runs its message loop on that thread, inside effEditIdle, while its editor
    // exists. EditorWindow (EditorWindow.h) drives them with a window of its own.

    /** effEditGetRect (the plug-in creates its editor if it has none yet); nothing when
        the plug-in reports no bounds.
    */
    std::optional<EditorRect> getEditorRect();

    /** effEditOpen with the native parent window (an X11 Window id on Linux). */
    bool openEditor (void* parentWindow);

    /** effEditIdle. */
    void idleEditor();

    /** effEditClose. */
    void closeEditor();

    /** The last size (width, height) the plug-in asked its window to take with
        audioMasterSizeWindow since the last call, if it asked; any thread.
    */
    std::optional<std::pair<int, int>> takeRequestedEditorSize();

private:
    //==============================================================================
    void beginBlock (int numSamples);
    void sendEvents (void* vstEvents);
    ProcessResult runBlock (int numSamples);

    static vst2::VstIntPtr hostCallback (vst2::AEffect*, vst2::VstInt32 opcode, vst2::VstInt32 index,
                                         vst2::VstIntPtr value, void* ptr, float opt);

    vst2::VstIntPtr handleCallback (vst2::VstInt32 opcode, vst2::VstInt32 index,
                                    vst2::VstIntPtr value, void* ptr, float opt);

    void recordOutgoingEvents (const vst2::VstEvents&);
    void fillIncomingEvents (const std::vector<MidiEvent>&);
    std::string getString (vst2::VstInt32 opcode, vst2::VstInt32 index = 0);
    vst2::AEffect& requireEffect() const;

    //==============================================================================
    void* library = nullptr;
    vst2::AEffect* effect = nullptr;
    std::string lastError;

    double sampleRate = 44100.0;
    int blockSize = 512;

    // Audio buffers, sized by prepare().
    std::vector<std::vector<float>> inputBuffers, outputBuffers;
    std::vector<float*> inputPointers, outputPointers;

    // MIDI in: storage that stays valid until the next block.
    std::vector<vst2::VstMidiEvent> midiInEvents;
    std::vector<vst2::VstMidiSysexEvent> sysexInEvents;
    std::vector<std::vector<char>> sysexInData;
    std::vector<std::max_align_t> eventListStorage;

    // Time spent in the current block's effProcessEvents call.
    double eventSeconds = 0.0;
    double recordingSeconds = 0.0;           // spent recording the MIDI the plug-in sent during the current
                                             // block (from processReplacing, on the caller's thread)

    // Recorded from the callback (possibly on the plug-in's threads).
    mutable std::mutex callbackLock;
    std::vector<MidiEvent> midiOut;
    std::vector<ParameterEdit> parameterEdits;
    vst2::VstTimeInfo timeInfo {};
    bool hasTimeInfo = false;
    std::int64_t timeInfoFlagsAsked = -1;
    std::optional<std::pair<int, int>> requestedEditorSize;
};

//==============================================================================
/**
    A VstEvents list assembled field by field, for sending a plug-in what a careless or hostile
    host might: SysEx without data or with a size that does not fit, null event pointers, wrong
    byte sizes, unknown types, a count that disagrees with the list. The events keep their
    addresses while the list lives.

        RawEventList list;
        list.addSysEx (nullptr, 0);                      // the empty SysEx
        list.addNull();
        list.addMidi ({ 0x90, 60, 100 });
        host.processWithRawEvents (512, list.get());
*/
class RawEventList
{
public:
    /** A short MIDI message; byteSize is sizeof (VstMidiEvent) unless given. */
    vst2::VstMidiEvent& addMidi (const std::vector<std::uint8_t>& bytes, int deltaFrames = 0,
                                 std::optional<int> byteSize = {});

    /** A SysEx event with the given dump pointer and size, as they are. */
    vst2::VstMidiSysexEvent& addSysEx (char* dump, int dumpBytes, int deltaFrames = 0);

    /** An event of another type (the fields of a VstMidiEvent otherwise). */
    vst2::VstEvent& addOfType (int type, int deltaFrames = 0);

    /** A null event pointer. */
    void addNull();

    /** The list; numEvents is the number of events added unless given. */
    vst2::VstEvents* get (std::optional<int> numEvents = {});

    void clear();

private:
    std::deque<vst2::VstMidiEvent> midiEvents;
    std::deque<vst2::VstMidiSysexEvent> sysExEvents;
    std::vector<vst2::VstEvent*> pointers;
    std::vector<std::max_align_t> storage;
};

} // namespace alx::testhost
