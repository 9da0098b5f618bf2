#pragma once
// The tape browser's logic without its window: the inserted tape and its
// block list, the edit mode and its operations, playing with the auto-stop
// rules, the answers to the tape interface's events and the appending of
// recorded blocks. The window presents it; what needs the user (dialogs,
// questions, message boxes) comes back through TapeDeckUi.
//
// Threads: everything runs on the user-interface thread except TapeEvent,
// which the tape interface calls on the emulation thread. The list, the
// current block and the play state are guarded by the deck's own mutex;
// the emulation thread never waits for the user-interface thread while it
// holds it. With an owner, the user-interface thread changes the tape
// interface only through the owner's posted commands (play, stop) and reads
// only its play position (atomic); the emulation thread's requests (stop
// the tape, a new tape file, append the recorded blocks, copied out on the
// emulation thread) hold the machine (MachineOwner::HoldForWindow) until the
// deck has served them, in the order raised, once it is not busy.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "machine/owner/MachineOwner.h"
#include "tools/tape/TapeFile.h"

class IifTape;

class TapeDeckUi {
public:
    enum Answer { Yes, No, Cancel };
    // Save dialog for a tape file (with an overwrite prompt); false on Cancel.
    virtual bool AskSaveTapeFile(std::string& path) { return false; }
    // "The tape was changed: save it?" (Yes, No, Cancel).
    virtual Answer AskSaveChanges() { return Cancel; }
    // A failed file operation.
    virtual void ShowFileError(const TapeFileError& error) {}
    // The list, the current block or the buttons changed.
    virtual void DeckChanged() {}
    // Every controls tick: the progress of the part being played.
    virtual void ShowProgress(int position, int maximum) {}
    // The deck window is the active window (the keyboard is not scanned).
    virtual bool IsActive() { return false; }
    // False on the model without a tape interface.
    virtual void SetAvailable(bool available) {}

protected:
    ~TapeDeckUi() = default;
};

class TapeDeck : public TapeBrowserLink {
public:
    enum AutoStop { StopAtEnd = 0, StopAtNextHeader = 1, StopAtCursor = 2 };

    TapeDeck();
    ~TapeDeck();
    TapeDeck(const TapeDeck&) = delete;
    TapeDeck& operator=(const TapeDeck&) = delete;

    void SetUi(TapeDeckUi* ui) { this->ui = ui; }
    // The machine the deck plays into: its requests hold that machine and
    // its changes of the tape interface are that owner's posted commands.
    // May be null: the deck alone then works the tape interface itself, on
    // the caller's thread, and serves the interface's stop at once.
    void SetOwner(MachineOwner* owner) { this->owner = owner; }

    // TapeBrowserLink
    void SetTapeDevice(IifTape* tape) override;
    void PeriodicUpdate() override { UpdateProgress(); }
    bool IsActiveWindow() override { return ui && ui->IsActive(); }
    bool Busy() override { return busy > 0 || serving; }
    void SetAvailable(bool available) override {
        if (ui) ui->SetAvailable(available);
    }

    // The tape interface's event handler (emulation thread).
    uint8_t TapeEvent(int event);

    // The window's own dialogs and long operations: while a scope lasts the
    // deck serves no request (they wait, the machine held) and is Busy().
    // Scopes nest; when the last ends, the waiting requests are served.
    class BusyScope {
    public:
        explicit BusyScope(TapeDeck& deck) : deck(deck) { ++deck.busy; }
        ~BusyScope() {
            if (--deck.busy == 0) deck.ServeWaiting();
        }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TapeDeck& deck;
    };

    // The requests' steps (user-interface thread).
    void StopTape() { Stop(); }
    void NewTapeFile() { AskNewTapeFile(); }
    // Appends recorded blocks to the tape file (asking for one when the
    // tape has none); without a file chosen the append box says so. In edit
    // mode with unsaved edits the blocks join the edited list.
    void AppendRecordedBlocks(const std::vector<std::vector<uint8_t>>& blocks);

    // Tape and list (user-interface thread).
    const std::string& TapePath() const { return tapePath; }
    void SetTapeFileName(const std::string& absolutePath);
    void ReloadTape();
    // Inserts a tape: stops, takes the path and reloads. A file that cannot
    // be opened or holds no block changes nothing; what is wrong with the
    // file is returned (also for a tape read only in part, which is inserted).
    TapeFileError InsertTape(const std::string& path);
    void NewTape();
    // A copy of the list (the emulation thread may read it meanwhile).
    TapeBlockList Blocks() const;
    size_t BlockCount() const;
    int CurrentIndex() const;
    void SelectCurrentBlock(int index);
    bool Modified() const { return modified; }
    bool EditMode() const { return editMode; }

    // Edit mode. EditTapeClick(true) is the button; false refreshes.
    // Returns whether edit mode was toggled.
    bool EditTapeClick(bool fromButton, bool closing = false);
    // Leaving edit mode to close the window: true when it was left.
    bool LeaveEditModeForClose();
    // Leaves edit mode without a question (a quit nobody is there to answer):
    // the edits are dropped, the tape file stays as it was, and the tape
    // inserted before edit mode is the tape again.
    void LeaveEditModeUnasked();

    // Block operations (edit mode); rows are list indexes in ascending order.
    void DeleteBlocks(const std::vector<int>& rows);
    // Moves a contiguous selection one row up or down; the new rows, or the
    // same when refused.
    std::vector<int> MoveBlocks(const std::vector<int>& rows, bool down);
    bool CanMove(const std::vector<int>& rows, bool down) const;
    // Appends the blocks of another tape file; false when it held none.
    bool AddTape(const std::string& path);
    // Appends a block made elsewhere (a file added as a block).
    void AddBlock(TapeBlock block);
    void EditHeader(int row, const TapeHeaderFields& fields);
    void RepairBlock(int row);
    bool ToHeadless(int row);
    TapeFileError ToHeader(int row, const TapeHeaderFields& fields);
    // Writes the list as the tape (PTP) and reloads from it.
    TapeFileError SaveTape(const std::string& path);
    // Writes copies of the selected rows; the list is unchanged.
    TapeFileError SaveSelection(const std::vector<int>& rows, TapeLayout layout, const std::string& path) const;
    // Whether the selection may be written as PMD: it starts with a header
    // block and no header block follows a headless one.
    bool CanSaveAsPmd(const std::vector<int>& rows) const;

    // Playing (user-interface thread).
    bool CanPlay() const;
    bool Play();
    void Stop();
    bool Playing() const { return playing.load(); }
    // Asks for a new tape file (request 6).
    void AskNewTapeFile();
    void UpdateProgress();
    int ProgressPosition() const { return progressPos.load(); }
    int ProgressMaximum() const { return progressMax.load(); }

    // Deck switches.
    std::atomic<int> autoStop{StopAtEnd};
    std::atomic<bool> fastLoading{false};   // ignored while playing
    std::atomic<bool> monitoring{false};
    // The list's selected row (ItemIndex) for StopAtCursor; -1 none.
    std::atomic<int> cursorRow{-1};

    void SetFastLoading(bool on);

private:
    enum class Request { StopTape, NewTapeFile, AppendBlock };
    struct WaitingRequest {
        Request request;
        std::vector<std::vector<uint8_t>> blocks;  // AppendBlock: the recorded blocks
    };
    // Emulation thread: holds the machine and hands the request to the
    // user-interface thread.
    void Raise(Request request, std::vector<std::vector<uint8_t>> blocks = {});
    // User-interface thread: a raised request arrives; it waits while busy.
    void Take(WaitingRequest request);
    // Serves the waiting requests in order, releasing each one's hold.
    void ServeWaiting();
    // A change of the tape interface from the user-interface thread: the
    // owner's posted command, or done here without an owner.
    void ChangeTape(std::function<void(IifTape&)> work);

    void FillList();
    bool LoadBlockForPlay(bool headerPart, std::vector<uint8_t>& data, bool& isHeaderPart);
    void NextBlock();
    // onEmulationThread: inside the tape interface's event (no command needed).
    void StopLocked(bool onEmulationThread);
    bool NeedsNewTapeFile() const;
    void Changed() { changedFlag.store(true); }

    TapeDeckUi* ui = nullptr;
    MachineOwner* owner = nullptr;
    IifTape* tape = nullptr;  // the emulation thread's; set while the machine is held

    // Raised requests not yet served, and the busy state (user-interface thread).
    std::deque<WaitingRequest> waiting;
    int busy = 0;
    bool serving = false;

    mutable std::mutex mutex;  // list, current block, play state
    TapeBlockList list;
    int currentIndex = -1;
    bool playingHeaderPart = false;
    std::vector<uint8_t> playBuffer;  // the deck's own: never shared with export or save

    std::string tapePath;
    std::string savedPath;
    bool editMode = false;
    bool modified = true;
    bool newTapeCancelled = false;  // the last new-tape question was cancelled

    std::atomic<bool> playing{false};
    std::atomic<int> playSize{0};
    std::atomic<int> progressPos{0};
    std::atomic<int> progressMax{0};
    std::atomic<bool> changedFlag{false};
    // A block that could not be loaded on the emulation thread: shown later.
    std::mutex errorMutex;
    std::vector<TapeFileError> pendingErrors;
};

// Virtual-key codes that the deck passes on to the main window: the digits
// 30h..39h, the letters 41h..5Ah, and 61h..7Ah (keypad 1..9 and operators,
// F1..F11).
bool KeyGoesToMainWindow(int virtualKey);
