#include "base/win/platform_hooks.h"

#include "base/platform_hooks.h"

#include <windows.h>

#include <climits>

namespace {

int platformCompare(const char16_t* a, const char16_t* b) {
    return lstrcmpW(reinterpret_cast<const wchar_t*>(a), reinterpret_cast<const wchar_t*>(b));
}

using NormalizeStringCall = int(WINAPI*)(NORM_FORM, LPCWSTR, int, LPWSTR, int);

// Windows 7 and later export NormalizeString from kernel32, Vista only from normaliz.dll, which
// is taken from System32 alone.
NormalizeStringCall normalizeStringCall() {
    static const NormalizeStringCall call = [] {
        HMODULE module = GetModuleHandleW(L"kernel32.dll");
        FARPROC found = module ? GetProcAddress(module, "NormalizeString") : nullptr;
        if (!found)
            if (HMODULE normaliz =
                    LoadLibraryExW(L"normaliz.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
                found = GetProcAddress(normaliz, "NormalizeString");
        return reinterpret_cast<NormalizeStringCall>(reinterpret_cast<void*>(found));
    }();
    return call;
}

// The name composed (NFC), so that "e" and a combining accent is the same name as the accented
// letter; as given where the system cannot tell.
std::u16string composed(std::u16string_view name) {
    const NormalizeStringCall normalize = normalizeStringCall();
    if (!normalize || name.empty() || name.size() > size_t(INT_MAX / 4))
        return std::u16string(name);
    const auto source = reinterpret_cast<const wchar_t*>(name.data());
    // The call's first estimate can be short; it says so, and a larger buffer is tried.
    int units = normalize(NormalizationC, source, int(name.size()), nullptr, 0);
    for (int attempt = 0; units > 0 && attempt < 4; ++attempt) {
        std::u16string out(size_t(units), u'\0');
        const int written = normalize(NormalizationC, source, int(name.size()),
                                      reinterpret_cast<wchar_t*>(out.data()), units);
        if (written > 0) {
            out.resize(size_t(written));
            return out;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        units = -written;
    }
    return std::u16string(name);
}

// A file name composed and upper-cased by the system's mapping, for names compared without
// regard to case or to how an accent is written: one unit for one, whatever the user's
// language.
std::u16string foldFileNameBySystem(std::u16string_view name) {
    std::u16string folded = composed(name);
    if (!folded.empty())
        CharUpperBuffW(reinterpret_cast<wchar_t*>(folded.data()), DWORD(folded.size()));
    return folded;
}

// Text without a byte-order mark that is not UTF-8, read as the user's programs wrote it: in the
// ANSI code page, refused where a byte is not valid in it.
std::optional<std::u16string> decodeAnsiBySystem(const uint8_t* bytes, size_t size) {
    if (size == 0)
        return std::u16string();
    if (size > size_t(INT_MAX))
        return std::nullopt;
    const auto text = reinterpret_cast<const char*>(bytes);
    const int units =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, int(size), nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::u16string decoded(size_t(units), u'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, int(size),
                            reinterpret_cast<wchar_t*>(decoded.data()), units) != units)
        return std::nullopt;
    return decoded;
}

// The slim lock and condition variable sleep on the system's address waits (under Wine, on the
// kernel's futexes), never on a kernel object.
class SystemWakeSignal : public WakeSignal {
  public:
    void waitUntil(const std::function<bool()>& ready) override {
        AcquireSRWLockExclusive(&lock);
        // With no time limit the sleep cannot fail; a wake without cause asks again.
        while (!ready())
            SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
        ReleaseSRWLockExclusive(&lock);
    }
    void wakeAll() override {
        AcquireSRWLockExclusive(&lock);
        WakeAllConditionVariable(&changed);
        ReleaseSRWLockExclusive(&lock);
    }

  private:
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};

std::unique_ptr<WakeSignal> systemWakeSignal() {
    return std::make_unique<SystemWakeSignal>();
}

} // namespace

void installPlatformHooks() {
    comparePaths = platformCompare;
    foldFileName = foldFileNameBySystem;
    decodeCodePage = decodeAnsiBySystem;
    makeWakeSignal = systemWakeSignal;
}
