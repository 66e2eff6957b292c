# Shared build rules: warnings, floating-point discipline, sanitizers, and the two helpers
# every subsystem folder uses to declare its library and its test executable.

set(VELTO_WARNINGS -Wall -Wextra)
# Floating-point results must not depend on the compiler fusing operations.
set(VELTO_FP_FLAGS -ffp-contract=off -fno-fast-math)
# DSP folders also warn on silent float-to-double promotion.
set(VELTO_DSP_WARNINGS -Wdouble-promotion)

if(VELTO_SANITIZE AND VELTO_TSAN)
    message(FATAL_ERROR "VELTO_SANITIZE and VELTO_TSAN cannot be combined")
endif()
if(VELTO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(VELTO_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
# The fuzzing tree: every library is built with coverage for libFuzzer, AddressSanitizer and the
# undefined-behaviour checks (float-to-int overflow included); only the harnesses link libFuzzer itself.
if(VELTO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VELTO_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
    endif()
    if(VELTO_SANITIZE OR VELTO_TSAN)
        message(FATAL_ERROR "VELTO_FUZZ brings its own sanitizers")
    endif()
    set(VELTO_FUZZ_SANITIZERS address,undefined,float-cast-overflow)
    # -O1: fast enough to fuzz, still exact in its reports. -UNDEBUG: the assertions are part of what the
    # fuzzers check, whatever the build type.
    add_compile_options(-fsanitize=fuzzer-no-link,${VELTO_FUZZ_SANITIZERS} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g -O1 -UNDEBUG)
    add_link_options(-fsanitize=${VELTO_FUZZ_SANITIZERS})
endif()

# velto_add_library(NAME sources... [DSP] [DEPS targets...] [PRIVATE_DEPS targets...])
# Builds velto_NAME as a static library with alias velto::NAME. Include paths are rooted at src/.
function(velto_add_library name)
    cmake_parse_arguments(ARG "DSP" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(velto_${name} STATIC ${ARG_UNPARSED_ARGUMENTS})
    add_library(velto::${name} ALIAS velto_${name})
    target_include_directories(velto_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(velto_${name} PRIVATE ${VELTO_WARNINGS} ${VELTO_FP_FLAGS})
    if(ARG_DSP)
        target_compile_options(velto_${name} PRIVATE ${VELTO_DSP_WARNINGS})
    endif()
    if(ARG_DEPS)
        target_link_libraries(velto_${name} PUBLIC ${ARG_DEPS})
    endif()
    if(ARG_PRIVATE_DEPS)
        target_link_libraries(velto_${name} PRIVATE ${ARG_PRIVATE_DEPS})
    endif()
endfunction()

# velto_build_paths(TARGET NAME VALUE [NAME VALUE...])
# Gives TARGET the paths it reads through tests/support/build_paths.h, in a source file written for it alone;
# a VALUE may hold generator expressions. Paths stay off the compiler's command line, where they would make
# every object that reads one compile anew in each clone of the checkout.
function(velto_build_paths target)
    get_target_property(count ${target} VELTO_BUILD_PATH_FILES)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_target_properties(${target} PROPERTIES VELTO_BUILD_PATH_FILES ${count})
    set(definitions "")
    set(values ${ARGN})
    while(values)
        list(POP_FRONT values name value)
        string(APPEND definitions "const char* const ${name} = \"${value}\";\n")
    endwhile()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths_${count}.cpp)
    file(GENERATE OUTPUT ${file} CONTENT
        "#include \"support/build_paths.h\"\n\nnamespace velto::build\n{\n${definitions}} // namespace velto::build\n")
    target_sources(${target} PRIVATE ${file})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endfunction()

# velto_add_test(NAME sources... [LIBS targets...])
# One GoogleTest executable per subsystem (velto_NAME_tests), registered with ctest.
function(velto_add_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(velto_${name}_tests ${ARG_UNPARSED_ARGUMENTS})
    target_compile_options(velto_${name}_tests PRIVATE ${VELTO_WARNINGS} ${VELTO_FP_FLAGS})
    target_link_libraries(velto_${name}_tests PRIVATE ${ARG_LIBS} velto::test_support GTest::gtest GTest::gtest_main)
    velto_build_paths(velto_${name}_tests
        kTestDataDir "${CMAKE_CURRENT_SOURCE_DIR}/data"
        kSourceDir "${PROJECT_SOURCE_DIR}"
        kBinaryDir "${PROJECT_BINARY_DIR}")
    # ctest lists each executable's tests before it runs them; a sanitizer build on a busy machine may take
    # far longer to start than the default five seconds allow, so that limit only guards against a hang.
    gtest_discover_tests(velto_${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endfunction()
