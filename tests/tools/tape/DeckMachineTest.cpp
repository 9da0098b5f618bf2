// The deck with the machine owner, headless: a tape of our own is played
// into a booting monitor of our own, a save is recorded into the tape file,
// and the auto-stop rules end the play where they should. The deck's
// requests reach this thread as the owner's answers, as they reach the
// window thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "machine/core/ModelIndex.h"
#include "machine/tape/IifTape.h"
#include "platform/KeyState.h"
#include "tests/owner/OwnerFixture.h"
#include "tests/tools/tape/Asm8080.h"
#include "tests/tools/tape/PhaseReceive.h"
#include "tests/tools/tape/TapeFixtures.h"
#include "tools/tape/TapeDeck.h"

using namespace tapefix;
using namespace op;

namespace {

constexpr uint16_t kRom = 0x8000;
constexpr uint16_t kHeaderCopy = 0x6000;  // the header part as the monitor read it
constexpr uint16_t kCounter = 0x6200;
constexpr uint16_t kResult = 0x6100;      // A, F and B after the block routine
constexpr uint16_t kLoadAddress = 0x4000;
constexpr int kLong = 35;                 // polls of 36 cycles: a half-bit ~23, a bit ~47

bool Plain(int model) { return model == kModel1 || model == kModelAlfa; }

// RECV: reads BC bytes to HL from the tape.
void EmitReceive(Asm8080& a, int model) {
    if (Plain(model)) {
        a.Label("RECV");
        // The 8251 does the work; poll RxRDY.
        a.Label("R1");
        a.Emit({IN, 0x1D, ANI, 0x02});
        a.Op16(JZ, "R1");
        a.Emit({IN, 0x1C, MOV_M_A, INX_H, DCX_B, MOV_A_B, ORA_C});
        a.Op16(JNZ, "R1");
        a.Emit({RET});
        return;
    }
    EmitPhaseReceive(a, kCounter, kLong, false);
}

// CMD: waits for the command M G L D Return typed on the keyboard, as a
// monitor does: the matrix is scanned about once a frame and each new
// key-down is compared with the command's next key (column, row bits); a
// wrong key starts the command again.
void EmitCommandWait(Asm8080& a) {
    constexpr uint16_t kLast = 0x6300;  // column and rows seen by the last scan
    a.Label("CMD");
    a.Emit({MVI_A, 0x8A, OUT, 0x87});  // port A out, port B in, port C upper in (the mapping kept)
    a.Emit({MVI_A, 0xFF});
    a.Op16(STA, kLast);
    a.Label("CRST");
    a.Op16(LXI_H, "WORD");
    a.Label("CNEXT");
    a.Emit({MOV_A_M, CPI, 0xFF, RZ, PUSH_H});
    a.Op16(CALL, "GETKEY");
    a.Emit({POP_H, MOV_A_M, 0xB8});  // CMP B
    a.Op16(JNZ, "CRST");
    a.Emit({INX_H, MOV_A_M, 0xB9});  // CMP C
    a.Op16(JNZ, "CRST");
    a.Emit({INX_H});
    a.Op16(JMP, "CNEXT");
    // GETKEY: B = column (Shift in bit 7), C = rows of the next key-down.
    a.Label("GETKEY");
    a.Emit({0x11, 0xDC, 0x05});  // LXI D,1500: about a frame between scans
    a.Label("GWAIT");
    a.Emit({0x1B, 0x7A, 0xB3});  // DCX D; MOV A,D; ORA E
    a.Op16(JNZ, "GWAIT");
    a.Emit({0x16, 0x00});        // MVI D,0: column
    a.Label("GCOL");
    a.Emit({0x7A, OUT, 0x84, IN, 0x85, MOV_E_A, 0x2F, ANI, 0x1F});  // MOV A,D; ...; CMA; ANI 1Fh
    a.Op16(JNZ, "GFOUND");
    a.Emit({0x14, 0x7A, CPI, 16});  // INR D; MOV A,D
    a.Op16(JNZ, "GCOL");
    a.Emit({MVI_A, 0xFF});
    a.Op16(STA, kLast);  // nothing pressed
    a.Op16(JMP, "GETKEY");
    a.Label("GFOUND");
    a.Emit({0x4F, 0x7B, 0x2F, ANI, 0x20, 0x07, 0x07, 0xB2, 0x47});  // C = rows; B = D | Shift << 2
    a.Op16(LDA, kLast);
    a.Emit({0xB8});  // CMP B
    a.Op16(JNZ, "GNEW");
    a.Op16(LDA, kLast + 1);
    a.Emit({0xB9});  // CMP C
    a.Op16(JZ, "GETKEY");  // still the same key
    a.Label("GNEW");
    a.Emit({MOV_A_B});
    a.Op16(STA, kLast);
    a.Emit({MOV_A_C});
    a.Op16(STA, kLast + 1);
    a.Emit({RET});
    // The key table's places of M, G, L, D and Return.
    a.Label("WORD");
    a.Emit({7, 0x10, 4, 0x08, 8, 0x08, 2, 0x08, 14, 0x10, 0xFF});
}

// The test monitor: boots, reads a header part, then loads the body with
// its block routine at 8DC4h (the place the fast-loading trap watches: INX H
// at 8DD3h, RET at 8DE1h) to the header's start address, and stops at DONE.
// With typedCommand it first waits for the load command on the keyboard.
std::vector<uint8_t> TestMonitor(int model, uint16_t& done, bool typedCommand = false) {
    Asm8080 a(kRom);
    a.Op16(JMP, kRom + 3);
    a.Op16(LXI_SP, 0x7000);
    a.Emit({OUT, 0x84});  // ends the boot mapping
    if (typedCommand) {
        a.Op16(CALL, "CMD");
        a.Label("COMMAND");
    }
    if (Plain(model)) a.Emit({MVI_A, 0xCD, OUT, 0x1D, MVI_A, 0x37, OUT, 0x1D});
    a.Op16(LXI_H, kHeaderCopy);
    a.Op16(LXI_B, 63);
    a.Op16(CALL, "RECV");
    // Let the header part end before the body is asked for.
    a.Op16(LXI_B, 1000);
    a.Label("WAIT");
    a.Emit({DCX_B, MOV_A_B, ORA_C});
    a.Op16(JNZ, "WAIT");
    a.Op16(LHLD, kHeaderCopy + 52);  // length field
    a.Emit({XCHG});
    a.Op16(LHLD, kHeaderCopy + 50);  // start address
    a.Emit({MVI_C, 1});
    a.Op16(CALL, 0x8DC4);
    a.Op16(STA, kResult);
    a.Emit({PUSH_PSW, POP_H});
    a.Op16(SHLD, kResult + 1);
    a.Emit({MOV_A_B});
    a.Op16(STA, kResult + 3);
    a.Label("DONE");
    a.Op16(JMP, "DONE");
    // SLOW: HL = destination, DE = length field: DE + 2 bytes (data and sum).
    a.Label("SLOW");
    a.Emit({PUSH_H, INX_D, INX_D, MOV_B_D, MOV_C_E});
    a.Op16(CALL, "RECV");
    a.Emit({POP_H, RET});
    EmitReceive(a, model);
    if (typedCommand) EmitCommandWait(a);
    a.At(0x8DC4);
    a.Op16(JMP, "SLOW");
    a.At(0x8DD3);
    a.Emit({INX_H});
    a.At(0x8DE1);
    a.Emit({RET});
    done = a.Address("DONE");
    return a.Finish(4096);
}

// Writes count bytes from 2000h through the 8251, waiting for TxRDY.
std::vector<uint8_t> SaveLoop(int model, int count) {
    Asm8080 a(0x0000);
    a.Op16(LXI_SP, 0x7000);
    a.Emit({MVI_A, 0xCD, OUT, 0x1D, MVI_A, 0x37, OUT, 0x1D});
    if (!Plain(model)) {
        // TxC from the timer: counter 1 in mode 3, count 100.
        a.Emit({MVI_A, 0x76, OUT, 0x5F, MVI_A, 100, OUT, 0x5D, MVI_A, 0, OUT, 0x5D});
    }
    a.Op16(LXI_H, 0x2000);
    a.Op16(LXI_B, count);
    a.Label("L");
    a.Emit({IN, 0x1D, ANI, 0x01});
    a.Op16(JZ, "L");
    a.Emit({MOV_A_M, OUT, 0x1C, INX_H, DCX_B, MOV_A_B, ORA_C});
    a.Op16(JNZ, "L");
    a.Emit({HLT});
    return a.Finish(0x100);
}

// A header block saved by the machine, in the record layout of the tape.
Bytes SavedBlock(Bytes& sent) {
    const Bytes part = HeaderPart(9, '?', 0x5000, 39, "SAVED");
    const Bytes body = Body(Data(40, 3));
    sent = part;
    Append(sent, body);
    return PtpHeaderBlock(part, body);
}

class Ui : public TapeDeckUi {
public:
    std::string newTape;  // the answer of the new-tape dialog ("" cancels)
    int asked = 0;
    std::vector<TapeFileError> errors;
    bool AskSaveTapeFile(std::string& path) override {
        asked++;
        if (newTape.empty()) return false;
        path = newTape;
        return true;
    }
    void ShowFileError(const TapeFileError& e) override { errors.push_back(e); }
};

class DeckMachineTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        deck.SetUi(&ui);
        deck.SetOwner(&owner);
        owner.SetTapeBrowser(&deck);
        owner.SetAnswerPoster([this](CommandQueue::Work answer) {
            std::lock_guard<std::mutex> lock(answersMutex);
            answers.push_back(std::move(answer));
        });
    }
    void TearDown() override {
        owner.SetPause(1, 1);
        owner.SetAnswerPoster(nullptr);
        owner.SetTapeBrowser(nullptr);
        OwnerTest::TearDown();
    }
    // Builds and resets; the reset's stop request is served.
    void Boot(int model, const std::vector<uint8_t>& rom) {
        Build(model, rom);
        ASSERT_TRUE(owner.CpuHeldForWindow());
        Serve();
        ASSERT_FALSE(owner.CpuHeldForWindow());
    }
    // The window thread's turn: the answers handed over so far, then the
    // controls tick. How many answers ran.
    size_t Serve() {
        std::vector<CommandQueue::Work> taken;
        {
            std::lock_guard<std::mutex> lock(answersMutex);
            taken.swap(answers);
        }
        for (CommandQueue::Work& a : taken) a();
        owner.TimerRefreshControlsTimer();
        return taken.size();
    }
    // Waits (at most 60 s) until an answer has been handed over.
    bool AnswerWaits() {
        for (int i = 0; i < 6000; ++i) {
            {
                std::lock_guard<std::mutex> lock(answersMutex);
                if (!answers.empty()) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Runs slices, with a controls tick every tenth, until pc or the limit.
    int RunUntil(uint16_t pc, int limit) {
        int n = 0;
        for (; n < limit && Cpu().PC != pc; ++n) {
            owner.PreciseTimerCpuTimer();
            if (n % 10 == 9) Serve();
        }
        return n;
    }
    std::string TapeFile(const std::string& name, const Bytes& bytes) { return dir.File(name, bytes); }
    // The machine saves SavedBlock's block through its 8251 as a monitor
    // does: slices run, the deck's requests served as the window thread
    // would, until the save loop has ended and the last byte has left the
    // 8251 (the recogniser then closes the block and its append is served).
    // The records the tape should get.
    Bytes MachineSaves(int model) {
        Bytes sent;
        const Bytes record = SavedBlock(sent);
        Mem().EndBootMapping();
        Poke(0x2000, sent);
        Poke(0x0000, SaveLoop(model, static_cast<int>(sent.size())));
        Cpu().PC = 0x0000;
        for (int n = 0; n < 8200 && !Cpu().Halt; ++n) {
            owner.PreciseTimerCpuTimer();
            if (n % 10 == 9) Serve();
        }
        for (int n = 0; n < 50 && Cpu().Halt; ++n) {
            owner.PreciseTimerCpuTimer();
            Serve();
        }
        return record;
    }

    TempDir dir;
    Ui ui;
    std::mutex answersMutex;
    std::vector<CommandQueue::Work> answers;
    TapeDeck deck;
};

struct LoadCase {
    int model;
    bool fast;
};

class DeckLoad : public DeckMachineTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DeckLoad, TheMonitorLoadsTheBlockFromTheTape) {
    const LoadCase c = GetParam();
    const Bytes data = Data(200, 31);
    const Bytes tapeBytes =
        PtpHeaderBlock(HeaderPart(1, '?', kLoadAddress, static_cast<uint16_t>(data.size() - 1), "TESTPROG"),
                       Body(data));
    const std::string path = TapeFile("load.ptp", tapeBytes);
    uint16_t done = 0;
    Boot(c.model, TestMonitor(c.model, done));
    deck.SetTapeFileName(path);
    ASSERT_EQ(deck.BlockCount(), 1u);
    deck.SetFastLoading(c.fast);
    ASSERT_TRUE(deck.Play());
    const int slices = RunUntil(done, 12000);
    ASSERT_EQ(Cpu().PC, done) << "the monitor did not finish";
    std::vector<uint8_t> loaded;
    for (size_t i = 0; i < data.size(); ++i) loaded.push_back(Mem().ReadByte(kLoadAddress + static_cast<int32_t>(i)));
    EXPECT_EQ(loaded, data);
    // The monitor's copy of the header part is the tape's.
    for (int i = 0; i < 63; ++i) ASSERT_EQ(Mem().ReadByte(kHeaderCopy + i), tapeBytes[2 + i]) << i;
    if (c.fast && !Plain(c.model)) {
        // The block trap took the body: the sum matched (F = 40h, pushed
        // with the 8080's fixed bit 1), A = 0.
        EXPECT_EQ(Mem().ReadByte(kResult), 0x00);
        EXPECT_EQ(Mem().ReadByte(kResult + 1), 0x42);
        EXPECT_EQ(Mem().ReadByte(kResult + 3), Sum(data));
    }
    // The body's part end passes the end of the tape: the deck stops with
    // the first block current.
    RunUntil(0xFFFF, 400);
    EXPECT_FALSE(deck.Playing());
    EXPECT_EQ(deck.CurrentIndex(), 0);
    (void)slices;
}

INSTANTIATE_TEST_SUITE_P(Models, DeckLoad,
                         ::testing::Values(LoadCase{kModel1, false}, LoadCase{kModel1, true},
                                           LoadCase{kModel2A, false}, LoadCase{kModel2A, true}),
                         [](const auto& info) {
                             return std::string(info.param.model == kModel1 ? "Model1" : "Model2A") +
                                    (info.param.fast ? "Fast" : "Normal");
                         });

TEST_F(DeckMachineTest, FastLoadingTakesFewerSlicesThanNormal) {
  for (int model : {kModel1, kModel2A}) {
    SCOPED_TRACE(model);
    const LoadCase c{model, true};
    const Bytes data = Data(600, 5);
    const std::string path = TapeFile(
        "speed.ptp",
        PtpHeaderBlock(HeaderPart(1, '?', kLoadAddress, static_cast<uint16_t>(data.size() - 1), "SPEED"), Body(data)));
    int slices[2] = {0, 0};
    for (int fast = 0; fast < 2; ++fast) {
        uint16_t done = 0;
        Boot(c.model, TestMonitor(c.model, done));
        deck.SetTapeFileName(path);
        deck.SetFastLoading(fast == 1);
        ASSERT_TRUE(deck.Play());
        slices[fast] = RunUntil(done, 20000);
        ASSERT_EQ(Cpu().PC, done);
        deck.Stop();
    }
    // The body of 602 bytes takes 602 x 22 half-bits at tape speed, about
    // 2760 slices; fast loading skips nearly all of them.
    EXPECT_LT(slices[1] + 2000, slices[0]);
  }
}

TEST_F(DeckMachineTest, ALoadCommandTypedAtFullSpeedStartsTheLoadEveryTime) {
    const Bytes data = Data(40, 7);
    const std::string path = TapeFile(
        "typed.ptp",
        PtpHeaderBlock(HeaderPart(1, '?', kLoadAddress, static_cast<uint16_t>(data.size() - 1), "TYPED"), Body(data)));
    const int command[] = {'M', 'G', 'L', 'D', VK_RETURN};
    for (int model : {kModel1, kModel2A}) {
        // The command comes at a different point of the monitor's scan each time.
        for (int phase = 0; phase < 10; ++phase) {
            SCOPED_TRACE(testing::Message() << "model " << model << " phase " << phase);
            uint16_t done = 0;
            Boot(model, TestMonitor(model, done, true));
            RunUntil(0xFFFF, 20 + phase);
            // The host's key events as a quick typist or a typing tool gives
            // them: all within a few milliseconds, before the next slice.
            for (int vk : command) {
                owner.KeyEvents().Post(vk, true);
                owner.KeyEvents().Post(vk, false);
            }
            deck.SetTapeFileName(path);
            deck.SetFastLoading(true);
            ASSERT_TRUE(deck.Play());
            RunUntil(done, 12000);
            ASSERT_EQ(Cpu().PC, done) << "the load did not start";
            for (size_t i = 0; i < data.size(); ++i)
                ASSERT_EQ(Mem().ReadByte(kLoadAddress + static_cast<int32_t>(i)), data[i]) << i;
            deck.Stop();
            for (int i = 0; i < static_cast<int>(data.size()); ++i) Mem().WriteByte(kLoadAddress + i, 0);
        }
    }
}

class DeckSave : public DeckMachineTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeckSave, TheSaveLoopIsAppendedToTheTapeFile) {
    const int model = GetParam();
    const Bytes first = PtpHeaderBlock(HeaderPart(1, '>', 0x2401, 2, "FIRST"), Body(Data(3)));
    const std::string path = TapeFile("save.ptp", first);
    uint16_t done = 0;
    Boot(model, TestMonitor(model, done));
    deck.SetTapeFileName(path);
    const Bytes record = MachineSaves(model);
    ASSERT_TRUE(Cpu().Halt) << "the save loop did not finish";
    EXPECT_EQ(ui.asked, 0);  // a PTP tape with a header block first: no question
    EXPECT_TRUE(ui.errors.empty());
    Bytes expected = first;
    Append(expected, record);
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(file, expected);
    ASSERT_EQ(deck.BlockCount(), 2u);
    EXPECT_EQ(deck.Blocks()[1].start, 0x5000);
    EXPECT_FALSE(deck.Modified());
}

TEST_P(DeckSave, WithoutATapeFileTheDeckAsksForOne) {
    const int model = GetParam();
    uint16_t done = 0;
    Boot(model, TestMonitor(model, done));
    ui.newTape = dir.path + "/new.ptp";
    const Bytes record = MachineSaves(model);
    EXPECT_EQ(ui.asked, 1);
    EXPECT_EQ(deck.TapePath(), ui.newTape);
    std::ifstream in(ui.newTape, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(file, record);
}

// Cancelling the new-tape question leaves no file to append to: the append
// box says so.
TEST_P(DeckSave, CancellingTheNewTapeWithoutATapeFileShowsTheAppendBox) {
    const int model = GetParam();
    uint16_t done = 0;
    Boot(model, TestMonitor(model, done));
    ui.newTape.clear();
    MachineSaves(model);
    ASSERT_TRUE(Cpu().Halt);
    EXPECT_EQ(ui.asked, 1);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0].code, TapeFileError::WriteFailed);
    EXPECT_EQ(ui.errors[0].path, "");
    EXPECT_EQ(deck.TapePath(), "");
    EXPECT_EQ(deck.BlockCount(), 0u);
}

TEST_F(DeckMachineTest, RecordingInEditModeKeepsTheEdits) {
    Bytes tapeBytes = PtpHeaderBlock(HeaderPart(1, '>', 0x2401, 2, "FIRST"), Body(Data(3)));
    Append(tapeBytes, PtpHeaderBlock(HeaderPart(2, '?', 0x3000, 0, "SECOND"), Body({7})));
    const std::string path = TapeFile("edit.ptp", tapeBytes);
    uint16_t done = 0;
    Boot(kModel2A, TestMonitor(kModel2A, done));
    deck.SetTapeFileName(path);
    ASSERT_TRUE(deck.EditTapeClick(true));
    deck.DeleteBlocks({1});  // an edit not yet saved
    ASSERT_TRUE(deck.Modified());
    const Bytes record = MachineSaves(kModel2A);
    // The file got the block; the list keeps the deletion and shows the block.
    Bytes expected = tapeBytes;
    Append(expected, record);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), {}), expected);
    const TapeBlockList list = deck.Blocks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].number, 1);
    EXPECT_EQ(list[1].number, 9);
    EXPECT_TRUE(deck.EditMode());
    EXPECT_TRUE(deck.Modified());
}

// Saves from the machine while the tape is being edited or is new: whether
// the new-tape question comes, where the block goes, and what the list then
// holds. The user's unsaved edits are never dropped.
enum class Inserted { PtpTape, PmdTape, NewTape };
enum class Edit { None, AddedFirst, TapeAdded };

struct EditSaveCase {
    const char* name;
    Inserted inserted;
    bool editMode;
    Edit edit;           // AddedFirst: a file added as a header block, moved to the top;
                         // TapeAdded: the PTP tape's blocks added (edit mode on a new tape)
    bool chooseNewFile;  // the answer to the new-tape question
    int asked;
    bool intoNewFile;    // else into the tape file
    std::vector<int> listNumbers;  // block numbers of the list afterwards
    bool modified;
};

void PrintTo(const EditSaveCase& c, std::ostream* os) { *os << c.name; }

class DeckEditSave : public DeckMachineTest, public ::testing::WithParamInterface<EditSaveCase> {};

TEST_P(DeckEditSave, TheSavedBlockGoesWhereTheQuestionSaysAndEditsStay) {
    const EditSaveCase c = GetParam();
    const bool pmd = c.inserted == Inserted::PmdTape;
    Bytes tapeBytes = HeaderPart(1, '>', 0x2401, 2, "FIRST");
    Append(tapeBytes, Body(Data(3)));
    if (!pmd) tapeBytes = PtpHeaderBlock(HeaderPart(1, '>', 0x2401, 2, "FIRST"), Body(Data(3)));
    const std::string path = TapeFile(pmd ? "tape.pmd" : "tape.ptp", tapeBytes);
    uint16_t done = 0;
    Boot(kModel2A, TestMonitor(kModel2A, done));
    if (c.inserted != Inserted::NewTape) deck.SetTapeFileName(path);
    if (c.editMode) {
        ASSERT_TRUE(deck.EditTapeClick(true));
    }
    if (c.edit == Edit::AddedFirst) {
        TapeHeaderFields fields;
        fields.number = 4;
        TapeBlock added;
        ASSERT_FALSE(MakeHeaderBlock(TapeFile("added.bin", Data(5, 9)), fields, added));
        deck.AddBlock(added);
        deck.MoveBlocks({1}, false);
        ASSERT_EQ(deck.Blocks().front().number, 4);
    } else if (c.edit == Edit::TapeAdded) {
        ASSERT_TRUE(deck.AddTape(path));
    }
    if (c.edit != Edit::None) {
        ASSERT_TRUE(deck.Modified());
    }
    ui.newTape = c.chooseNewFile ? dir.path + "/new.ptp" : "";
    const Bytes record = MachineSaves(kModel2A);
    ASSERT_TRUE(Cpu().Halt) << "the save loop did not finish";
    EXPECT_EQ(ui.asked, c.asked);
    for (const TapeFileError& e : ui.errors) ADD_FAILURE() << "box " << e.code << " for \"" << e.path << "\"";
    auto read = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), {});
    };
    Bytes expectedTape = tapeBytes;
    if (!c.intoNewFile) Append(expectedTape, record);
    EXPECT_EQ(read(path), expectedTape);
    if (c.intoNewFile) {
        EXPECT_EQ(read(ui.newTape), record);
        EXPECT_EQ(deck.TapePath(), ui.newTape);
    } else {
        EXPECT_EQ(deck.TapePath(), path);
    }
    std::vector<int> numbers;
    for (const TapeBlock& b : deck.Blocks()) numbers.push_back(b.number);
    EXPECT_EQ(numbers, c.listNumbers);
    EXPECT_EQ(deck.EditMode(), c.editMode);
    EXPECT_EQ(deck.Modified(), c.modified);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeckEditSave,
    ::testing::Values(
        // A block the user made first: the question comes, as for a tape that
        // is not a PTP file with a header block first.
        EditSaveCase{"AddedFirstNewFile", Inserted::PtpTape, true, Edit::AddedFirst, true, 1, true, {4, 1, 9}, true},
        EditSaveCase{"AddedFirstCancelled", Inserted::PtpTape, true, Edit::AddedFirst, false, 1, false, {4, 1, 9},
                     true},
        // The tape's own first block: no question, the block joins the tape.
        EditSaveCase{"EditModeUnchanged", Inserted::PtpTape, true, Edit::None, true, 0, false, {1, 9}, false},
        // A PMD tape: the question comes.
        EditSaveCase{"PmdTape", Inserted::PmdTape, false, Edit::None, true, 1, true, {9}, false},
        // A new tape in edit mode: the chosen file is the tape shown afterwards.
        EditSaveCase{"NewTapeInEditMode", Inserted::NewTape, true, Edit::None, true, 1, true, {9}, false},
        EditSaveCase{"NewTape", Inserted::NewTape, false, Edit::None, true, 1, true, {9}, false},
        // A new tape holding another tape's blocks: no question at the header,
        // but there is no file yet: asked at the append.
        EditSaveCase{"NewTapeWithATapeAdded", Inserted::NewTape, true, Edit::TapeAdded, true, 1, true, {1, 9}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A save in a running machine (its own timer runs the slices): the header
// asks for a new tape file, then the recorded block is appended, each as a
// request that reaches this thread in that order while the CPU stands still
// until it is served; a request that comes while the deck is busy with a
// dialog of its own waits for its end.
TEST_F(DeckMachineTest, ASaveInARunningMachineHoldsItUntilEachRequestIsServed) {
    uint16_t done = 0;
    Boot(kModel2A, TestMonitor(kModel2A, done));
    ui.newTape = dir.path + "/running.ptp";
    Bytes sent;
    const Bytes record = SavedBlock(sent);
    Mem().EndBootMapping();
    Poke(0x2000, sent);
    Poke(0x0000, SaveLoop(kModel2A, static_cast<int>(sent.size())));
    Cpu().PC = 0x0000;
    auto clockNow = [this] {
        uint32_t clock = 0;
        owner.RunAsCommand([&] { clock = Cpu().TotalClock; });
        return clock;
    };
    owner.SetPause(0, 1);
    std::vector<std::string> served;
    for (int request = 0; request < 2; ++request) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(AnswerWaits());
        // Held: no instruction runs while the answer waits, nor while the
        // deck is busy with a dialog.
        EXPECT_TRUE(owner.CpuHeldForWindow());
        const uint32_t clock = clockNow();
        const int32_t slices = owner.GetSliceCount();
        {
            TapeDeck::BusyScope dialog(deck);
            EXPECT_EQ(Serve(), 1u);
            EXPECT_TRUE(deck.Busy());
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_EQ(clockNow(), clock);
            EXPECT_EQ(owner.GetSliceCount(), slices);
            EXPECT_TRUE(owner.CpuHeldForWindow());
            EXPECT_EQ(ui.asked, request);  // not served yet
            EXPECT_EQ(deck.BlockCount(), 0u);
        }
        // Served as the dialog ended: a new tape file is named but empty; an
        // appended block is in it.
        const bool named = deck.TapePath() == ui.newTape;
        served.push_back(named && deck.BlockCount() == 0 ? "new file" : named && deck.BlockCount() == 1 ? "append" : "?");
    }
    EXPECT_EQ(served, (std::vector<std::string>{"new file", "append"}));
    EXPECT_FALSE(owner.CpuHeldForWindow());
    owner.SetPause(1, 1);
    EXPECT_EQ(ui.asked, 1);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(deck.TapePath(), ui.newTape);
    std::ifstream in(ui.newTape, std::ios::binary);
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), {}), record);
    Serve();
    EXPECT_EQ(ui.asked, 1);  // no further request came
}

INSTANTIATE_TEST_SUITE_P(Models, DeckSave, ::testing::Values(kModel1, kModel2A),
                         [](const auto& info) { return std::string(info.param == kModel1 ? "Model1" : "Model2A"); });

}  // namespace
