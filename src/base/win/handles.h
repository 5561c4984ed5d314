// Small owners for platform handles, so every way out of an operation closes what it opened.
#pragma once

#include <windows.h>

#include <utility>

// The sole owner of one handle. Traits supplies the handle's type, the value that stands for
// "nothing held" and the call that closes it. It moves but does not copy, since two owners would
// close the same handle twice.
template <typename Traits> class UniqueHandle {
  public:
    using Handle = typename Traits::Handle;
    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : handle(h) {}
    UniqueHandle(UniqueHandle&& other) noexcept
        : handle(std::exchange(other.handle, Traits::none())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // The source is emptied before the old handle is closed, so moving an owner onto itself
        // keeps its handle: the exchange leaves none, and reset then finds nothing to close and
        // puts the handle back.
        reset(std::exchange(other.handle, Traits::none()));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const { return handle; }
    explicit operator bool() const { return handle != Traits::none(); }
    // Closes what is held, then takes over `h`. Passing the handle already held would close it and
    // keep the dead value.
    void reset(Handle h = Traits::none()) {
        if (handle != Traits::none())
            Traits::close(handle);
        handle = h;
    }
    // Gives the handle up unclosed: closing it is now the caller's task, and the destructor finds
    // nothing to do.
    Handle release() { return std::exchange(handle, Traits::none()); }

  private:
    Handle handle = Traits::none();
};

struct FileTraits {
    using Handle = HANDLE;
    // CreateFileW reports failure with this value and not with null, so a failed open tests as
    // false.
    static Handle none() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { CloseHandle(h); }
};
struct FindTraits {
    using Handle = HANDLE;
    static Handle none() { return INVALID_HANDLE_VALUE; }
    // A search handle is closed by FindClose; CloseHandle is not for it.
    static void close(Handle h) { FindClose(h); }
};
struct KernelTraits {
    using Handle = HANDLE;
    static Handle none() { return nullptr; }
    static void close(Handle h) { CloseHandle(h); }
};
struct RegKeyTraits {
    using Handle = HKEY;
    static Handle none() { return nullptr; }
    static void close(Handle h) { RegCloseKey(h); }
};

using FileHandle = UniqueHandle<FileTraits>;
using FindHandle = UniqueHandle<FindTraits>;
using ThreadHandle = UniqueHandle<KernelTraits>;
using RegKey = UniqueHandle<RegKeyTraits>;

// Frees a shell item list with CoTaskMemFree.
struct CoTaskMemTraits {
    using Handle = void*;
    static Handle none() { return nullptr; }
    static void close(Handle h) { CoTaskMemFree(h); }
};
using CoTaskMem = UniqueHandle<CoTaskMemTraits>;

// COM on the calling thread for as long as it lives: a single-threaded apartment, as the shell
// asks of the threads that call it.
class ComApartment {
  public:
    ComApartment()
        : initialised(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        // A thread that already has such an apartment gets S_FALSE, which counts as success and
        // must be balanced too; a failed call must not be.
        if (initialised)
            CoUninitialize();
    }

  private:
    bool initialised;
};

struct FontTraits {
    using Handle = HFONT;
    static Handle none() { return nullptr; }
    // The font must no longer be selected into a device context when its owner goes.
    static void close(Handle h) { DeleteObject(h); }
};
using GdiFont = UniqueHandle<FontTraits>;

struct IconTraits {
    using Handle = HICON;
    static Handle none() { return nullptr; }
    static void close(Handle h) { DestroyIcon(h); }
};
using IconHandle = UniqueHandle<IconTraits>;

// A COM interface, released with its owner.
template <typename Interface> struct ComTraits {
    using Handle = Interface*;
    static Handle none() { return nullptr; }
    // Gives back one reference. Wrapping a pointer adds none, so the owner takes over the
    // reference the caller holds.
    static void close(Handle h) { h->Release(); }
};
template <typename Interface> using ComRef = UniqueHandle<ComTraits<Interface>>;

// A window's device context for drawing or measuring, released with it.
class WindowDc {
  public:
    explicit WindowDc(HWND w) : window(w), dc(GetDC(w)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        // GetDC can fail and give null, which leaves nothing to release.
        if (dc)
            ReleaseDC(window, dc);
    }
    HDC get() const { return dc; }

  private:
    HWND window;
    HDC dc;
};
