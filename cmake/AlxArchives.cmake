# The ZIP archives compiled into the library.
#
# Include after find_package(JUCE CONFIG REQUIRED) and find_package(ZLIB REQUIRED):
#
#     include(${PROJECT_SOURCE_DIR}/cmake/AlxArchives.cmake)
#
# An archive set is an interface library that carries a group of archives. Link it, include the
# header it generates, "<NAMESPACE>.h", and call <NAMESPACE>::<archive>() for an AlxEmbeddedArchive
# (core/AlxArchive.h) over the archive's bytes, or <NAMESPACE>::getAll() for every archive of
# the set:
#
#     alx_add_archive_set(<target> NAMESPACE <namespace>)
#
# Each archive is one call, with its entries in archive order. The entries are files in
# DIRECTORY (by default the folder named after the archive beside the calling CMakeLists.txt),
# either present when CMake runs or written by an add_custom_command of the build; each is stored
# deflated under its bare file name:
#
#     alx_add_archive(<set target> <archive name> [DIRECTORY <folder>] ENTRIES <file>...)
#
# The archive name must be a C++ identifier; it names the accessor. Add the archives of a set in
# the folder that created the set. The embedding happens when that folder's CMakeLists.txt has
# been read, so the calls may come in any order after alx_add_archive_set.
#
# The archives are made by alx_make_archive (AlxMakeArchive.cpp): fixed entry times, no extra
# fields, no folders, so the same files always give the same bytes. With ALX_BUILD_TESTS, every
# archive also gets a CTest test that rebuilds it from copies of its files (other folder, other
# file times) and requires the same bytes.

include_guard(GLOBAL)

set(ALX_ARCHIVES_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The archive tool: a small console program on juce_core, built for the host machine.
juce_add_console_app(alx_make_archive PRODUCT_NAME "alx_make_archive" VERSION 1.0.0)
target_sources(alx_make_archive PRIVATE "${ALX_ARCHIVES_CMAKE_DIR}/AlxMakeArchive.cpp")
set_target_properties(alx_make_archive PROPERTIES EXCLUDE_FROM_ALL TRUE)
target_compile_definitions(alx_make_archive PRIVATE JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
target_link_libraries(alx_make_archive
    PRIVATE
        juce::juce_core
        ZLIB::ZLIB
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

function(alx_add_archive_set set_target)
    cmake_parse_arguments(ARG "" "NAMESPACE" "" ${ARGN})

    if(NOT ARG_NAMESPACE MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "alx_add_archive_set(${set_target}): NAMESPACE must be a C++ identifier")
    endif()

    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "alx_add_archive_set(${set_target}): unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()

    set(include_dir "${CMAKE_CURRENT_BINARY_DIR}/alx_archives/${set_target}/include")
    file(MAKE_DIRECTORY "${include_dir}")

    add_library(${set_target} INTERFACE)
    target_include_directories(${set_target} INTERFACE "${include_dir}")
    set_target_properties(${set_target} PROPERTIES
        ALX_ARCHIVE_NAMESPACE "${ARG_NAMESPACE}"
        ALX_ARCHIVE_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}"
        ALX_ARCHIVE_INCLUDE_DIR "${include_dir}"
        ALX_ARCHIVE_NAMES "")

    # A deferred call reads its arguments when it runs: spell the name out now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _alx_finish_archive_set [[${set_target}]])")

    # The reproducibility checks are tests of this folder; enable_testing() must run in the
    # folder's own scope, which a deferred call has.
    if(ALX_BUILD_TESTS)
        cmake_language(DEFER CALL enable_testing)
    endif()
endfunction()

function(alx_add_archive set_target name)
    cmake_parse_arguments(ARG "" "DIRECTORY" "ENTRIES" ${ARGN})

    if(NOT TARGET ${set_target})
        message(FATAL_ERROR "alx_add_archive(${set_target} ${name}): no archive set ${set_target}")
    endif()

    get_target_property(set_dir ${set_target} ALX_ARCHIVE_SOURCE_DIR)
    get_target_property(names ${set_target} ALX_ARCHIVE_NAMES)

    if(names STREQUAL "names-NOTFOUND")
        set(names "")
    endif()

    if(NOT set_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
        message(FATAL_ERROR "alx_add_archive(${set_target} ${name}): add it in ${set_dir}, where the set was created")
    endif()

    if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" OR name STREQUAL "getAll")
        message(FATAL_ERROR "alx_add_archive(${set_target} ${name}): the name must be a C++ identifier other than getAll")
    endif()

    if(name IN_LIST names)
        message(FATAL_ERROR "alx_add_archive(${set_target} ${name}): the set already has an archive ${name}")
    endif()

    if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_ENTRIES)
        message(FATAL_ERROR "alx_add_archive(${set_target} ${name}): give the entries as ENTRIES <file>...")
    endif()

    if(NOT ARG_DIRECTORY)
        set(ARG_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${name}")
    endif()

    get_filename_component(directory "${ARG_DIRECTORY}" ABSOLUTE)

    set(inputs "")
    set(seen "")

    foreach(entry IN LISTS ARG_ENTRIES)
        if(entry MATCHES "[/\\\\]" OR entry STREQUAL "." OR entry STREQUAL "..")
            message(FATAL_ERROR "alx_add_archive(${set_target} ${name}): entry '${entry}' must be a bare file name")
        endif()

        if(entry IN_LIST seen)
            message(FATAL_ERROR "alx_add_archive(${set_target} ${name}): entry '${entry}' is listed twice")
        endif()

        # A file that a custom command writes (marked GENERATED) need not exist yet.
        get_source_file_property(generated "${directory}/${entry}" GENERATED)

        if(IS_DIRECTORY "${directory}/${entry}" OR (NOT EXISTS "${directory}/${entry}" AND NOT generated))
            message(FATAL_ERROR "alx_add_archive(${set_target} ${name}): no file ${directory}/${entry}")
        endif()

        list(APPEND seen "${entry}")
        list(APPEND inputs "${directory}/${entry}")
    endforeach()

    set(output "${CMAKE_CURRENT_BINARY_DIR}/alx_archives/${set_target}/${name}.zip")

    add_custom_command(OUTPUT "${output}"
        COMMAND alx_make_archive "${output}" ${inputs}
        DEPENDS alx_make_archive ${inputs}
        COMMENT "Building archive ${name}.zip"
        VERBATIM)

    set_property(TARGET ${set_target} APPEND PROPERTY ALX_ARCHIVE_NAMES "${name}")
    set_target_properties(${set_target} PROPERTIES
        "ALX_ARCHIVE_FILE_${name}" "${output}"
        "ALX_ARCHIVE_INPUTS_${name}" "${inputs}"
        "ALX_ARCHIVE_ENTRIES_${name}" "${ARG_ENTRIES}")
endfunction()

# Called when the folder that created the set has been read: embeds the archives with juceaide and
# writes the set's header.
function(_alx_finish_archive_set set_target)
    get_target_property(ns ${set_target} ALX_ARCHIVE_NAMESPACE)
    get_target_property(include_dir ${set_target} ALX_ARCHIVE_INCLUDE_DIR)
    get_target_property(names ${set_target} ALX_ARCHIVE_NAMES)

    if(names STREQUAL "names-NOTFOUND")
        set(names "")
    endif()

    set(data_ns "${ns}Data")
    set(zips "")
    set(accessors "")
    set(all "")

    foreach(name IN LISTS names)
        get_target_property(zip ${set_target} "ALX_ARCHIVE_FILE_${name}")
        get_target_property(inputs ${set_target} "ALX_ARCHIVE_INPUTS_${name}")
        get_target_property(entries ${set_target} "ALX_ARCHIVE_ENTRIES_${name}")
        list(APPEND zips "${zip}")
        list(JOIN entries ", " entry_text)

        string(APPEND accessors
            "/** Archive \"${name}\"; entries in archive order: ${entry_text}. */\n"
            "inline AlxEmbeddedArchive ${name}() noexcept\n"
            "{\n"
            "    return { \"${name}\", ${data_ns}::${name}_zip, (size_t) ${data_ns}::${name}_zipSize };\n"
            "}\n\n")

        if(NOT all STREQUAL "")
            string(APPEND all ", ")
        endif()

        string(APPEND all "${name}()")

        if(ALX_BUILD_TESTS)
            string(REPLACE ";" "|" input_text "${inputs}")
            add_test(NAME "AlxArchiveBuild.${set_target}.${name}.IsReproducible"
                COMMAND "${CMAKE_COMMAND}"
                    "-DTOOL=$<TARGET_FILE:alx_make_archive>"
                    "-DARCHIVE=${zip}"
                    "-DINPUTS=${input_text}"
                    "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/alx_archives/${set_target}/check-${name}"
                    -P "${ALX_ARCHIVES_CMAKE_DIR}/AlxArchiveCheck.cmake")
        endif()
    endforeach()

    set(data_include "")
    list(LENGTH names archive_count)

    if(archive_count GREATER 0)
        # juceaide turns the archives into C++ arrays, as juce_add_binary_data does; called
        # directly because that function wants its inputs to exist when CMake runs and does not
        # rebuild when they change.
        set(data_target "${set_target}_data")
        set(data_dir "${CMAKE_CURRENT_BINARY_DIR}/alx_archives/${set_target}/data")
        set(data_sources "")

        foreach(index RANGE 1 ${archive_count})
            list(APPEND data_sources "${data_dir}/BinaryData${index}.cpp")
        endforeach()

        list(JOIN zips "\n" zip_lines)
        file(MAKE_DIRECTORY "${data_dir}")
        file(CONFIGURE OUTPUT "${data_dir}/input_file_list" CONTENT "${zip_lines}\n" @ONLY)

        add_custom_command(OUTPUT ${data_sources} "${data_dir}/${data_ns}.h"
            COMMAND juce::juceaide binarydata "${data_ns}" "${data_ns}.h" "${data_dir}" "${data_dir}/input_file_list"
            DEPENDS "${data_dir}/input_file_list" ${zips}
            COMMENT "Embedding the archives of ${set_target}"
            VERBATIM)

        add_library(${data_target} STATIC ${data_sources} "${data_dir}/${data_ns}.h")
        target_include_directories(${data_target} INTERFACE "${data_dir}")
        target_compile_features(${data_target} PRIVATE cxx_std_17)
        target_link_libraries(${set_target} INTERFACE ${data_target})
        set(data_include "#include \"${data_ns}.h\"\n")
    endif()

    file(GENERATE OUTPUT "${include_dir}/${ns}.h" CONTENT
"// Made by the build (cmake/AlxArchives.cmake) for ${set_target}; do not edit.
#pragma once

#include \"core/AlxArchive.h\"
${data_include}
#include <vector>

namespace ${ns}
{
${accessors}/** Every archive of ${set_target}, in the order the build adds them. */
inline std::vector<AlxEmbeddedArchive> getAll()
{
    return { ${all} };
}
} // namespace ${ns}
")
endfunction()

# Links an archive set into a target that a later folder creates (the test runner), once that
# target exists: schedule with
#     cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL alx_link_archive_set_later <target> <set>)
function(alx_link_archive_set_later target set_target)
    if(TARGET ${target})
        target_link_libraries(${target} PRIVATE ${set_target})
    endif()
endfunction()
