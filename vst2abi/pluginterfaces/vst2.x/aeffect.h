/*
    Core of the VST 2.4 binary interface: the fixed-width types, the plug-in
    instance struct (AEffect), the callback signatures and the opcodes of the
    original 2.0 set.

    Written for this project from the published binary values. It only carries
    what JUCE's VST 2 plug-in wrapper and our test host use. Target: 64-bit
    Linux with GCC or Clang, where the interface uses the default calling
    convention and natural (8-byte) packing.

    This file must not include anything: JUCE includes it inside a namespace.
*/

#ifndef ALX_VST2ABI_AEFFECT_H
#define ALX_VST2ABI_AEFFECT_H

// Interface version reported by effGetVstVersion and expected from hosts.
// JUCE uses it unqualified (outside its Vst2 namespace), so it has to be a macro.
#define kVstVersion 2400

#pragma pack(push, 8)

//==============================================================================
typedef short VstInt16;
typedef int   VstInt32;

#if defined (__LP64__) || defined (_WIN64)
 typedef long long VstIntPtr;   // pointer sized on every 64-bit target
#else
 typedef int VstIntPtr;
#endif

static_assert (sizeof (VstInt16)  == 2,              "VstInt16 must be 16 bits");
static_assert (sizeof (VstInt32)  == 4,              "VstInt32 must be 32 bits");
static_assert (sizeof (VstIntPtr) == sizeof (void*), "VstIntPtr must be pointer sized");

//==============================================================================
struct AEffect;

// Host -> plug-in.
typedef VstIntPtr (*AEffectDispatcherProc)    (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                               VstIntPtr value, void* ptr, float opt);
typedef void      (*AEffectProcessProc)       (AEffect* effect, float** inputs, float** outputs,
                                               VstInt32 sampleFrames);
typedef void      (*AEffectProcessDoubleProc) (AEffect* effect, double** inputs, double** outputs,
                                               VstInt32 sampleFrames);
typedef void      (*AEffectSetParameterProc)  (AEffect* effect, VstInt32 index, float parameter);
typedef float     (*AEffectGetParameterProc)  (AEffect* effect, VstInt32 index);

// Plug-in -> host. Called with effect == nullptr for audioMasterVersion while
// the plug-in is still being created.
typedef VstIntPtr (*audioMasterCallback)      (AEffect* effect, VstInt32 opcode, VstInt32 index,
                                               VstIntPtr value, void* ptr, float opt);

//==============================================================================
// Dispatcher opcodes, first block (0..24). Gaps are opcodes nobody here uses.
enum AEffectOpcodes
{
    effOpen             = 0,
    effClose            = 1,
    effSetProgram       = 2,    // value: program index
    effGetProgram       = 3,    // returns the current program index
    effSetProgramName   = 4,    // ptr: name
    effGetProgramName   = 5,    // ptr: buffer for the current program's name
    effGetParamLabel    = 6,    // index: parameter, ptr: buffer (unit, e.g. "dB")
    effGetParamDisplay  = 7,    // index: parameter, ptr: buffer (value as text)
    effGetParamName     = 8,    // index: parameter, ptr: buffer

    effSetSampleRate    = 10,   // opt: sample rate
    effSetBlockSize     = 11,   // value: maximum block size
    effMainsChanged     = 12,   // value: 1 = resume, 0 = suspend
    effEditGetRect      = 13,   // ptr: ERect** receiving the editor bounds
    effEditOpen         = 14,   // ptr: native parent window
    effEditClose        = 15,

    effEditIdle         = 19,

    effIdentify         = 22,
    effGetChunk         = 23,   // index: 0 = bank, 1 = program; ptr: void** receiving the data; returns size
    effSetChunk         = 24,   // index: 0 = bank, 1 = program; value: size; ptr: data

    effNumOpcodes       = 25
};

// Host callback opcodes, first block.
enum AudioMasterOpcodes
{
    audioMasterAutomate = 0,    // index: parameter, opt: new normalised value
    audioMasterVersion  = 1     // returns the host's interface version (kVstVersion)
};

//==============================================================================
// Bits of AEffect::flags.
enum VstAEffectFlags
{
    effFlagsHasEditor          = 1 << 0,
    effFlagsCanReplacing       = 1 << 4,
    effFlagsProgramChunks      = 1 << 5,
    effFlagsIsSynth            = 1 << 8,
    effFlagsNoSoundInStop      = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12
};

//==============================================================================
// One plug-in instance as the host sees it. The plug-in owns the memory.
struct AEffect
{
    VstInt32 magic;                                 // 'VstP' (0x56737450)

    AEffectDispatcherProc    dispatcher;
    AEffectProcessProc       process;               // accumulating process, obsolete
    AEffectSetParameterProc  setParameter;
    AEffectGetParameterProc  getParameter;

    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;                                 // VstAEffectFlags

    VstIntPtr resvd1;                               // for the host's own use
    VstIntPtr resvd2;

    VstInt32 initialDelay;                          // latency in samples
    VstInt32 realQualities;                         // obsolete
    VstInt32 offQualities;                          // obsolete
    float    ioRatio;                               // obsolete

    void* object;                                   // the plug-in's own instance pointer
    void* user;                                     // free for the host

    VstInt32 uniqueID;                              // four-character plug-in code
    VstInt32 version;                               // plug-in (or chunk format) version

    AEffectProcessProc       processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;

    char future[56];
};

#pragma pack(pop)

//==============================================================================
// Layout checks for the 64-bit interface (the only one this project builds).
#if defined (__LP64__) && (defined (__GNUC__) || defined (__clang__))
 #define ALX_VST2ABI_OFFSET_OF(type, member) __builtin_offsetof (type, member)

 static_assert (sizeof (AEffect) == 192,                                      "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, dispatcher)             == 8,   "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, setParameter)           == 24,  "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, numPrograms)            == 40,  "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, flags)                  == 56,  "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, resvd1)                 == 64,  "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, initialDelay)           == 80,  "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, ioRatio)                == 92,  "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, object)                 == 96,  "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, uniqueID)               == 112, "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, processReplacing)       == 120, "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, processDoubleReplacing) == 128, "AEffect layout");
 static_assert (ALX_VST2ABI_OFFSET_OF (AEffect, future)                 == 136, "AEffect layout");

 #undef ALX_VST2ABI_OFFSET_OF
#endif

#endif // ALX_VST2ABI_AEFFECT_H
