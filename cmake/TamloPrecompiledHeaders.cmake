# Precompiled headers: the standard, Qt Core and GoogleTest headers that most files
# include are parsed once per build instead of once per file.
#
# GCC takes a precompiled header only under the flags it was made with, so there is
# one per kind of target, each made by a small origin target with the project's
# flags: libraries (-fPIC), and test programs (-fPIE, with GoogleTest); libraries of
# test code (compiled as in Debug, see TamloCompilerOptions.cmake) have their own.
# Targets reuse the origin's header whatever Qt modules they link: the
# QT_<module>_LIB definitions that differ between them are never tested by the
# headers below. -Winvalid-pch turns a header that could not be used into an error
# (warnings are errors).
option(TAMLO_PRECOMPILED_HEADERS "Precompile the common standard, Qt Core and GoogleTest headers" ON)

set(TAMLO_PCH_HEADERS
    <algorithm> <functional> <memory> <optional> <utility> <variant> <vector>
    <QDateTime> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer>
    <QString> <QStringList> <QUuid>)

# tamlo_use_precompiled_headers(<target> LIBRARY|TEST)
function(tamlo_use_precompiled_headers target kind)
    if(NOT TAMLO_PRECOMPILED_HEADERS)
        return()
    endif()
    string(TOLOWER "tamlo_pch_${kind}" origin)
    if(TAMLO_TEST_CODE AND kind STREQUAL "LIBRARY")
        set(origin tamlo_pch_test_library)
    endif()
    if(NOT TARGET ${origin})
        add_library(${origin} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaderOrigin.cpp)
        target_link_libraries(${origin} PRIVATE tamlo_compiler_options Qt6::Core)
        set(headers ${TAMLO_PCH_HEADERS})
        if(kind STREQUAL "TEST")
            # Test programs are executables: made position-independent the way
            # executables are.
            set_target_properties(${origin} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
            target_compile_options(${origin} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
            target_link_libraries(${origin} PRIVATE GTest::gtest)
            list(APPEND headers <gtest/gtest.h>)
        endif()
        target_precompile_headers(${origin} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${origin})
    # A source compiles the moc output of its own header (it includes "moc_<name>.cpp");
    # what is left for the target's mocs_compilation.cpp (QObjects of headers without a
    # source) is nothing for most targets, and reading the precompiled header for
    # nothing costs seconds.
    foreach(compiled IN ITEMS ${target} ${origin})
        get_target_property(binary_dir ${compiled} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${compiled}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${compiled} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
endfunction()
