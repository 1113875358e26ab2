# Points JUCE's VST 2 plug-in client at our own interface headers in vst2abi/.
#
# Include after find_package(JUCE CONFIG REQUIRED) and before any
# juce_add_plugin(... FORMATS VST ...):
#
#     include(cmake/AlxVst2Abi.cmake)
#
# The VST 2 wrapper must be built against vst2abi/ and nothing else, so the
# configure step stops if another copy of those headers (or a look-alike) can
# be picked up from the system include folders.

include_guard(GLOBAL)

if(NOT COMMAND juce_set_vst2_sdk_path)
    message(FATAL_ERROR "AlxVst2Abi.cmake: include it after find_package(JUCE CONFIG REQUIRED)")
endif()

get_filename_component(ALX_VST2ABI_DIR "${CMAKE_CURRENT_LIST_DIR}/../vst2abi" ABSOLUTE)

if(NOT EXISTS "${ALX_VST2ABI_DIR}/pluginterfaces/vst2.x/aeffect.h"
   OR NOT EXISTS "${ALX_VST2ABI_DIR}/pluginterfaces/vst2.x/aeffectx.h")
    message(FATAL_ERROR "AlxVst2Abi.cmake: headers missing from ${ALX_VST2ABI_DIR}")
endif()

function(_alx_check_no_foreign_vst2_headers)
    set(search_dirs
        /usr/include
        /usr/local/include
        ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}
        ${CMAKE_C_IMPLICIT_INCLUDE_DIRECTORIES})
    list(REMOVE_DUPLICATES search_dirs)

    set(header_names
        aeffect.h
        aeffectx.h
        pluginterfaces/vst2.x/aeffect.h
        pluginterfaces/vst2.x/aeffectx.h
        fst/fst.h
        fst.h)

    set(found)

    foreach(dir IN LISTS search_dirs)
        get_filename_component(dir "${dir}" ABSOLUTE)

        if(dir STREQUAL ALX_VST2ABI_DIR)
            continue()
        endif()

        foreach(name IN LISTS header_names)
            if(EXISTS "${dir}/${name}")
                list(APPEND found "${dir}/${name}")
            endif()
        endforeach()
    endforeach()

    if(found)
        list(JOIN found "\n    " found_text)
        message(FATAL_ERROR
            "Foreign VST 2 interface headers are visible in the system include folders:\n"
            "    ${found_text}\n"
            "This project builds its VST 2 plug-in only against ${ALX_VST2ABI_DIR}. "
            "Remove the package that installed them and configure again.")
    endif()
endfunction()

_alx_check_no_foreign_vst2_headers()

juce_set_vst2_sdk_path("${ALX_VST2ABI_DIR}")
