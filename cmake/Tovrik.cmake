# Shared build helpers. Sources are found by folder so that adding a file never needs an edit here.

set(TOVRIK_WARNINGS -Wall -Wextra -Wno-unused-parameter)

option(TOVRIK_PRECOMPILED_HEADERS "Parse the headers nearly every file includes once per target" ON)

# The headers nearly every file of a layer includes. Without them each of some three hundred files
# parses Qt, QCoro and GoogleTest again, which is most of a build's time. Each list holds only what
# its layer may use (the core's has no Qt Gui, which the core never links), and no X11 header is in
# any of them: its macros (None, Bool, Status) would reach every file.
set(TOVRIK_PCH_core
    <algorithm> <chrono> <expected> <functional> <memory> <optional> <string> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDir> <QFile> <QJsonArray> <QJsonDocument> <QJsonObject> <QList>
    <QLoggingCategory> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QCoroTask>)
set(TOVRIK_PCH_gui ${TOVRIK_PCH_core} <QColor> <QGuiApplication> <QPainter> <QRectF>)
set(TOVRIK_PCH_widgets ${TOVRIK_PCH_gui} <QApplication> <QHBoxLayout> <QLabel> <QWidget>)
set(TOVRIK_PCH_core-test ${TOVRIK_PCH_core} <gtest/gtest.h>)
# The fuzzers compile with libFuzzer's own instrumentation, which a library's header was not built with.
set(TOVRIK_PCH_fuzz ${TOVRIK_PCH_core})
set(TOVRIK_PCH_gui-test ${TOVRIK_PCH_widgets} <gtest/gtest.h>)

# tovrik_precompile(<target> <core|gui|widgets|core-test|gui-test|fuzz>): the target compiles with that
# layer's precompiled headers. The first target of a layer builds them, the others reuse its copy.
# A compiler takes a precompiled header only where every macro it was built with is defined the
# same way, so a target that reuses one links what its builder links (the libraries define the
# macros) and defines what its builder defines, and it is of the same kind (a library or a
# program: -fPIC and -fPIE do not mix).
function(tovrik_precompile target layer)
    if(NOT TOVRIK_PRECOMPILED_HEADERS)
        return()
    endif()
    get_property(host GLOBAL PROPERTY TOVRIK_PCH_HOST_${layer})
    if(host)
        get_target_property(host_libraries ${host} LINK_LIBRARIES)
        target_link_libraries(${target} PRIVATE ${host_libraries})
        target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${host},COMPILE_DEFINITIONS>)
        target_precompile_headers(${target} REUSE_FROM ${host})
    else()
        target_precompile_headers(${target} PRIVATE ${TOVRIK_PCH_${layer}})
        set_property(GLOBAL PROPERTY TOVRIK_PCH_HOST_${layer} ${target})
    endif()
endfunction()

# tovrik_test_needs(LABELS <labels...> TARGETS <targets...>): what the tests with these labels run.
# Each label has a target of its own, tests-<label>, so a build folder that runs only some labels
# builds only those (`cmake --build . --target tests-unit tests-sanitized`); tovrik_test adds its
# executable by itself, a test declared with add_test names its executables here.
function(tovrik_test_needs)
    cmake_parse_arguments(ARG "" "" "LABELS;TARGETS" ${ARGN})
    foreach(label IN LISTS ARG_LABELS)
        if(NOT TARGET tests-${label})
            add_custom_target(tests-${label})
        endif()
        add_dependencies(tests-${label} ${ARG_TARGETS})
    endforeach()
endfunction()

# tovrik_sources(<var> <dir> [ONLY <regex>...] [EXCLUDE <regex>...]): every .cpp/.h below <dir>
# (with ONLY, those that match one of its patterns).
function(tovrik_sources var dir)
    cmake_parse_arguments(ARG "" "" "ONLY;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    # Patterns see the path below the source tree, so the checkout's own folder names (a worktree
    # called "keeper" or "app") never exclude a file.
    list(JOIN ARG_ONLY "|" only)
    set(kept)
    foreach(file IN LISTS found)
        file(RELATIVE_PATH inTree "${CMAKE_SOURCE_DIR}" "${file}")
        set(excluded FALSE)
        if(only AND NOT "/${inTree}" MATCHES "${only}")
            set(excluded TRUE)
        endif()
        foreach(pattern IN LISTS ARG_EXCLUDE)
            if("/${inTree}" MATCHES "${pattern}")
                set(excluded TRUE)
            endif()
        endforeach()
        if(NOT excluded)
            list(APPEND kept "${file}")
        endif()
    endforeach()
    set(${var} ${kept} PARENT_SCOPE)
endfunction()

# tovrik_test(<name> <dir> LIBS <libs...> [MAIN core|gui] [LABELS <labels>] [WRAPPER <cmd...>]
#             [ONLY <regex>...] [EXCLUDE <regex>...] [NOT_SANITIZED <regex>...] [SERIAL]
#             [PREFIX <prefix>]): one GoogleTest
# executable from every source below <dir>, its cases discovered by CTest as <prefix>.<suite>.<case>
# (the prefix is <name> unless given). With WRAPPER every case (and the discovery) runs as
# `<cmd...> <exe>`; with SERIAL each case runs with no other test beside it. Label `sanitized`: the
# sanitizer build runs the cases too (its desktop stage picks them by that label), except those of
# the files NOT_SANITIZED names, which it does not build.
function(tovrik_test name dir)
    cmake_parse_arguments(ARG "SERIAL" "MAIN;PREFIX" "LIBS;LABELS;WRAPPER;ENVIRONMENT;ONLY;EXCLUDE;NOT_SANITIZED"
                          ${ARGN})
    if(TOVRIK_SANITIZE)
        list(APPEND ARG_EXCLUDE ${ARG_NOT_SANITIZED})
    endif()
    tovrik_sources(srcs "${dir}" ONLY ${ARG_ONLY} EXCLUDE ${ARG_EXCLUDE})
    if(NOT srcs)
        return()
    endif()
    if(NOT ARG_MAIN)
        set(ARG_MAIN core)
    endif()
    if(NOT ARG_PREFIX)
        set(ARG_PREFIX ${name})
    endif()
    add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/${ARG_MAIN}_main.cpp)
    # In a unity build (CI's, -DCMAKE_UNITY_BUILD=ON) eight test files compile as one, which shares
    # GoogleTest's, Qt's and QCoro's templates among them instead of compiling them once per file.
    # Their anonymous namespaces then meet: a file whose helpers would clash with another's names
    # its namespace after itself (`namespace welcome_demo_test {`). A file that includes Xlib (or
    # XProperties.h, which brings it) compiles alone: its macros (None, Bool, Status) break Qt's
    # headers in the files after it.
    foreach(src IN LISTS srcs)
        if(src MATCHES "\\.cpp$")
            file(STRINGS "${src}" xlib REGEX "^#include (<X11/|\".*XProperties.h\")" LIMIT_COUNT 1)
            if(xlib)
                set_source_files_properties("${src}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endif()
    endforeach()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Test)
    target_compile_options(${name} PRIVATE ${TOVRIK_WARNINGS})
    target_compile_definitions(${name} PRIVATE TOVRIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               TOVRIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # A suite of a file or two would spend more on building the headers than it saves.
    list(FILTER srcs INCLUDE REGEX "\\.cpp$")
    list(LENGTH srcs files)
    if(files GREATER 2)
        tovrik_precompile(${name} ${ARG_MAIN}-test)
    endif()
    tovrik_test_needs(LABELS ${ARG_LABELS} TARGETS ${name})
    # The discovery hands a property's value on as a flat list, so it gets the first label only;
    # all of them are set by a script CTest reads after the discovered cases.
    set(props)
    if(ARG_LABELS)
        list(GET ARG_LABELS 0 first_label)
        set(props LABELS "${first_label}")
    endif()
    if(ARG_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    set(environment ${ARG_ENVIRONMENT} ${TOVRIK_TEST_ENVIRONMENT})
    if(environment)
        list(APPEND props ENVIRONMENT "${environment}")
    endif()
    if(TOVRIK_SANITIZE AND NOT ARG_WRAPPER)
        # A sanitized process pays a third of a second to start and to check for leaks at its exit,
        # ten times what most cases take: the sanitizer build runs a suite without a desktop in one
        # process (its cases one after the other, as the suite's own program runs them), where the
        # build without it keeps one process per case.
        add_test(NAME ${ARG_PREFIX} COMMAND ${name})
        set_tests_properties(${ARG_PREFIX} PROPERTIES LABELS "${ARG_LABELS}" RUN_SERIAL ${ARG_SERIAL})
        if(environment)
            set_tests_properties(${ARG_PREFIX} PROPERTIES ENVIRONMENT "${environment}")
        endif()
        return()
    endif()
    if(ARG_WRAPPER)
        # gtest_discover_tests reads the emulator when it is called, so it must be set first; the
        # discovery then runs inside the wrapper too, and each case in a wrapper of its own.
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${ARG_WRAPPER})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props}
                         TEST_PREFIX "${ARG_PREFIX}.")
    list(LENGTH ARG_LABELS labels)
    if(labels GREATER 1)
        set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
        file(WRITE "${script}" "set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
    endif()
endfunction()
