# Shared build helpers. Sources are found by folder so that adding a file never needs an edit here.

set(TOVRIK_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# tovrik_sources(<var> <dir> [EXCLUDE <regex>...]): every .cpp/.h below <dir>.
function(tovrik_sources var dir)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    # Patterns see the path below the source tree, so the checkout's own folder names (a worktree
    # called "keeper" or "app") never exclude a file.
    set(kept)
    foreach(file IN LISTS found)
        file(RELATIVE_PATH inTree "${CMAKE_SOURCE_DIR}" "${file}")
        set(excluded FALSE)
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
#             [EXCLUDE <regex>...] [SERIAL]): one GoogleTest executable from every source below <dir>,
# its cases discovered by CTest. With WRAPPER every case (and the discovery) runs as `<cmd...> <exe>`;
# with SERIAL each case runs with no other test beside it.
function(tovrik_test name dir)
    cmake_parse_arguments(ARG "SERIAL" "MAIN" "LIBS;LABELS;WRAPPER;ENVIRONMENT;EXCLUDE" ${ARGN})
    tovrik_sources(srcs "${dir}" EXCLUDE ${ARG_EXCLUDE})
    if(NOT srcs)
        return()
    endif()
    if(NOT ARG_MAIN)
        set(ARG_MAIN core)
    endif()
    add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/${ARG_MAIN}_main.cpp)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Test)
    target_compile_options(${name} PRIVATE ${TOVRIK_WARNINGS})
    target_compile_definitions(${name} PRIVATE TOVRIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               TOVRIK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    set(props LABELS "${ARG_LABELS}")
    if(ARG_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    set(environment ${ARG_ENVIRONMENT} ${TOVRIK_TEST_ENVIRONMENT})
    if(environment)
        list(APPEND props ENVIRONMENT "${environment}")
    endif()
    if(ARG_WRAPPER)
        # gtest_discover_tests reads the emulator when it is called, so it must be set first; the
        # discovery then runs inside the wrapper too, and each case in a wrapper of its own.
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${ARG_WRAPPER})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props}
                         TEST_PREFIX "${name}.")
endfunction()
