# MinGW build: the Windows layer, kelvane.exe, and the Windows tests that run under Wine.
set(win_defines UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601 NTDDI_VERSION=0x06010000)
set(win_libs comctl32 shell32 ole32 uuid advapi32 gdi32 user32 shlwapi)
set(hardening -Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  list(APPEND hardening -Wl,--high-entropy-va)
endif()

# The version, set once by project(), for the resources and the code.
configure_file(cmake/kelvane_version.h.in ${CMAKE_BINARY_DIR}/generated/kelvane_version.h @ONLY)

add_library(kelvane_win STATIC
  src/base/win/files.cpp
  src/base/win/folder_listing.cpp
  src/base/win/platform_hooks.cpp
  src/base/win/program_folder.cpp
  src/base/win/small_files.cpp
  src/ui/win/app_state.cpp
  src/ui/win/dialog_placement.cpp
  src/ui/win/dpi.cpp
  src/ui/win/folder_browser.cpp
  src/ui/win/status_line.cpp
  src/ui/win/system_library.cpp
  src/ui/win/ui_thread.cpp
  src/parts/win/list_editing.cpp
  src/parts/win/list_view.cpp
  src/verify/win/checksum_search.cpp
  src/verify/win/output_repair.cpp
  src/join/win/append_undo.cpp
  src/join/win/join_files.cpp
  src/join/win/join_run.cpp
  src/join/win/join_window.cpp
  src/join/win/output_path_edit.cpp
  src/intake/win/add_files.cpp
  src/intake/win/dialogs_and_drops.cpp
  src/settings/win/association.cpp
  src/settings/win/settings_dialog.cpp
  src/app/win/about_box.cpp
  src/app/win/commands.cpp
  src/app/win/languages.cpp
  src/app/win/main_window.cpp
  src/app/win/settings_store.cpp
  src/app/win/window_dpi.cpp
)
target_compile_definitions(kelvane_core PUBLIC ${win_defines})
target_link_libraries(kelvane_win PUBLIC kelvane_core ${win_libs})
target_include_directories(kelvane_win PUBLIC ${CMAKE_BINARY_DIR}/generated)
target_compile_options(kelvane_win PRIVATE -Wall -Wextra -Werror)

set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_SOURCE_DIR}/src/res -I${CMAKE_BINARY_DIR}/generated")
enable_language(RC)
add_library(kelvane_resources OBJECT src/res/kelvane.rc)
set_source_files_properties(src/res/kelvane.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/res/resource.h;${CMAKE_SOURCE_DIR}/src/res/kelvane.manifest;${CMAKE_SOURCE_DIR}/src/res/app.ico;${CMAKE_SOURCE_DIR}/src/res/up.ico;${CMAKE_SOURCE_DIR}/src/res/down.ico;${CMAKE_SOURCE_DIR}/src/res/sort.ico;${CMAKE_SOURCE_DIR}/src/res/browse.ico;${CMAKE_BINARY_DIR}/generated/kelvane_version.h")

set(static_runtime -static -static-libgcc -static-libstdc++)

add_executable(kelvane WIN32 src/app/win/main.cpp src/ui/win/shell_launch.cpp
  $<TARGET_OBJECTS:kelvane_resources>)
target_link_libraries(kelvane PRIVATE kelvane_win)
target_compile_options(kelvane PRIVATE -Wall -Wextra -Werror)
target_link_options(kelvane PRIVATE -municode ${static_runtime} ${hardening})

# GoogleTest from Debian's sources, built with MinGW.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The shipped translations, where the Windows tests read them.
add_custom_target(shipped_languages
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/lang ${CMAKE_BINARY_DIR}/shipped/lang)

# The checksums and the multiply-add of GF(2^16) choose their code by the processor at run time,
# and what reading and rebuilding a set can hold depends on the address space: each build tests its own.
file(GLOB win_tests CONFIGURE_DEPENDS tests/win/*.cpp)
add_executable(kelvane_win_tests ${win_tests} tests/core/checksums_test.cpp tests/core/sha_test.cpp
  tests/core/gf16_test.cpp tests/core/par2_memory_test.cpp
  $<TARGET_OBJECTS:kelvane_resources>)
target_include_directories(kelvane_win_tests PRIVATE tests/win)
target_link_libraries(kelvane_win_tests PRIVATE kelvane_win gtest version)
target_compile_options(kelvane_win_tests PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
target_link_options(kelvane_win_tests PRIVATE ${static_runtime})
add_dependencies(kelvane_win_tests shipped_languages)

# Drives the real kelvane.exe from outside for the end-to-end tests.
add_executable(e2e_driver tests/e2e/driver/e2e_driver.cpp)
target_compile_definitions(e2e_driver PRIVATE ${win_defines})
target_link_libraries(e2e_driver PRIVATE comctl32 user32 version)
target_compile_options(e2e_driver PRIVATE -Wall -Wextra -Werror)
target_link_options(e2e_driver PRIVATE -municode ${static_runtime})
target_include_directories(e2e_driver PRIVATE src)

# The copy engine alone on the Windows layer's files, for make bench's fixed cost of a join.
add_executable(copy_bench bench/copy_bench.cpp)
target_link_libraries(copy_bench PRIVATE kelvane_win)
target_compile_options(copy_bench PRIVATE -Wall -Wextra -Werror)
target_link_options(copy_bench PRIVATE -municode ${static_runtime})

# The plainest copy a Windows program makes, one 64 KiB buffer: the peer of the join's copy.
add_executable(plain_copy bench/plain_copy.cpp)
target_compile_options(plain_copy PRIVATE -Wall -Wextra -Werror)
target_link_options(plain_copy PRIVATE -municode ${static_runtime})

# The ids of resource.h as a Python module beside the driver, for the end-to-end tests.
set(resource_ids_file ${CMAKE_BINARY_DIR}/resource_ids.py)
add_custom_command(OUTPUT ${resource_ids_file}
  COMMAND ${CMAKE_COMMAND} -DHEADER=${CMAKE_SOURCE_DIR}/src/res/resource.h
          -DOUTPUT=${resource_ids_file} -P ${CMAKE_SOURCE_DIR}/cmake/resource_ids.cmake
  DEPENDS src/res/resource.h cmake/resource_ids.cmake
  COMMENT "Writing resource_ids.py")
add_custom_target(resource_ids DEPENDS ${resource_ids_file})
add_dependencies(e2e_driver resource_ids)

# make dist: the stripped kelvane.exe of this build with README.txt and the language files,
# zipped for users into build/dist, with SHA256SUMS beside.
set(KELVANE_LANG_TEMPLATE "" CACHE FILEPATH "The translators' template the build wrote, shipped in lang/")
set(KELVANE_DIST_DIR ${CMAKE_SOURCE_DIR}/build/dist CACHE PATH "Where make dist puts the archives")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(dist_platform win64)
else()
  set(dist_platform win32)
endif()
add_custom_target(dist
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/package.py --exe $<TARGET_FILE:kelvane>
          --strip ${CMAKE_STRIP} --version ${PROJECT_VERSION} --platform ${dist_platform}
          --readme ${CMAKE_SOURCE_DIR}/dist/README.txt --lang ${CMAKE_SOURCE_DIR}/lang
          --template "${KELVANE_LANG_TEMPLATE}" --out ${KELVANE_DIST_DIR}
  DEPENDS kelvane
  VERBATIM)

# Each SHA's throughput on each path as this build runs it, for the benchmarks (bench/).
add_executable(hash_speed bench/hash_speed.cpp)
target_link_libraries(hash_speed PRIVATE kelvane_core)
target_compile_options(hash_speed PRIVATE -Wall -Wextra -Werror)
target_link_options(hash_speed PRIVATE ${static_runtime})

# The start of a program timed up to its first wait for input, and the peer kelvane.exe's start
# is measured against: one small dialog; and kelvane.exe's window shown with none of its code
# (bench/).
add_executable(start_time bench/start_time.cpp)
target_compile_options(start_time PRIVATE -Wall -Wextra -Werror)
target_link_libraries(start_time PRIVATE user32)
target_link_options(start_time PRIVATE -municode ${static_runtime})
set_source_files_properties(bench/minimal_dialog.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/bench/minimal_dialog.manifest")
add_executable(minimal_dialog WIN32 bench/minimal_dialog.cpp bench/minimal_dialog.rc)
target_compile_options(minimal_dialog PRIVATE -Wall -Wextra -Werror)
target_link_libraries(minimal_dialog PRIVATE user32)
target_link_options(minimal_dialog PRIVATE -municode ${static_runtime} ${hardening})
add_executable(window_alone WIN32 bench/minimal_dialog.cpp $<TARGET_OBJECTS:kelvane_resources>)
target_compile_definitions(window_alone PRIVATE WINDOW_ALONE)
target_include_directories(window_alone PRIVATE src)
target_compile_options(window_alone PRIVATE -Wall -Wextra -Werror)
target_link_libraries(window_alone PRIVATE user32 comctl32)
target_link_options(window_alone PRIVATE -municode ${static_runtime} ${hardening})
