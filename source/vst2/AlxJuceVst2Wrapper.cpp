// JUCE's VST 2 wrapper, compiled with its entry point renamed so that the plug-in's own entry
// point (AlxVst2Entry.cpp) stands in front of it. The build renames the wrapper's Linux alias
// "main", which JUCE names with an asm label that no macro reaches, in the compiled object
// (see cmake/AlxVst2Entry.cmake).

#define VSTPluginMain alxJuceVstPluginMain

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
