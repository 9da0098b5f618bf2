/*
 * Passes tape requests between the emulation thread and the tape browser through two atomic words.
 * RaiseTapeRequest only sets a bit in pendingTape. Serve runs on the controls tick: it first
 * answers the browser's own value in tapeBrowser, then serves the pending bits in stop, new-file,
 * append order. For each one it stores the acknowledgement, calls the browser, returns the word to
 * Idle and only then clears the bit. Because the bit is cleared last, the CPU hold seen through
 * TapeHold lasts through the browser call.
 */
#include "machine/owner/TagRequests.h"

#include "machine/core/RequestWords.h"
#include "machine/owner/OwnerLinks.h"

uint8_t TagRequests::RaiseTapeRequest(int request) {
    switch (request) {
        case TapeRequest::StopTape: pendingTape.fetch_or(kStopBit); break;
        case TapeRequest::NewTapeFile: pendingTape.fetch_or(kNewFileBit); break;
        case TapeRequest::AppendBlock: pendingTape.fetch_or(kAppendBit); break;
        default: break;
    }
    return 1;
}

void TagRequests::Serve(PauseControl pause, TapeBrowserLink* browser) {
    switch (tapeBrowser.load()) {
        // PauseAck stays in the word after this, so the loop below serves no raised request until
        // a ResumeRequest sets Idle again.
        case TapeRequest::PauseRequest:
            tapeBrowser.store(TapeRequest::PauseAck);
            pause(1, 0);
            break;
        case TapeRequest::ResumeRequest:
            tapeBrowser.store(TapeRequest::Idle);
            pause(0, 0);
            break;
        case TapeRequest::NewTapeFile:
            tapeBrowser.store(TapeRequest::NewTapeFileAck);
            if (browser) browser->NewTapeFile();
            tapeBrowser.store(TapeRequest::Idle);
            break;
        case TapeRequest::AppendBlock:
            tapeBrowser.store(TapeRequest::AppendBlockAck);
            if (browser) browser->AppendRecordedBlock();
            tapeBrowser.store(TapeRequest::Idle);
            break;
        case TapeRequest::StopTape:
            tapeBrowser.store(TapeRequest::StopTapeAck);
            if (browser) browser->StopTape();
            tapeBrowser.store(TapeRequest::Idle);
            break;
        default:
            break;
    }
    // Raised requests, while the browser is not busy with one of its own
    // operations (a dialog, a pause); each under its acknowledgement.
    struct Step {
        unsigned bit;
        int ack;
        void (TapeBrowserLink::*call)();
    };
    static constexpr Step kSteps[] = {
        {kStopBit, TapeRequest::StopTapeAck, &TapeBrowserLink::StopTape},
        {kNewFileBit, TapeRequest::NewTapeFileAck, &TapeBrowserLink::NewTapeFile},
        {kAppendBit, TapeRequest::AppendBlockAck, &TapeBrowserLink::AppendRecordedBlock},
    };
    for (const Step& step : kSteps) {
        // Any value other than Idle, such as the PauseAck left by a pause or a value the browser
        // stored during the call, stops the loop. The remaining bits wait for a later tick.
        if (tapeBrowser.load() != TapeRequest::Idle) break;
        if (!(pendingTape.load() & step.bit)) continue;
        tapeBrowser.store(step.ack);
        if (browser) (browser->*step.call)();
        tapeBrowser.store(TapeRequest::Idle);
        // Clearing comes after the call, so the slices stay held until the browser has finished.
        pendingTape.fetch_and(~step.bit);
    }
}
