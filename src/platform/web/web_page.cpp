/*
 * Joins the C++ program to the page's JavaScript. Small EM_JS functions read or call entries on
 * the page's Module object, and the C++ functions wrap them. In the other direction, the browser
 * calls back through frameThunk and resort_state, which reach the callables kept in two
 * function-local statics.
 */
#include "platform/web/web_page.h"

#include <emscripten/emscripten.h>

#include <utility>

namespace resort::web {

namespace {

std::function<void()>& frameFunction() {
    static std::function<void()> f;
    return f;
}

std::function<std::string()>& stateProvider() {
    static std::function<std::string()> f;
    return f;
}

// The main loop takes a plain function pointer, which cannot carry captures, so the callable is
// looked up here.
void frameThunk() {
    if (frameFunction()) frameFunction()();
}

// The page's side, in JavaScript (kept as written: a C++ formatter would break it).
// clang-format off
EM_JS(int, resort_storage_state, (), {
    var s = Module['resortStorage'];
    return s === 'kept' ? 0 : s === 'fresh' ? 1 : 2;
});

// If three saves arrive during a copy they only set `again`, and one further copy then picks up
// all their changes. An error is logged once until a copy succeeds again.
EM_JS(void, resort_sync_storage, (), {
    var st = Module['resortSync'] || (Module['resortSync'] = {running: false, again: false, failed: false});
    if (Module['resortStorage'] === 'refused') return;
    if (st.running) { st.again = true; return; }
    var run = function() {
        st.running = true;
        // Cleared before the copy starts, so a save arriving during it is still noticed at the
        // end.
        st.again = false;
        FS.syncfs(false, function(err) {
            if (err && !st.failed) {
                st.failed = true;
                console.error('Saving progress to IndexedDB failed: ' + err + '; the next save tries again');
            } else if (!err) {
                st.failed = false;
            }
            st.running = false;
            // Counts finished copies, failed ones included.
            Module['resortSyncs'] = (Module['resortSyncs'] || 0) + 1;
            if (st.again) run();
        });
    };
    run();
});

EM_JS(void, resort_show_notice, (const char* text), {
    if (Module['resortNotice']) Module['resortNotice'](UTF8ToString(text));
});

EM_JS(void, resort_first_frame, (), {
    if (Module['resortFirstFrame']) Module['resortFirstFrame']();
});
// clang-format on

}  // namespace

Storage storage() {
    switch (resort_storage_state()) {
        case 0:
            return Storage::kept;
        case 1:
            return Storage::fresh;
        // An unset or unknown state also counts as refused.
        default:
            return Storage::refused;
    }
}

void syncStorage() {
    resort_sync_storage();
}

void showNotice(const std::string& text) {
    resort_show_notice(text.c_str());
}

void firstFrameShown() {
    resort_first_frame();
}

void runFrames(std::function<void()> frame) {
    frameFunction() = std::move(frame);
    // Rate 0 follows the browser's animation frames. The last 0 makes the call return at once, so
    // `frame` must not refer to locals of a caller that then ends.
    emscripten_set_main_loop(frameThunk, 0, 0);
}

double nowMs() {
    return emscripten_get_now();
}

void setStateProvider(std::function<std::string()> provider) {
    stateProvider() = std::move(provider);
}

}  // namespace resort::web

extern "C" EMSCRIPTEN_KEEPALIVE const char* resort_state() {
    // Static, so the returned pointer stays valid until the next call.
    static std::string text;
    auto& provider = resort::web::stateProvider();
    text = provider ? provider() : std::string("null");
    return text.c_str();
}
