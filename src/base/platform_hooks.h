// What the window-free code asks of the system, as hooks: the Windows layer points each at the
// system's own call once, at start (installPlatformHooks); the defaults are plain rules that the
// window-free tests rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Decodes bytes in the ANSI code page; none when they are not valid text in it. The default
// reads each byte as the character of that number (ISO 8859-1).
using CodePageDecoding = std::optional<std::u16string> (*)(const uint8_t* bytes, size_t size);
extern CodePageDecoding decodeCodePage;

// Brings a file name to the form in which names are compared: composed (Unicode NFC) and
// upper-cased, so that names differing only in case or in how an accent is written are one.
// The default maps the ASCII letters only.
using NameFolding = std::u16string (*)(std::u16string_view name);
extern NameFolding foldFileName;

// Path order for sorted insertion and sorting: the Windows layer's follows the user's locale
// (lstrcmpW). The default compares UTF-16 code units.
using PathComparison = int (*)(const char16_t* a, const char16_t* b);
extern PathComparison comparePaths;
