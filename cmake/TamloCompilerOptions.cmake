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

target_compile_options(tamlo_compiler_options INTERFACE
    -Wall -Wextra -Wpedantic
    -Wno-missing-field-initializers
    $<$<BOOL:${TAMLO_WARNINGS_AS_ERRORS}>:-Werror>)

# Hardening: stack protector, fortified libc calls, PIE and full RELRO.
target_compile_options(tamlo_compiler_options INTERFACE
    -fstack-protector-strong
    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
target_link_options(tamlo_compiler_options INTERFACE -Wl,-z,relro,-z,now)

# Debug-only log lines are compiled in for Debug builds and dropped from release builds.
target_compile_definitions(tamlo_compiler_options INTERFACE
    $<$<CONFIG:Debug>:TAMLO_DEBUG_LOGS=1>
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER)

if(TAMLO_SANITIZE)
    target_compile_options(tamlo_compiler_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tamlo_compiler_options INTERFACE -fsanitize=address,undefined)
endif()
