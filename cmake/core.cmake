# The window-free core: builds natively and with MinGW.
add_library(kelvane_core STATIC
  src/base/file_identity.cpp
  src/base/paths.cpp
  src/base/platform_hooks.cpp
  src/base/text.cpp
  src/hash/cpu_features.cpp
  src/hash/crc32.cpp
  src/hash/join_hashing.cpp
  src/hash/md5.cpp
  src/hash/sha1.cpp
  src/hash/sha256.cpp
  src/hash/sha512.cpp
  src/i18n/catalogue.cpp
  src/i18n/format.cpp
  src/i18n/language_file.cpp
  src/i18n/language_rules.cpp
  src/i18n/language_template.cpp
  src/ui/status_fit.cpp
  src/parts/ordering.cpp
  src/parts/part_list.cpp
  src/parts/part_search.cpp
  src/parts/series_rule.cpp
  src/parts/validation.cpp
  src/verify/checksum_check.cpp
  src/verify/checksum_files.cpp
  src/verify/gf16.cpp
  src/verify/par2_join.cpp
  src/verify/par2_packets.cpp
  src/verify/par2_repair.cpp
  src/verify/work_share.cpp
  src/verify/sum_files.cpp
  src/join/append_record.cpp
  src/join/copy_engine.cpp
  src/join/output_path.cpp
  src/join/prejoin_checks.cpp
  src/intake/command_line.cpp
  src/intake/open_buffer.cpp
  src/settings/settings_record.cpp
  src/settings/window_position.cpp
)
target_include_directories(kelvane_core PUBLIC src)
target_compile_options(kelvane_core PRIVATE -Wall -Wextra -Werror)

if(WIN32)
  return()
endif()
# Natively the core and everything linked with it run under sanitizers: AddressSanitizer and
# UndefinedBehaviorSanitizer, or in a tree of its own ThreadSanitizer, which cannot share a
# program with them.
option(KELVANE_SANITIZE "Build the core and its tests with ASan and UBSan" ON)
option(KELVANE_TSAN "Build the core and the copy engine's tests with ThreadSanitizer only" OFF)
if(KELVANE_TSAN)
  set(sanitize -fsanitize=thread -fno-omit-frame-pointer)
elseif(KELVANE_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()
if(sanitize)
  target_compile_options(kelvane_core PUBLIC ${sanitize})
  target_link_options(kelvane_core PUBLIC ${sanitize})
endif()
