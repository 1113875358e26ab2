/*
    The 2.x extensions of the VST binary interface: the later dispatcher and
    host-callback opcodes, events (MIDI and SysEx), transport/time info, pin
    and speaker descriptions, the editor rectangle and plug-in categories.

    Same scope and rules as aeffect.h: only what JUCE's VST 2 plug-in wrapper
    and our test host need, 64-bit Linux, no includes.
*/

#ifndef ALX_VST2ABI_AEFFECTX_H
#define ALX_VST2ABI_AEFFECTX_H

#include "aeffect.h"

#pragma pack(push, 8)

//==============================================================================
// String buffer sizes (without the terminating zero) used by the structs below.
enum VstStringConstants
{
    kVstMaxNameLen       = 64,
    kVstMaxLabelLen      = 64,
    kVstMaxShortLabelLen = 8
};

//==============================================================================
// Dispatcher opcodes added in 2.x; they continue after effNumOpcodes.
enum AEffectXOpcodes
{
    effProcessEvents             = effNumOpcodes,   // 25, ptr: VstEvents* for the next block
    effCanBeAutomated            = 26,              // index: parameter
    effString2Parameter          = 27,              // index: parameter, ptr: text

    effGetProgramNameIndexed     = 29,              // index: program, ptr: buffer

    effGetInputProperties        = 33,              // index: pin, ptr: VstPinProperties*
    effGetOutputProperties       = 34,              // index: pin, ptr: VstPinProperties*
    effGetPlugCategory           = 35,              // returns a VstPlugCategory

    effSetSpeakerArrangement     = 42,              // value: input VstSpeakerArrangement*, ptr: output one
    effSetBypass                 = 44,              // value: 1 = bypassed
    effGetEffectName             = 45,              // ptr: buffer
    effGetVendorString           = 47,              // ptr: buffer
    effGetProductString          = 48,              // ptr: buffer
    effGetVendorVersion          = 49,              // returns the plug-in's version number
    effVendorSpecific            = 50,
    effCanDo                     = 51,              // ptr: capability string; returns 1 yes, -1 no, 0 don't know
    effGetTailSize               = 52,              // returns the tail in samples

    effKeysRequired              = 57,
    effGetVstVersion             = 58,              // returns kVstVersion

    effGetCurrentMidiProgram     = 63,

    effGetSpeakerArrangement     = 69,              // value: VstSpeakerArrangement** in, ptr: ** out
    effStartProcess              = 71,              // sent by hosts after resume, before processing
    effStopProcess               = 72,              // sent by hosts before suspend
    effSetTotalSampleToProcess   = 73,              // value: number of samples (offline)

    effSetProcessPrecision       = 77,              // value: VstProcessPrecision
    effGetNumMidiInputChannels   = 78,
    effGetNumMidiOutputChannels  = 79
};

// Host callback opcodes added in 2.x.
enum AudioMasterOpcodesX
{
    audioMasterWantMidi                = 6,         // obsolete, still sent by JUCE on resume
    audioMasterGetTime                 = 7,         // value: wanted VstTimeInfo flags; returns VstTimeInfo* or 0
    audioMasterProcessEvents           = 8,         // ptr: VstEvents* sent by the plug-in during processing
    audioMasterIOChanged               = 13,        // latency or I/O configuration changed
    audioMasterSizeWindow              = 15,        // index: width, value: height
    audioMasterGetCurrentProcessLevel  = 23,        // returns 4 when rendering offline
    audioMasterVendorSpecific          = 35,
    audioMasterCanDo                   = 37,        // ptr: capability string
    audioMasterUpdateDisplay           = 42,        // program or parameter info changed
    audioMasterBeginEdit               = 43,        // index: parameter, start of a gesture
    audioMasterEndEdit                 = 44         // index: parameter, end of a gesture
};

//==============================================================================
// Events passed with effProcessEvents and audioMasterProcessEvents.
enum VstEventTypes
{
    kVstMidiType  = 1,
    kVstSysExType = 6
};

// Common header of every event; the concrete kinds below share its first 16 bytes.
struct VstEvent
{
    VstInt32 type;              // VstEventTypes
    VstInt32 byteSize;          // size of the concrete struct
    VstInt32 deltaFrames;       // offset into the current block, in samples
    VstInt32 flags;
    char data[16];
};

// A list of event pointers. Senders allocate room for numEvents pointers;
// the declared array length is only nominal.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;         // must be 0
    VstEvent* events[2];
};

// A short MIDI message (up to three bytes in midiData, the fourth unused).
struct VstMidiEvent
{
    VstInt32 type;              // kVstMidiType
    VstInt32 byteSize;          // sizeof (VstMidiEvent)
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;        // in samples, 0 if unknown
    VstInt32 noteOffset;        // in samples, from the start of the note
    char midiData[4];
    char detune;                // -64..63 cents
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A system-exclusive message; the data lives outside the struct.
struct VstMidiSysexEvent
{
    VstInt32 type;              // kVstSysExType
    VstInt32 byteSize;          // sizeof (VstMidiSysexEvent)
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;         // size of sysexDump in bytes
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

//==============================================================================
// Transport state returned by the host for audioMasterGetTime.
enum VstTimeInfoFlags
{
    kVstTransportChanged     = 1 << 0,
    kVstTransportPlaying     = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording   = 1 << 3,
    kVstNanosValid           = 1 << 8,
    kVstPpqPosValid          = 1 << 9,
    kVstTempoValid           = 1 << 10,
    kVstBarsValid            = 1 << 11,
    kVstCyclePosValid        = 1 << 12,
    kVstTimeSigValid         = 1 << 13,
    kVstSmpteValid           = 1 << 14,
    kVstClockValid           = 1 << 15
};

enum VstSmpteFrameRate
{
    kVstSmpte24fps    = 0,
    kVstSmpte25fps    = 1,
    kVstSmpte2997fps  = 2,
    kVstSmpte30fps    = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps   = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps   = 10,
    kVstSmpte249fps   = 11,
    kVstSmpte599fps   = 12,
    kVstSmpte60fps    = 13
};

struct VstTimeInfo
{
    double samplePos;           // start of the current block, in samples since song start
    double sampleRate;
    double nanoSeconds;         // system time
    double ppqPos;              // musical position in quarter notes
    double tempo;               // beats per minute
    double barStartPos;         // ppq position of the last bar start
    double cycleStartPos;       // loop start, ppq
    double cycleEndPos;         // loop end, ppq
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;       // in 1/80 of a frame
    VstInt32 smpteFrameRate;    // VstSmpteFrameRate
    VstInt32 samplesToNextClock;
    VstInt32 flags;             // VstTimeInfoFlags
};

//==============================================================================
enum VstProcessPrecision
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

//==============================================================================
// What effGetPlugCategory returns.
enum VstPlugCategory
{
    kPlugCategUnknown        = 0,
    kPlugCategEffect         = 1,
    kPlugCategSynth          = 2,
    kPlugCategAnalysis       = 3,
    kPlugCategMastering      = 4,
    kPlugCategSpacializer    = 5,
    kPlugCategRoomFx         = 6,
    kPlugSurroundFx          = 7,
    kPlugCategRestoration    = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell          = 10,
    kPlugCategGenerator      = 11
};

//==============================================================================
// Description of one audio input or output pin (effGet{Input,Output}Properties).
enum VstPinPropertiesFlags
{
    kVstPinIsActive   = 1 << 0,
    kVstPinIsStereo   = 1 << 1,     // first of a stereo pair
    kVstPinUseSpeaker = 1 << 2      // arrangementType is valid
};

struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;                 // VstPinPropertiesFlags
    VstInt32 arrangementType;       // VstSpeakerArrangementType
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

//==============================================================================
// Speaker positions (VstSpeakerProperties::type).
enum VstSpeakerType
{
    kSpeakerL    = 1,
    kSpeakerR    = 2,
    kSpeakerC    = 3,
    kSpeakerLfe  = 4,
    kSpeakerLs   = 5,
    kSpeakerRs   = 6,
    kSpeakerLc   = 7,
    kSpeakerRc   = 8,
    kSpeakerS    = 9,
    kSpeakerSl   = 10,
    kSpeakerSr   = 11,
    kSpeakerTm   = 12,
    kSpeakerTfl  = 13,
    kSpeakerTfc  = 14,
    kSpeakerTfr  = 15,
    kSpeakerTrl  = 16,
    kSpeakerTrc  = 17,
    kSpeakerTrr  = 18,
    kSpeakerLfe2 = 19
};

// Channel layouts (VstSpeakerArrangement::type, VstPinProperties::arrangementType).
enum VstSpeakerArrangementType
{
    kSpeakerArrUserDefined     = -2,
    kSpeakerArrEmpty           = -1,
    kSpeakerArrMono            = 0,
    kSpeakerArrStereo          = 1,
    kSpeakerArrStereoSurround  = 2,
    kSpeakerArrStereoCenter    = 3,
    kSpeakerArrStereoSide      = 4,
    kSpeakerArrStereoCLfe      = 5,
    kSpeakerArr30Cine          = 6,
    kSpeakerArr30Music         = 7,
    kSpeakerArr31Cine          = 8,
    kSpeakerArr31Music         = 9,
    kSpeakerArr40Cine          = 10,
    kSpeakerArr40Music         = 11,
    kSpeakerArr41Cine          = 12,
    kSpeakerArr41Music         = 13,
    kSpeakerArr50              = 14,
    kSpeakerArr51              = 15,
    kSpeakerArr60Cine          = 16,
    kSpeakerArr60Music         = 17,
    kSpeakerArr61Cine          = 18,
    kSpeakerArr61Music         = 19,
    kSpeakerArr70Cine          = 20,
    kSpeakerArr70Music         = 21,
    kSpeakerArr71Cine          = 22,
    kSpeakerArr71Music         = 23,
    kSpeakerArr80Cine          = 24,
    kSpeakerArr80Music         = 25,
    kSpeakerArr81Cine          = 26,
    kSpeakerArr81Music         = 27,
    kSpeakerArr102             = 28
};

struct VstSpeakerProperties
{
    float azimuth;                  // radians
    float elevation;                // radians
    float radius;                   // metres
    float reserved;
    char name[kVstMaxNameLen];
    VstInt32 type;                  // VstSpeakerType
    char future[28];
};

// A layout plus its speakers. Senders allocate room for numChannels entries;
// the declared array length (8) is the minimum allocation.
struct VstSpeakerArrangement
{
    VstInt32 type;                  // VstSpeakerArrangementType
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8];
};

//==============================================================================
// Editor bounds returned through effEditGetRect, in pixels.
struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

#pragma pack(pop)

//==============================================================================
// Layout checks for the 64-bit interface.
#if defined (__LP64__) && (defined (__GNUC__) || defined (__clang__))
 #define ALX_VST2ABI_OFFSET_OF(type, member) __builtin_offsetof (type, member)

 static_assert (sizeof (VstEvent) == 32,                                              "VstEvent layout");

 static_assert (sizeof (VstEvents) == 32,                                             "VstEvents layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstEvents, reserved)                 == 8,     "VstEvents layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstEvents, events)                   == 16,    "VstEvents layout");

 static_assert (sizeof (VstMidiEvent) == 32,                                          "VstMidiEvent layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstMidiEvent, noteLength)            == 16,    "VstMidiEvent layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstMidiEvent, midiData)              == 24,    "VstMidiEvent layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstMidiEvent, detune)                == 28,    "VstMidiEvent layout");

 static_assert (sizeof (VstMidiSysexEvent) == 48,                                     "VstMidiSysexEvent layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstMidiSysexEvent, dumpBytes)        == 16,    "VstMidiSysexEvent layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstMidiSysexEvent, resvd1)           == 24,    "VstMidiSysexEvent layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstMidiSysexEvent, sysexDump)        == 32,    "VstMidiSysexEvent layout");

 static_assert (sizeof (VstTimeInfo) == 88,                                           "VstTimeInfo layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstTimeInfo, tempo)                  == 32,    "VstTimeInfo layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstTimeInfo, timeSigNumerator)       == 64,    "VstTimeInfo layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstTimeInfo, flags)                  == 84,    "VstTimeInfo layout");

 static_assert (sizeof (VstPinProperties) == 128,                                     "VstPinProperties layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstPinProperties, flags)             == 64,    "VstPinProperties layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstPinProperties, shortLabel)        == 72,    "VstPinProperties layout");

 static_assert (sizeof (VstSpeakerProperties) == 112,                                 "VstSpeakerProperties layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstSpeakerProperties, type)          == 80,    "VstSpeakerProperties layout");

 static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * 112,                        "VstSpeakerArrangement layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (VstSpeakerArrangement, speakers)     == 8,     "VstSpeakerArrangement layout");

 static_assert (sizeof (ERect) == 8,                                                  "ERect layout");

 #undef ALX_VST2ABI_OFFSET_OF
#endif

#endif // ALX_VST2ABI_AEFFECTX_H
