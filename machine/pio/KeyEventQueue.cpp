/*
 * Moves host key events from the window's thread to the emulated keyboard, timed in emulated
 * cycles. Post and PostReleaseAll keep the live host state and push events into the ring, and set
 * the resync flag when the ring is full. Apply, on the emulation thread, first passes the
 * machine's column reads to Sight and takes the live state when a resync is flagged. It then
 * applies ring events in order, keeping the first one that must wait as head for the next call.
 * Last, it releases the due modifiers that no key still holds.
 */
#include "machine/pio/KeyEventQueue.h"

#include <limits>

// Half the minimum rather than the minimum, so now - since cannot overflow for a non-negative now
// below half the maximum.
KeyEventQueue::KeyEventQueue() {
    // Long ago: the first press of every key is due at once.
    for (int64_t& s : since) s = std::numeric_limits<int64_t>::min() / 2;
}

bool KeyEventQueue::IsModifier(int vk) {
    switch (vk) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: return true;
        default: return false;
    }
}

// ---- user-interface thread

void KeyEventQueue::Post(int vk, bool isDown) {
    if (vk < 0 || vk >= KeyState::kCount) return;
    if (live.IsDown(vk) == isDown) return;  // auto-repeat, or a release never pressed
    live.SetKey(vk, isDown);
    // A full ring loses this event, but live already holds the change, and the resync flag makes
    // the next Apply copy live.
    if (!ring.Push(Event{static_cast<int16_t>(vk), static_cast<uint8_t>(isDown ? 1 : 0)}))
        resync.store(true, std::memory_order_release);
}

// One kAllUp marker is queued rather than a release per key; live is cleared at once, so a later
// Post sees every key up.
void KeyEventQueue::PostReleaseAll() {
    bool any = false;
    for (int k = 0; k < KeyState::kCount && !any; ++k) any = live.IsDown(k);
    if (!any) return;  // every release is queued already
    live.Clear();
    if (!ring.Push(Event{kAllUp, 0})) resync.store(true, std::memory_order_release);
}

// ---- emulation thread

void KeyEventQueue::Set(HostKeyState& keys, int vk, bool isDown, int64_t now) {
    down[vk] = isDown;
    // since is what Due measures from: this key's next change waits until kHoldCycles after now.
    since[vk] = now;
    keys.SetKey(vk, isDown);
}

// A pending modifier is held while a non-modifier key is down whose last change came at or after
// the modifier's own, so Shift stays down under the keys typed with it. Force ignores that. A
// modifier whose release is not yet due stays pending either way, and then the result is false.
bool KeyEventQueue::ReleaseModifiers(HostKeyState& keys, int64_t now, bool force, bool& changed) {
    if (pendingCount == 0) return true;
    for (int m = 0; m < KeyState::kCount; ++m) {
        if (!releasePending[m]) continue;
        if (!Due(m, now)) continue;
        bool held = false;
        if (!force)
            for (int k = 0; k < KeyState::kCount && !held; ++k)
                held = down[k] && !IsModifier(k) && since[k] >= since[m];
        if (held) continue;
        releasePending[m] = false;
        --pendingCount;
        Set(keys, m, false, now);
        changed = true;
    }
    return pendingCount == 0;
}

bool KeyEventQueue::ApplyEvent(HostKeyState& keys, const Event& e, int64_t now, bool& changed) {
    if (e.vk == kAllUp) {
        if (Watching()) return false;
        bool waiting = false;
        uint32_t columns = 0;
        for (int k = 0; k < KeyState::kCount; ++k) {
            if (!down[k] || IsModifier(k)) continue;
            // A key not held long enough keeps the whole event waiting as head; on the retry the
            // keys released this time are skipped, since down is already false for them.
            if (!Due(k, now)) {
                waiting = true;
                continue;
            }
            Set(keys, k, false, now);
            if (reads) columns |= reads->KeyColumns(k);
            changed = true;
        }
        Watch(columns, now);
        if (waiting) return false;
        // Modifiers are only marked pending here, so ReleaseModifiers lets them go after the other
        // keys, once each is due.
        for (int m = 0; m < KeyState::kCount; ++m)
            if (down[m] && IsModifier(m) && !releasePending[m]) {
                releasePending[m] = true;
                ++pendingCount;
            }
        return true;
    }
    const int vk = e.vk;
    if (IsModifier(vk)) {
        if (e.down) {
            if (releasePending[vk]) {  // pressed again before it went up: it stays down
                releasePending[vk] = false;
                --pendingCount;
                return true;
            }
            if (down[vk]) return true;
            if (!Due(vk, now)) return false;
            Set(keys, vk, true, now);
            changed = true;
        } else if (down[vk] && !releasePending[vk]) {
            releasePending[vk] = true;
            ++pendingCount;
        }
        return true;
    }
    if (e.down) {
        if (down[vk]) return true;
        // While the last change has not been read twice, no other key may change.
        if (Watching()) return false;
        // A modifier let go before this key must be up before it goes down.
        if (!ReleaseModifiers(keys, now, true, changed)) return false;
        if (!Due(vk, now)) return false;
        Set(keys, vk, true, now);
        if (reads) Watch(reads->KeyColumns(vk), now);
        changed = true;
        return true;
    }
    // A release of a key that is not down (after a resync, say) is done at once.
    if (!down[vk]) return true;
    if (Watching() || !Due(vk, now)) return false;
    Set(keys, vk, false, now);
    if (reads) Watch(reads->KeyColumns(vk), now);
    changed = true;
    return true;
}

void KeyEventQueue::Watch(uint32_t columns, int64_t now) {
    // A key without a column sets no watch, so the next change waits for time alone.
    if (columns == 0) return;
    watched = columns;
    unread = columns;
    readOnce = false;
    watchedSince = now;
}

// Example: a press in column 2 at cycle 100000. The first Apply whose slice read column 2, at
// cycle t, sets firstRead = t. Reads before t + 81920 are ignored, and the next read of column 2
// after that ends the watch. Without those reads the watch ends 2048000 cycles after the press.
void KeyEventQueue::Sight(uint32_t read, int64_t now) {
    if (watched == 0) return;
    if (now - watchedSince >= kSightCycles) {  // not read: the keys go on
        watched = 0;
        return;
    }
    if (!readOnce) {
        unread &= ~read;
        if (unread != 0) return;
        readOnce = true;
        firstRead = now;
        unread = watched;
        return;
    }
    if (now - firstRead < kHoldCycles) return;
    unread &= ~read;
    if (unread == 0) watched = 0;
}

// The live state wins: queued events and the head are dropped, each key that differs from live is
// set with now as its change, and pending releases and the watch are forgotten.
void KeyEventQueue::Resync(HostKeyState& keys, int64_t now) {
    ring.Clear();
    hasHead = false;
    headWaiting.store(false, std::memory_order_release);
    for (int k = 0; k < KeyState::kCount; ++k) {
        releasePending[k] = false;
        const bool d = live.IsDown(k);
        if (d != down[k]) Set(keys, k, d, now);
    }
    pendingCount = 0;
    watched = 0;
}

bool KeyEventQueue::Apply(HostKeyState& keys, int64_t now, KeyboardReads* machineReads) {
    reads = machineReads;
    // Sight runs before any event, so a watch set by this call is checked only against the next
    // slice's reads.
    if (reads) Sight(reads->TakeReadColumns(), now);
    bool changed = false;
    if (resync.exchange(false, std::memory_order_acq_rel)) {
        Resync(keys, now);
        changed = true;
    }
    for (;;) {
        if (!hasHead) {
            // Marked before the pop, so that Waiting never misses the event.
            headWaiting.store(true, std::memory_order_release);
            if (!ring.Pop(head)) {
                headWaiting.store(false, std::memory_order_release);
                break;
            }
            hasHead = true;
        }
        // An event that must wait stops the loop, so the later events stay behind it in order.
        if (!ApplyEvent(keys, head, now, changed)) break;
        hasHead = false;
        headWaiting.store(false, std::memory_order_release);
    }
    // Not forced: a due modifier still stays down while a key pressed under it is down.
    ReleaseModifiers(keys, now, false, changed);
    return changed;
}
