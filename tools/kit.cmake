# Makes the demo kit with kitgen when it is not there as the generator last
# wrote it: at the first build, when the generator has changed since, or
# when the kit folder or any file that the generator wrote is missing. A
# kit that is whole is left as it is, so a user's repainted textures and
# "saved_state.dat" survive an ordinary rebuild; a kit made again replaces
# every file of the generator's.
#   cmake -DKITGEN=program -DKIT_DIR=folder -DSTAMP=file -DLIST=file
#         [-DSUPPRESSIONS=file] -P kit.cmake
# LIST holds the generator's files, relative to KIT_DIR, one a line; STAMP
# is touched after every run of the generator that succeeded. SUPPRESSIONS
# is the leak checker's suppression file, which the generator runs with when
# the environment sets no LSAN_OPTIONS of its own: a generator built with the
# sanitizers would otherwise report the blocks that fontconfig keeps for the
# life of the process as leaks, and fail.
foreach(var KITGEN KIT_DIR STAMP LIST)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "kit.cmake needs -D${var}=...")
    endif()
endforeach()

set(reason "")
if(NOT EXISTS "${STAMP}" OR NOT EXISTS "${LIST}")
    set(reason "it has not been made yet")
elseif("${KITGEN}" IS_NEWER_THAN "${STAMP}")
    set(reason "the generator has changed")
elseif(NOT IS_DIRECTORY "${KIT_DIR}")
    set(reason "${KIT_DIR} is missing")
else()
    file(STRINGS "${LIST}" files)
    if(NOT files)
        set(reason "its list of files is empty")
    endif()
    foreach(file IN LISTS files)
        if(NOT EXISTS "${KIT_DIR}/${file}")
            set(reason "${file} is missing")
            break()
        endif()
    endforeach()
endif()

if(reason)
    message(STATUS "Generating the demo kit in ${KIT_DIR}: ${reason}")
    file(REMOVE "${STAMP}")
    set(run "")
    if(DEFINED SUPPRESSIONS AND NOT DEFINED ENV{LSAN_OPTIONS})
        set(run "${CMAKE_COMMAND}" -E env
            "LSAN_OPTIONS=suppressions=${SUPPRESSIONS}:print_suppressions=0")
    endif()
    execute_process(COMMAND ${run} "${KITGEN}" --list "${LIST}" "${KIT_DIR}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        file(REMOVE "${LIST}")
        message(FATAL_ERROR "kitgen failed (${status})")
    endif()
    file(TOUCH "${STAMP}")
endif()
