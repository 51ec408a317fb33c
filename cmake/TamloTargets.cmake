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
endfunction()

# tamlo_add_test_suite(<name> SOURCES ... LINKS ... [LABELS ...] [GUI])
#
# A GoogleTest executable whose cases become individual ctest tests. Every test
# runs with the time zone, locale and Qt platform pinned (by ctest and again by the
# test main, which also sets TAMLO_SOURCE_DIR and TAMLO_BUILD_DIR), so results do
# not depend on the machine. Suites marked GUI need QtGui/Widgets and are left out
# of the models-only sanitizer build.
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
        GTest::gtest GTest::gmock tamlo_compiler_options)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 30
        PROPERTIES
            LABELS "${ARG_LABELS}"
            TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "TZ=Europe/Berlin")
endfunction()
