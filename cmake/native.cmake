# Native build: the core's unit tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzzers, and the Windows and end-to-end suites run through Wine as further tests.
option(KELVANE_SANITIZE "Build the core and its tests with ASan and UBSan" ON)
if(KELVANE_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_compile_options(kelvane_core PUBLIC ${sanitize})
  target_link_options(kelvane_core PUBLIC ${sanitize})
endif()

option(KELVANE_FUZZ "Build only the libFuzzer targets (needs clang)" OFF)
if(KELVANE_FUZZ)
  file(GLOB fuzzers CONFIGURE_DEPENDS tests/fuzz/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    target_link_libraries(${name} PRIVATE kelvane_core)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
  return()
endif()

option(KELVANE_BENCH "Build the checksum micro-benchmarks against zlib and OpenSSL" OFF)
if(KELVANE_BENCH)
  find_package(benchmark REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(OpenSSL REQUIRED)
  add_executable(checksums_bench bench/checksums_bench.cpp)
  target_link_libraries(checksums_bench PRIVATE kelvane_core benchmark::benchmark ZLIB::ZLIB OpenSSL::Crypto)
  return()
endif()

# The translators' template, generated from the catalogue so that it always matches it.
add_executable(language_template tools/language_template.cpp)
target_link_libraries(language_template PRIVATE kelvane_core)
target_compile_options(language_template PRIVATE -Wall -Wextra -Werror)
set(language_template_file ${CMAKE_BINARY_DIR}/lang/English.lng.template)
add_custom_command(OUTPUT ${language_template_file}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lang
  COMMAND language_template ${language_template_file}
  DEPENDS language_template
  COMMENT "Writing lang/English.lng.template")
add_custom_target(language_template_file ALL DEPENDS ${language_template_file})

find_package(GTest REQUIRED)
file(GLOB core_tests CONFIGURE_DEPENDS tests/core/*_test.cpp)
add_executable(core_tests ${core_tests})
target_link_libraries(core_tests PRIVATE kelvane_core GTest::gtest_main)
target_compile_definitions(core_tests PRIVATE KELVANE_TEMPLATE_FILE="${language_template_file}"
                                              KELVANE_LANG_DIR="${CMAKE_SOURCE_DIR}/lang")
add_dependencies(core_tests language_template_file)
target_compile_options(core_tests PRIVATE -Wall -Wextra -Werror)
include(GoogleTest)
gtest_discover_tests(core_tests DISCOVERY_TIMEOUT 60)

# File positions and sizes take their 64-bit calls only: Wine forgives the 32-bit ones.
add_test(NAME no_32bit_file_calls COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-file-calls.sh)

# Each fuzzer runs for a bounded time over its kept cases (tests/fuzz/corpus/NAME), to which
# anything it finds is added as a regression case.
set(KELVANE_FUZZ_BUILD "" CACHE PATH "The clang build tree of the fuzzers")
set(KELVANE_FUZZ_SECONDS 20 CACHE STRING "How long each fuzzer runs in the tests")
if(KELVANE_FUZZ_BUILD)
  file(GLOB fuzzers CONFIGURE_DEPENDS tests/fuzz/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(name ${f} NAME_WE)
    string(REPLACE "_fuzz" "" corpus ${name})
    add_test(NAME fuzz_${corpus}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-fuzzer.sh ${KELVANE_FUZZ_BUILD}/${name}
              ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${corpus} ${KELVANE_FUZZ_SECONDS})
    set_tests_properties(fuzz_${corpus} PROPERTIES TIMEOUT 300)
  endforeach()
endif()

# The Windows suite, its DPI runs and every end-to-end suite run once for each MinGW build tree,
# in that build's own Wine prefix; each test's name ends with the tree's name (win64, win32).
set(KELVANE_WIN_BUILDS "" CACHE STRING "The MinGW build trees whose programs run under Wine")
# The window at 100%, 150% and 200%: each run has a Wine prefix and a display of its own, so
# only the DPI runs of one build take turns.
function(add_dpi_tests build)
  get_filename_component(kind ${build} NAME)
  foreach(dpi 96 144 192)
    add_test(NAME dpi_${dpi}_${kind} COMMAND ${CMAKE_SOURCE_DIR}/scripts/dpi-test.sh ${build} ${dpi})
    set_tests_properties(dpi_${dpi}_${kind} PROPERTIES TIMEOUT 600 RESOURCE_LOCK kelvane_dpi_${kind})
  endforeach()
endfunction()
# The end-to-end tests, the release archives of make dist (build/dist) among them.
file(GLOB e2e_tests CONFIGURE_DEPENDS tests/e2e/test_*.py)
foreach(build ${KELVANE_WIN_BUILDS})
  get_filename_component(arch ${build} NAME)
  add_test(NAME windows_tests_${arch}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-exec.sh ${build}/kelvane_win_tests.exe
            --gtest_color=no)
  # Everything that shows a Kelvane window takes turns: the driver finds the window by its
  # title, and every build shares the one display.
  set_tests_properties(windows_tests_${arch} PROPERTIES TIMEOUT 900 RESOURCE_LOCK kelvane_window)
  add_dpi_tests(${build})
  foreach(t ${e2e_tests})
    get_filename_component(name ${t} NAME_WE)
    add_test(NAME e2e_${name}_${arch} COMMAND python3 ${t})
    set_tests_properties(e2e_${name}_${arch} PROPERTIES TIMEOUT 900 RESOURCE_LOCK kelvane_window
      ENVIRONMENT "KELVANE_WIN_BUILD=${build};KELVANE_SOURCE=${CMAKE_SOURCE_DIR}")
  endforeach()
endforeach()
