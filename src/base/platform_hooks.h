// What the window-free code asks of the system, as hooks: the Windows layer points each at the
// system's own call once, at start (installPlatformHooks); the defaults are plain rules that the
// window-free tests rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// A place where threads sleep until another says that what they wait for may have come: the
// copy and its hash threads hand chunks to each other through one. The default is the standard
// library's mutex and condition variable; the Windows layer's are the system's slim lock and
// condition variable, which sleep and wake without a trip through the system's services where
// the standard library's would (under Wine, through its server: far more than hashing a chunk
// costs).
class WakeSignal {
  public:
    virtual ~WakeSignal() = default;
    // Returns once `ready`, asked with the signal's lock held, is true; sleeps in between.
    virtual void waitUntil(const std::function<bool()>& ready) = 0;
    // Wakes every thread in waitUntil to ask again. What it waits for must have been stored
    // before: a sleeper asks under the lock, and this takes the lock.
    virtual void wakeAll() = 0;
};
using WakeSignalMaking = std::unique_ptr<WakeSignal> (*)();
extern WakeSignalMaking makeWakeSignal;
