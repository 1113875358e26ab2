# The VST 2 plug-in's entry points are ours: JUCE's VST 2 wrapper is compiled with its entry
# points renamed, and source/vst2/AlxVst2Entry.cpp exports VSTPluginMain and main, which create
# the effect through the wrapper and check the host's events before the wrapper reads them.
#
#     JUCE's juce_audio_plugin_client_VST2.cpp   removed from the VST target's wrapper sources
#     source/vst2/AlxJuceVst2Wrapper.cpp         the same file, VSTPluginMain renamed by a macro
#       └─ objcopy: its "main" (an asm label in JUCE's code, out of reach of macros) renamed
#     source/vst2/AlxVst2Entry.cpp               VSTPluginMain and main
#     source/vst2/AlxVst2EventFilter.cpp         the event check (also in the unit tests)
#
# Include after juce_add_plugin(quorvantine ... FORMATS VST ...).

include_guard(GLOBAL)

if(NOT TARGET quorvantine_VST OR NOT TARGET juce_audio_plugin_client_VST)
    message(FATAL_ERROR "AlxVst2Entry.cmake: include it after juce_add_plugin(quorvantine FORMATS VST ...)")
endif()

if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "AlxVst2Entry.cmake: objcopy is needed to rename the wrapper's entry points")
endif()

set(_alx_vst2_dir "${PROJECT_SOURCE_DIR}/source/vst2")

# 1. The wrapper's own translation unit leaves the VST target's sources.
get_target_property(_alx_wrapper_sources juce_audio_plugin_client_VST INTERFACE_SOURCES)
list(FILTER _alx_wrapper_sources EXCLUDE REGEX "/juce_audio_plugin_client_VST2\\.cpp$")
set_property(TARGET juce_audio_plugin_client_VST PROPERTY INTERFACE_SOURCES ${_alx_wrapper_sources})

# 2. The event check, a small library of its own so that the unit tests can link it.
add_library(quorvantine_vst2_events STATIC "${_alx_vst2_dir}/AlxVst2EventFilter.cpp")
target_include_directories(quorvantine_vst2_events PUBLIC "${PROJECT_SOURCE_DIR}/source" "${ALX_VST2ABI_DIR}")
target_compile_options(quorvantine_vst2_events PRIVATE -Wall -Wextra)
set_target_properties(quorvantine_vst2_events PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)

# 3. The wrapper, compiled as the VST target would compile it (the plug-in client's definitions,
#    the shared code's include paths), with VSTPluginMain renamed.
add_library(quorvantine_vst2_wrapper OBJECT "${_alx_vst2_dir}/AlxJuceVst2Wrapper.cpp")
target_link_libraries(quorvantine_vst2_wrapper PRIVATE quorvantine)
target_compile_definitions(quorvantine_vst2_wrapper PRIVATE
    $<TARGET_PROPERTY:juce_audio_plugin_client_VST,INTERFACE_COMPILE_DEFINITIONS>)
target_include_directories(quorvantine_vst2_wrapper PRIVATE
    $<TARGET_PROPERTY:juce_audio_plugin_client_VST,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:quorvantine,INCLUDE_DIRECTORIES>)
target_compile_options(quorvantine_vst2_wrapper PRIVATE
    $<TARGET_PROPERTY:juce_audio_plugin_client_VST,INTERFACE_COMPILE_OPTIONS>
    -ffunction-sections -fdata-sections)
target_compile_features(quorvantine_vst2_wrapper PRIVATE cxx_std_17)
set_target_properties(quorvantine_vst2_wrapper PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)

# 4. ... and its "main" renamed in the object file.
set(_alx_renamed_wrapper "${CMAKE_CURRENT_BINARY_DIR}/AlxJuceVst2Wrapper.entry-renamed.o")
add_custom_command(
    OUTPUT "${_alx_renamed_wrapper}"
    COMMAND "${CMAKE_OBJCOPY}" --redefine-sym main=alxJuceVst2Main
            "$<TARGET_OBJECTS:quorvantine_vst2_wrapper>" "${_alx_renamed_wrapper}"
    DEPENDS quorvantine_vst2_wrapper "$<TARGET_OBJECTS:quorvantine_vst2_wrapper>"
    COMMENT "Renaming the entry points of JUCE's VST 2 wrapper"
    VERBATIM)
set_source_files_properties("${_alx_renamed_wrapper}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

# 5. The VST target: our entry points, the renamed wrapper, the event check.
target_sources(quorvantine_VST PRIVATE "${_alx_vst2_dir}/AlxVst2Entry.cpp" "${_alx_renamed_wrapper}")
set_source_files_properties("${_alx_vst2_dir}/AlxVst2Entry.cpp" PROPERTIES COMPILE_OPTIONS "-ffunction-sections;-fdata-sections")
target_link_libraries(quorvantine_VST PRIVATE quorvantine_vst2_events)

unset(_alx_vst2_dir)
unset(_alx_wrapper_sources)
unset(_alx_renamed_wrapper)
