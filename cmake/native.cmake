# Native build: the core's unit tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzzers, and the Windows and end-to-end suites run through Wine as further tests.
option(KELVANE_SANITIZE "Build the core and its tests with ASan and UBSan" ON)
if(KELVANE_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_compile_options(kelvane_core PUBLIC ${sanitize})
  target_link_options(kelvane_core PUBLIC ${sanitize})
endif()

find_package(GTest REQUIRED)
file(GLOB core_tests CONFIGURE_DEPENDS tests/core/*_test.cpp)
add_executable(core_tests ${core_tests})
target_link_libraries(core_tests PRIVATE kelvane_core GTest::gtest_main)
target_compile_options(core_tests PRIVATE -Wall -Wextra -Werror)
include(GoogleTest)
gtest_discover_tests(core_tests DISCOVERY_TIMEOUT 60)

set(KELVANE_WIN_BUILD "" CACHE PATH "The MinGW build tree whose programs run under Wine")
if(KELVANE_WIN_BUILD)
  add_test(NAME windows_tests
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-exec.sh ${KELVANE_WIN_BUILD}/kelvane_win_tests.exe)
  set_tests_properties(windows_tests PROPERTIES TIMEOUT 900)
  file(GLOB e2e_tests CONFIGURE_DEPENDS tests/e2e/test_*.py)
  foreach(t ${e2e_tests})
    get_filename_component(name ${t} NAME_WE)
    add_test(NAME e2e_${name} COMMAND python3 ${t})
    set_tests_properties(e2e_${name} PROPERTIES TIMEOUT 900
      ENVIRONMENT "KELVANE_WIN_BUILD=${KELVANE_WIN_BUILD};KELVANE_SOURCE=${CMAKE_SOURCE_DIR}")
  endforeach()
endif()
