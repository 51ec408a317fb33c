# tamlo_add_folders(FOLDERS <folder>... [SKIPPED <folder>...])
#
# Adds each folder of FOLDERS below the current source folder. A listed folder that
# does not exist fails, and so does a folder with a CMakeLists.txt in neither list,
# so a misspelt or forgotten name cannot drop a library or a suite unnoticed.
function(tamlo_add_folders)
    cmake_parse_arguments(ARG "" "" "FOLDERS;SKIPPED" ${ARGN})
    file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
        get_filename_component(folder ${list} DIRECTORY)
        if(NOT folder IN_LIST ARG_FOLDERS AND NOT folder IN_LIST ARG_SKIPPED)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder} is not listed: add it to "
                "TAMLO_MODEL_FOLDERS or TAMLO_VIEW_FOLDERS in the top CMakeLists.txt")
        endif()
    endforeach()
    foreach(folder IN LISTS ARG_FOLDERS)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# tamlo_add_library(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
#
# One static library per source folder. Includes are written from src/
# ("engine/FocusSession.h"); which libraries a target may use is decided by its
# links alone, so a model library that reaches for a view type fails to build.
function(tamlo_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name}
        PUBLIC ${ARG_PUBLIC_LINKS}
        PRIVATE tamlo_compiler_options ${ARG_PRIVATE_LINKS})
    tamlo_use_precompiled_headers(${name} LIBRARY)
endfunction()

# tamlo_add_test_suite(<name> SOURCES ... LINKS ... [LABELS ...] [GUI] [TIMEOUT s])
#
# A GoogleTest executable, run by ctest as one test: its cases run one after another
# in one process, since starting a process with Qt for each of some 1,600 cases took
# longer than the cases themselves (one suite alone: `bin/<name> --gtest_filter=...`).
# Every suite runs with the locale and Qt platform pinned by the test main (which
# also sets TAMLO_SOURCE_DIR and TAMLO_BUILD_DIR); the time zone is the caller's,
# and a test whose figures depend on it pins its own (tests/support/ScopedTimeZone.h),
# so results do not depend on the machine. TIMEOUT bounds the whole suite (5 minutes
# by default). Suites marked GUI need QtGui/Widgets and are left out of the
# models-only sanitizer build.
function(tamlo_add_test_suite name)
    cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LINKS;LABELS" ${ARGN})
    if(ARG_GUI AND TAMLO_MODELS_ONLY)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        set(main tamlo_test_main_gui)
        list(APPEND ARG_LABELS gui)
    else()
        set(main tamlo_test_main)
        list(APPEND ARG_LABELS model)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} ${main} tamlo_test_support
        GTest::gtest tamlo_compiler_options)
    tamlo_use_precompiled_headers(${name} TEST)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}"
        TIMEOUT ${ARG_TIMEOUT})
endfunction()
