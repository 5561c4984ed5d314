// Helpers for driving the real main window in-process: pumping with a deadline, answering
// message boxes and dialogs, temporary folders, and reading controls back.
#pragma once

#include "parts/part_list.h"
#include "ui/win/app_state.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Carries out messages the way the program's loop does until `done` holds or `ms` passes; the
// deadline only keeps a failing test from hanging, so it is long.
bool pumpUntil(const std::function<bool()>& done, int ms = 60000);
// Carries out every message already waiting.
void pumpPending();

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
// Under Wine, starts a Unix program (Wine starts one as it starts a Windows program, but gives
// no handle to wait on) and waits until `done` holds; false when it did not in time.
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

// A part that does not end until the test lets it: under Wine, a Unix named pipe whose writer
// the test holds open, so that it lists as an empty file and a join's read of it waits. Released,
// it ends there, empty; `releaseWhen` releases it from a thread of its own once `ready` holds,
// for a window that is busy in a modal loop when that happens. Once released, nothing may open
// it (Wine would wait for a writer): it cannot be deleted as a part, only sent to the recorded
// Recycle Bin. The object removes it.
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
    std::thread releaser;
};

// A visible dialog or message box of this program other than the main window and `other`;
// none when there is none.
HWND visibleDialog(HWND other = nullptr);
void pressButton(HWND dialog, int id);

// Answers the dialogs the code under test raises (any thread), in order, and records them.
class DialogAnswerer {
  public:
    struct Seen {
        std::wstring caption;
        std::wstring text;
    };
    explicit DialogAnswerer(std::vector<int> answers);
    ~DialogAnswerer();
    std::vector<Seen> seen();

  private:
    void watch();
    std::mutex lock;
    std::vector<int> answers;
    std::vector<Seen> records;
    size_t next = 0;
    bool stop = false;
    std::thread watcher;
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
    // Starts a join and waits until it has ended.
    void joinAndWait();

    HWND window = nullptr;
    // A command line with only the program's path, as a start without parts has.
    static constexpr const wchar_t* plainCommandLine =
        L"\"C:\\Program Files\\Kelvane\\kelvane.exe\"";
};

// Settings files beside the test program; removed around each test.
void removeSettingsFiles();
