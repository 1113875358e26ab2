# The demonstration MIDI files, written at build time by their generator beside this file
# (AlxMakeDemoSequences.cpp), which also checks their layout. Include from resources/CMakeLists.txt
# before the archive that carries them:
#
#     include("${CMAKE_CURRENT_SOURCE_DIR}/demosequences/AlxDemoSequences.cmake")
#     alx_add_archive(quorvantine_archives demosequences
#         DIRECTORY "${ALX_DEMO_SEQUENCES_DIR}" ENTRIES 01-lead.mid 02-bass.mid)

include_guard(GLOBAL)

set(ALX_DEMO_SEQUENCES_DIR "${CMAKE_CURRENT_BINARY_DIR}/demosequences")
set(ALX_DEMO_SEQUENCES_FILES "${ALX_DEMO_SEQUENCES_DIR}/01-lead.mid" "${ALX_DEMO_SEQUENCES_DIR}/02-bass.mid")

# The generator: a small console program on juce_core and juce_audio_basics, built for the host
# machine, like the archive tool.
juce_add_console_app(alx_make_demo_sequences PRODUCT_NAME "alx_make_demo_sequences")
target_sources(alx_make_demo_sequences PRIVATE "${CMAKE_CURRENT_LIST_DIR}/AlxMakeDemoSequences.cpp")
set_target_properties(alx_make_demo_sequences PROPERTIES EXCLUDE_FROM_ALL TRUE)
target_compile_definitions(alx_make_demo_sequences PRIVATE JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
target_link_libraries(alx_make_demo_sequences
    PRIVATE
        juce::juce_core
        juce::juce_audio_basics
        ZLIB::ZLIB
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# alx_add_archive wants its entry files to exist when CMake runs. Empty stand-ins satisfy it in a
# new build folder; the generator replaces them before the archive is made, since they are older
# than the generator and have never been built.
foreach(file IN LISTS ALX_DEMO_SEQUENCES_FILES)
    if(NOT EXISTS "${file}")
        file(WRITE "${file}" "")
    endif()
endforeach()

add_custom_command(OUTPUT ${ALX_DEMO_SEQUENCES_FILES}
    COMMAND alx_make_demo_sequences "${ALX_DEMO_SEQUENCES_DIR}"
    DEPENDS alx_make_demo_sequences
    COMMENT "Writing the demonstration MIDI files"
    VERBATIM)
