// The page around the game: the saved-progress folder in the browser's IndexedDB, the animation-frame
// loop, notices shown over the canvas, and the read-only hook a test reads the game's state through.
#pragma once

#include <functional>
#include <string>

namespace resort::web {

// The folder the page mounted on IndexedDB before the program started (web/pre.js).
constexpr const char* kSaveDir = "/save";

enum class Storage {
    kept,     // progress is read from and written to IndexedDB
    fresh,    // IndexedDB held nothing readable: a new game, kept from now on
    refused,  // the browser gives no IndexedDB (private mode, blocked): progress lasts until the tab closes
};
Storage storage();

// Copies the save folder to IndexedDB. Calls made while a copy is running are folded into one more copy
// after it; nothing waits.
void syncStorage();

// A line over the canvas (empty: none).
void showNotice(const std::string& text);
// The first frame is on screen: the page drops its loading text and notes the time.
void firstFrameShown();

// Calls `frame` once per animation frame from now on (main returns after this).
void runFrames(std::function<void()> frame);
// Milliseconds, monotonic.
double nowMs();

// What the page's `resortState()` returns (a JSON text).
void setStateProvider(std::function<std::string()> provider);

}  // namespace resort::web
