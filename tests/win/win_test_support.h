// Helpers for driving the real main window in-process: pumping with a deadline, answering
// message boxes and dialogs, temporary folders, and reading controls back.
#pragma once

#include "parts/part_list.h"
#include "ui/win/app_state.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Carries out messages the way the program's loop does until `done` holds or `ms` passes; the
// deadline only keeps a failing test from hanging, so it is long: what is waited for is often a
// join of real files, or a window that a busy machine is slow to close.
bool pumpUntil(const std::function<bool()>& done, int ms = 120000);
// Carries out every message already waiting.
void pumpPending();
// Carries out messages until `object` is signalled; false when it was not within `ms`.
bool pumpUntilSignalled(HANDLE object, int ms = 120000);

std::wstring windowText(HWND window);
std::wstring itemText(int controlId);
std::u16string u16(const std::wstring& s);
std::wstring w(const std::u16string& s);

// A folder of its own under the temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::wstring& path() const { return root; }
    std::wstring file(const std::wstring& name) const { return root + L"\\" + name; }
    // Writes `size` bytes derived from `seed` and returns the full path.
    std::wstring write(const std::wstring& name, size_t size, unsigned seed = 1) const;
    std::wstring writeBytes(const std::wstring& name, const std::string& bytes) const;
    // A sparse file of `size` zero bytes, which takes no room until it is written.
    std::wstring sparse(const std::wstring& name, int64_t size) const;
    std::wstring mkdir(const std::wstring& name) const;

  private:
    std::wstring root;
};

std::string readWholeFile(const std::wstring& path);
std::string patternBytes(size_t size, unsigned seed);
// The record an append join writes for a first part that held `before` and is to hold
// `sizeAfter` bytes, as a file's bytes, of a file system that gives no file id.
std::string appendRecordFor(const std::string& before, uint64_t sizeAfter);
bool fileExists(const std::wstring& path);

std::wstring currentDirectory();
// Explorer in the Windows folder, as the program must name it to the shell.
std::wstring systemExplorer();
// Makes `path` the current directory while it lives.
class CurrentDirectory {
  public:
    explicit CurrentDirectory(const std::wstring& path) : previous(currentDirectory()) {
        SetCurrentDirectoryW(path.c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryW(previous.c_str()); }

  private:
    std::wstring previous;
};

// Under Wine: the Unix path of a Windows path (empty elsewhere).
std::string unixPath(const std::wstring& path);
// Under Wine, runs a Unix program and returns whether `done` holds once it has ended (false
// too when it did not end in time). Wine starts one as it starts a Windows program but gives no
// handle to wait on, so a shell runs it and then writes a file, whose name a change
// notification reports.
bool runUnix(const std::string& program, const std::vector<std::string>& args,
             const std::function<bool()>& done);

// A directory link made the way a Linux user makes one (Wine shows it as a reparse point),
// removed with the object.
class DirectoryLink {
  public:
    DirectoryLink(const std::wstring& link, const std::string& target);
    ~DirectoryLink();
    bool made() const { return ok; }

  private:
    std::wstring link;
    bool ok = false;
};

// Runs `action` once on this thread, in whatever loop is carrying out its messages then (a modal
// wait, a dialog's own), at the first chance once `ready` holds. The chances are messages of its
// own: one at once, one at each check(), and one whenever a dialog of this thread closes, since
// the answer to a dialog is what `ready` commonly waits for. None comes from a clock.
class WhenReady {
  public:
    WhenReady(std::function<bool()> ready, std::function<void()> action);
    ~WhenReady();
    WhenReady(const WhenReady&) = delete;
    WhenReady& operator=(const WhenReady&) = delete;
    // Any thread may give it a chance.
    void check();
    bool done() const { return ran; }

  private:
    static LRESULT CALLBACK chanceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK onDestroyedDialog(int code, WPARAM wParam, LPARAM lParam);
    std::function<bool()> ready;
    std::function<void()> action;
    HWND window = nullptr;
    HHOOK hook = nullptr;
    bool ran = false;
};

// A part that does not end until the test lets it: under Wine, a Unix named pipe whose writer
// the test holds open, so that it lists as an empty file and a join's read of it waits. Released,
// it ends there, empty; `releaseWhen` releases it on this thread once `ready` holds (see
// WhenReady), for a window that is busy in a modal loop when that happens. Once released,
// nothing may open it (Wine would wait for a writer): it cannot be deleted as a part, only sent
// to the recorded Recycle Bin. The object removes it.
class HeldPart {
  public:
    explicit HeldPart(const std::wstring& path);
    ~HeldPart();
    bool made() const { return writer != INVALID_HANDLE_VALUE; }
    void release();
    void releaseWhen(std::function<bool()> ready);

  private:
    bool openWriter();
    std::wstring path;
    std::string unix;
    std::mutex lock;
    HANDLE writer = INVALID_HANDLE_VALUE;
    std::unique_ptr<WhenReady> releaser;
};

// A visible dialog or message box of this program other than the main window and `other`;
// none when there is none.
HWND visibleDialog(HWND other = nullptr);
void pressButton(HWND dialog, int id);

// Calls `met` with each dialog and message box of this program but the main window as it is
// first activated, on the thread that shows it: after its WM_INITDIALOG, before it has taken any
// input. Every thread of the test program has a WH_CBT hook of its own for this from its start.
// One watch at a time; a thread whose hook could not be installed fails the test.
class DialogWatch {
  public:
    explicit DialogWatch(std::function<void(HWND)> met);
    ~DialogWatch();
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

  private:
    std::function<void(HWND)> met;
};

// Answers the dialogs the code under test raises (any thread), in order, and records them; once
// the answers run out, with Cancel.
class DialogAnswerer {
  public:
    struct Seen {
        std::wstring caption;
        std::wstring text;
    };
    explicit DialogAnswerer(std::vector<int> answers);
    std::vector<Seen> seen();

  private:
    void answer(HWND dialog);
    std::mutex lock;
    std::vector<int> answers;
    std::vector<Seen> records;
    size_t next = 0;
    DialogWatch watch; // last: it ends before what it answers with
};

// Each test gets a fresh main window built from its template, with the process state and the
// settings files beside the test program reset.
class MainWindowTest : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;
    // Destroys the window as closing it would (WM_DESTROY saves the settings).
    void destroyWindow();
    // Closes the window (which saves the settings), runs `between`, and opens a new one
    // started with `commandLine`.
    void recreateWindow(
        const std::function<void()>& between = [] {},
        const std::wstring& commandLine = plainCommandLine);
    // Puts parts into the list through the program's own intake.
    void addFiles(const std::vector<std::wstring>& paths);
    std::vector<std::u16string> listedPaths() const;
    std::vector<PartStatus> listedStatuses() const;
    int itemCount() const;
    void select(const std::vector<int>& items);
    std::vector<int> selectedItems() const;
    void command(int id);
    bool checked(int id) const;
    void setChecked(int id, bool on);
    std::wstring statusText() const { return windowText(app.statusLabel); }
    std::wstring outputPath() const { return windowText(app.outputPathEdit); }
    // Types into the output path edit as a user would (the edit's modified flag is set).
    void typeOutputPath(const std::wstring& text);
    // Starts a join and waits until its worker has ended.
    void joinAndWait();

    HWND window = nullptr;
    // A command line with only the program's path, as a start without parts has.
    static constexpr const wchar_t* plainCommandLine =
        L"\"C:\\Program Files\\Kelvane\\kelvane.exe\"";
};

// Settings files beside the test program; removed around each test.
void removeSettingsFiles();
