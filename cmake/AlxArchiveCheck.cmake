# Checks that an archive of the build is reproducible: rebuilds it twice from copies of its input
# files, once keeping their file times and once with new times, other permissions and another
# folder, and requires the built archive and both rebuilds to be byte for byte the same.
#
#     cmake -DTOOL=<alx_make_archive> -DARCHIVE=<built .zip> -DINPUTS=<file>|<file>|...
#           -DWORK_DIR=<scratch folder> -P AlxArchiveCheck.cmake

foreach(var TOOL ARCHIVE INPUTS WORK_DIR)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "AlxArchiveCheck: -D${var}=... is missing")
    endif()
endforeach()

if(NOT EXISTS "${ARCHIVE}")
    message(FATAL_ERROR "AlxArchiveCheck: ${ARCHIVE} has not been built")
endif()

string(REPLACE "|" ";" inputs "${INPUTS}")
file(REMOVE_RECURSE "${WORK_DIR}")

function(rebuild run folder)
    set(staged "")
    file(MAKE_DIRECTORY "${folder}")

    foreach(input IN LISTS inputs)
        get_filename_component(name "${input}" NAME)

        if(run EQUAL 1)
            # file(COPY) keeps the file times of the sources.
            file(COPY "${input}" DESTINATION "${folder}")
        else()
            file(COPY "${input}" DESTINATION "${folder}" NO_SOURCE_PERMISSIONS
                FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
            execute_process(COMMAND touch -d "2011-11-11 11:11:11" "${folder}/${name}"
                RESULT_VARIABLE touched)

            if(NOT touched EQUAL 0)
                file(TOUCH "${folder}/${name}")
            endif()
        endif()

        list(APPEND staged "${folder}/${name}")
    endforeach()

    execute_process(COMMAND "${TOOL}" "${WORK_DIR}/run${run}.zip" ${staged}
        WORKING_DIRECTORY "${folder}"
        RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "AlxArchiveCheck: run ${run} of ${TOOL} failed (${result})")
    endif()
endfunction()

rebuild(1 "${WORK_DIR}/a")
rebuild(2 "${WORK_DIR}/second/folder")

file(SHA256 "${ARCHIVE}" built_hash)

foreach(run 1 2)
    file(SHA256 "${WORK_DIR}/run${run}.zip" run_hash)

    if(NOT run_hash STREQUAL built_hash)
        message(FATAL_ERROR "AlxArchiveCheck: rebuild ${run} of ${ARCHIVE} differs from the built archive")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "AlxArchiveCheck: ${ARCHIVE} is reproducible")
