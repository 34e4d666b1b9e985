/*
 * Passes analytics and social requests to replaceable backends and tells listeners about consent
 * and pause changes. For social initialisation, initialiseSocial() queues the callback and starts
 * the backend once; the backend answers through socialInitFinished(), which stores the result and
 * releases the queue. Only after a successful result does activateApp() reach the backend. Results
 * and state changes are stored and recorded before fire() runs the listeners, so a listener that
 * queries the service sees the new state. Social, consent and pause registrations share one id
 * counter.
 */
#include "platform/services.h"

#include "platform/log.h"

#include <algorithm>
#include <iostream>
#include <utility>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace resort {

// Decided at compile time. A target that matches none of the tests becomes LinuxDesktop, so a new
// platform needs its own branch above the last #else.
PlatformKind detectPlatform() {
#if defined(__EMSCRIPTEN__)
    return PlatformKind::Web;
#elif defined(__ANDROID__)
    return PlatformKind::Android;
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return PlatformKind::IOS;
#else
    return PlatformKind::MacDesktop;
#endif
#elif defined(_WIN32)
    return PlatformKind::WindowsDesktop;
#else
    return PlatformKind::LinuxDesktop;
#endif
}

const char* platformName(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::LinuxDesktop:
            return "linux";
        case PlatformKind::WindowsDesktop:
            return "windows";
        case PlatformKind::MacDesktop:
            return "macos";
        case PlatformKind::Android:
            return "android";
        case PlatformKind::IOS:
            return "ios";
        case PlatformKind::Web:
            return "web";
    }
    return "unknown";
}

// These names become part of recorded events, for example "consent.denied", so renaming one
// changes the event text.
const char* consentName(TrackingConsent outcome) {
    switch (outcome) {
        case TrackingConsent::NotDetermined:
            return "notDetermined";
        case TrackingConsent::Restricted:
            return "restricted";
        case TrackingConsent::Denied:
            return "denied";
        case TrackingConsent::Authorized:
            return "authorized";
    }
    return "unknown";
}

// ---- local backends ----

void LocalAnalytics::initialise(Services& services) {
    services.record("analytics.initialise");
}

void LocalSocial::initialise(Services& services) {
    services.record("social.initialise");
    if (deferInit) {
        // Keeps only the pointer; the result is reported when finishInit() runs, and `succeed` is
        // read then, not here.
        pending_ = &services;
        return;
    }
    services.socialInitFinished(succeed);
}

void LocalSocial::activateApp(Services& services) {
    services.record("social.activateApp");
}

bool LocalSocial::finishInit() {
    // Clearing pending_ before reporting makes each deferral finish once: a second call, even from
    // a callback run by the report, returns false.
    Services* s = std::exchange(pending_, nullptr);
    if (!s) return false;
    s->socialInitFinished(succeed);
    return true;
}

// ---- Services ----

Services::Services()
    : analytics_(std::make_unique<LocalAnalytics>()),
      social_(std::make_unique<LocalSocial>()),
      platform_(detectPlatform()) {}

Services::~Services() = default;

void Services::setAnalyticsBackend(std::unique_ptr<AnalyticsBackend> backend) {
    // A null backend is ignored and the current one stays, so analytics_ can be called without a
    // check. Swapping after initialisation does not initialise the new backend, because
    // analyticsInitialised_ stays set.
    if (backend) analytics_ = std::move(backend);
}

void Services::setSocialBackend(std::unique_ptr<SocialBackend> backend) {
    if (backend) social_ = std::move(backend);
}

void Services::record(std::string event) {
    // Logging comes first because the next line moves the text out of `event`.
    if (echoEvents) log::debug(std::string("services: ") + std::string(event));
    events_.push_back(std::move(event));
}

template <class F, class... Args>
void Services::fire(std::vector<Listener<F>>& list, const Args&... args) {
    // By id, against the live list: a listener may add or remove listeners while it runs.
    std::vector<int> ids;
    // The snapshot fixes who is called this round. With ids 1, 2, 3, if listener 1 removes 2 and
    // adds 4, then 1 and 3 run and 4 waits for the next event.
    ids.reserve(list.size());
    for (const auto& l : list) ids.push_back(l.id);
    for (int id : ids) {
        const auto it =
            std::find_if(list.begin(), list.end(), [id](const Listener<F>& l) { return l.id == id; });
        // `bound` separates a listener that never had an owner, which still runs, from one whose
        // owner has since gone, which is skipped.
        if (it == list.end() || (it->bound && !it->owner)) continue;
        // Runs a copy, since the listener may remove itself or grow the vector, either of which
        // would destroy or move the stored function during the call.
        const F fn = it->fn;
        fn(args...);
    }
    // Entries with dead owners are erased only after the loop, so they stay in the list until its
    // next event.
    list.erase(
        std::remove_if(list.begin(), list.end(), [](const Listener<F>& l) { return l.bound && !l.owner; }),
        list.end());
}

void Services::initialiseAnalytics() {
    ++analyticsRequests_;
    if (analyticsInitialised_) return;
    // Set before the backend call, so a nested request only raises the count.
    analyticsInitialised_ = true;
    analytics_->initialise(*this);
}

// Queues `done` first, then takes one of three paths: finished runs it now, started leaves it
// waiting, and otherwise the backend starts. With a backend that finishes at once, `done` has
// already run when this returns. It also runs after a failed initialisation, so callers that need
// success must check socialInitialised().
void Services::initialiseSocial(std::function<void()> done, ObjectRef owner) {
    if (done) {
        const bool bound = static_cast<bool>(owner);
        socialDone_.push_back({nextId_++, std::move(done), std::move(owner), bound});
    }
    if (socialFinished_) {
        auto waiting = std::move(socialDone_);
        socialDone_.clear();
        fire(waiting);
        return;
    }
    if (socialStarted_) return;
    socialStarted_ = true;
    social_->initialise(*this);
}

// The first result wins and later reports are ignored. After a failure socialFinished_ is set but
// socialInitialised_ stays false, so activateApp() keeps returning false and initialiseSocial()
// does not try again.
void Services::socialInitFinished(bool ok) {
    if (socialFinished_) return;
    socialFinished_ = true;
    socialInitialised_ = ok;
    record(ok ? "social.initialised" : "social.initFailed");
    // The queue is moved to a local before firing, so a callback that calls initialiseSocial()
    // again gets its own `done` run at once without touching the list being walked.
    auto waiting = std::move(socialDone_);
    socialDone_.clear();
    fire(waiting);
}

bool Services::activateApp() {
    if (!socialInitialised_) return false;
    ++activations_;
    social_->activateApp(*this);
    return true;
}

int Services::addConsentListener(std::function<void(TrackingConsent)> listener, ObjectRef owner) {
    const int id = nextId_++;
    // Read before `owner` is moved into the list entry. An empty listener is not stored, yet it
    // still uses up an id, which can be passed to removeConsentListener() with no effect.
    const bool bound = static_cast<bool>(owner);
    if (listener) consentListeners_.push_back({id, std::move(listener), std::move(owner), bound});
    return id;
}

void Services::removeConsentListener(int id) {
    consentListeners_.erase(std::remove_if(consentListeners_.begin(), consentListeners_.end(),
                                           [id](const auto& l) { return l.id == id; }),
                            consentListeners_.end());
}

// Unlike notifyPause(), a repeated outcome is recorded and sent to listeners again.
void Services::reportConsent(TrackingConsent outcome) {
    consent_ = outcome;
    record(std::string("consent.") + consentName(outcome));
    fire(consentListeners_, outcome);
}

void Services::setTargetFrameRate(int fps) {
    // Stored as given, including zero and negative values; 30 records "platform.targetFrameRate
    // 30".
    targetFrameRate_ = fps;
    record("platform.targetFrameRate " + std::to_string(fps));
}

int Services::addPauseListener(std::function<void(bool)> listener, ObjectRef owner) {
    const int id = nextId_++;
    const bool bound = static_cast<bool>(owner);
    if (listener) pauseListeners_.push_back({id, std::move(listener), std::move(owner), bound});
    return id;
}

void Services::removePauseListener(int id) {
    pauseListeners_.erase(std::remove_if(pauseListeners_.begin(), pauseListeners_.end(),
                                         [id](const auto& l) { return l.id == id; }),
                          pauseListeners_.end());
}

void Services::notifyPause(bool paused) {
    // appPaused_ starts false, so a resume reported before any pause is dropped without an event.
    if (paused == appPaused_) return;
    appPaused_ = paused;
    record(paused ? "app.pause" : "app.resume");
    fire(pauseListeners_, paused);
}

}  // namespace resort
