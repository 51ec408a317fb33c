# Rebuilds of unchanged sources come from ccache when it is installed. Paths are
# taken relative to the source folder and the build folder is left out of the key,
# so every worktree and clone shares one cache (a cached object's debug paths may
# name the folder that first compiled it). ccache cannot see __TIME__ or #defines
# through a precompiled header, which ours never depend on: the two sloppiness
# settings let it cache files that use one.
find_program(TAMLO_CCACHE ccache)
if(TAMLO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_INODECACHE=1
        CCACHE_SLOPPINESS=pch_defines,time_macros
        ${TAMLO_CCACHE})
endif()

# Warning and hardening flags for our own targets. Third-party headers come in as
# system includes, so the warnings stay about our code.
add_library(tamlo_compiler_options INTERFACE)

# Test code (targets with the property TAMLO_TEST_CODE: the suites, their support
# libraries and the screenshot program; tests/CMakeLists.txt and
# tools/screenshots/CMakeLists.txt set it) is compiled the same way in every build
# type: as in Debug, with no release defines. A release build of the tests then
# compiles only the program's own code and takes the test objects from the Debug
# build's (through ccache); the code under test is what ships either way.
set(tamlo_test_code "$<BOOL:$<TARGET_PROPERTY:TAMLO_TEST_CODE>>")
set(tamlo_release_product "$<AND:$<NOT:$<CONFIG:Debug>>,$<NOT:${tamlo_test_code}>>")

# Warnings are errors when asked, except in optimised builds of the program's own
# code (the optimiser warns about what it cannot prove).
target_compile_options(tamlo_compiler_options INTERFACE
    -Wall -Wextra -Wpedantic
    -Wno-missing-field-initializers
    -Wshadow
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>
    # A unity build includes each source into a generated one, and GCC then takes a
    # test fixture in a source's anonymous namespace for one in a header.
    $<$<AND:$<BOOL:${CMAKE_UNITY_BUILD}>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>
    $<$<AND:$<BOOL:${TAMLO_WARNINGS_AS_ERRORS}>,$<NOT:${tamlo_release_product}>>:-Werror>)

# Hardening: stack protector, fortified libc calls, PIE and full RELRO.
target_compile_options(tamlo_compiler_options INTERFACE
    -fstack-protector-strong
    $<${tamlo_release_product}:-D_FORTIFY_SOURCE=2>)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
target_link_options(tamlo_compiler_options INTERFACE -Wl,-z,relro,-z,now)

# lld links the many test programs several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TAMLO_HAVE_LLD)
if(TAMLO_HAVE_LLD)
    target_link_options(tamlo_compiler_options INTERFACE -fuse-ld=lld)
endif()

# Debug-only log lines are compiled in for Debug builds of the program's own code
# and dropped from release builds (TAMLO_DEBUG_LOGS 1 or 0, see platform/Log.h).
target_compile_definitions(tamlo_compiler_options INTERFACE
    $<$<NOT:${tamlo_test_code}>:TAMLO_DEBUG_LOGS=$<CONFIG:Debug>>
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER)

# The sanitizers instrument the program's own code; the test code is compiled as in
# Debug here too (its objects then come from the Debug build's through ccache) and
# only linked with their runtime.
if(TAMLO_SANITIZE)
    target_compile_options(tamlo_compiler_options INTERFACE
        "$<$<NOT:${tamlo_test_code}>:-fsanitize=address,undefined;-fno-omit-frame-pointer;-fno-sanitize-recover=undefined>")
    target_link_options(tamlo_compiler_options INTERFACE -fsanitize=address,undefined)
endif()

# tamlo_mark_test_code(<directory>)
#
# Marks every target of a folder and of the folders below it as test code. Called at
# the end of the folder's CMakeLists.txt; its targets also take the Debug build's
# compile flags in every build type (set per folder, see above).
function(tamlo_mark_test_code directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
            # Qt Test names the build folder in a definition (for QFINDTESTDATA, which
            # the suites do not use); the source folder is the same for every build.
            get_target_property(source_dir ${target} SOURCE_DIR)
            set_target_properties(${target} PROPERTIES TAMLO_TEST_CODE ON QT_TESTCASE_BUILDDIR ${source_dir})
        endif()
    endforeach()
    get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        tamlo_mark_test_code(${folder})
    endforeach()
endfunction()

# Qt defines QT_NO_DEBUG for every build type but Debug (on Qt6::Platform and
# Qt6::Core); test code goes without it, so that its command lines are the Debug
# build's. Called once Qt is found; doing it again changes nothing.
function(tamlo_keep_qt_debug_in_test_code)
    set(release "$<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>")
    set(product_release "$<$<AND:$<NOT:$<CONFIG:Debug>>,$<NOT:$<BOOL:$<TARGET_PROPERTY:TAMLO_TEST_CODE>>>>:QT_NO_DEBUG>")
    foreach(target Qt6::Platform Qt6::Core)
        get_target_property(aliased ${target} ALIASED_TARGET)
        if(aliased)
            set(target ${aliased})
        endif()
        get_target_property(definitions ${target} INTERFACE_COMPILE_DEFINITIONS)
        if(definitions)
            string(REPLACE "${release}" "${product_release}" definitions "${definitions}")
            set_target_properties(${target} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
        endif()
    endforeach()
endfunction()

# In a folder of test code: the Debug build's compile flags for every build type.
macro(tamlo_compile_as_test_code)
    set(TAMLO_TEST_CODE ON)
    foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
        set(CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_DEBUG}")
    endforeach()
    tamlo_keep_qt_debug_in_test_code()
endmacro()
