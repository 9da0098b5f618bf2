#pragma once
// Values of the tape browser's request word (its Tag), shared by the
// emulation thread and the browser.

namespace TapeRequest {
enum : int {
    Idle = 0,
    Busy = 1,            // the browser is busy with a long operation
    ResumeRequest = 3,
    PauseAck = 4,
    PauseRequest = 5,
    NewTapeFile = 6,     // a header was saved and the tape has no file
    NewTapeFileAck = 7,
    AppendBlock = 8,     // a recorded block is complete
    AppendBlockAck = 9,
    StopTape = 10,
    StopTapeAck = 11,
};
}  // namespace TapeRequest
