// Outside services: analytics, the social network's app-events, the tracking-consent outcomes, the
// platform kind, the target frame rate, and app pause / resume notifications.
//
// Each outside service sits behind a small backend interface. The local backends (the default) never
// touch the network: they record what was asked of them in the event list (and the diagnostic log).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace resort {

enum class PlatformKind { LinuxDesktop, WindowsDesktop, MacDesktop, Android, IOS, Web };
// The platform this build targets.
PlatformKind detectPlatform();
const char* platformName(PlatformKind kind);

// Outcomes of the operating system's tracking-consent prompt.
enum class TrackingConsent { NotDetermined, Restricted, Denied, Authorized };
const char* consentName(TrackingConsent outcome);

class Services;

class AnalyticsBackend {
  public:
    virtual ~AnalyticsBackend() = default;
    // Called once per run, the first time the game asks.
    virtual void initialise(Services& services) = 0;
};

class SocialBackend {
  public:
    virtual ~SocialBackend() = default;
    // Starts initialising; the backend calls services.socialInitFinished(ok) when done, on the main
    // thread, now or later.
    virtual void initialise(Services& services) = 0;
    virtual void activateApp(Services& services) = 0;
};

// Local analytics: records "analytics.initialise".
class LocalAnalytics : public AnalyticsBackend {
  public:
    void initialise(Services& services) override;
};

// Local social app-events: records "social.initialise" and "social.activateApp". Finishes initialising at
// once, or, with `deferInit`, when finishInit() is called (how a real service's delay is tried out).
class LocalSocial : public SocialBackend {
  public:
    bool deferInit = false;
    bool succeed = true;
    void initialise(Services& services) override;
    void activateApp(Services& services) override;
    // Completes a deferred initialisation; false when none is pending.
    bool finishInit();

  private:
    Services* pending_ = nullptr;
};

class Services {
  public:
    Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    virtual ~Services();

    // Backends (the local ones by default). Replacing one while it is in use is the caller's affair.
    void setAnalyticsBackend(std::unique_ptr<AnalyticsBackend> backend);
    void setSocialBackend(std::unique_ptr<SocialBackend> backend);
    SocialBackend& socialBackend() const { return *social_; }

    // ---- analytics ----
    // The first call initialises the service; later calls only count.
    void initialiseAnalytics();
    bool analyticsInitialised() const { return analyticsInitialised_; }
    int analyticsInitRequests() const { return analyticsRequests_; }

    // ---- social app-events ----
    // Starts initialising once per run; `done` runs when it has finished (also when this run's
    // initialisation had already finished: then at once). A callback bound to an object is dropped if the
    // object is destroyed first.
    void initialiseSocial(std::function<void()> done, ObjectRef owner = {});
    bool socialInitialised() const { return socialInitialised_; }
    // Reports an app activation; ignored (false) before the service is initialised.
    bool activateApp();
    int appActivations() const { return activations_; }
    // Called by the social backend.
    void socialInitFinished(bool ok);

    // ---- tracking consent ----
    // Listeners receive each outcome the platform reports (the prompt itself is the platform's).
    int addConsentListener(std::function<void(TrackingConsent)> listener, ObjectRef owner = {});
    void removeConsentListener(int id);
    // Called by the platform layer (or the headless runner and tests) with the prompt's outcome.
    void reportConsent(TrackingConsent outcome);
    // The last outcome reported; NotDetermined before any.
    TrackingConsent consent() const { return consent_; }

    // ---- platform ----
    PlatformKind platform() const { return platform_; }
    // Tests and the headless runner may pretend to be another platform.
    void setPlatform(PlatformKind kind) { platform_ = kind; }
    int targetFrameRate() const { return targetFrameRate_; }
    // 0 or less: the platform's own rate.
    void setTargetFrameRate(int fps);

    // ---- app pause and resume ----
    // `listener(paused)`: true going to the background, false coming back. Bound to an object, it is
    // dropped once the object is destroyed. Returns an id for removePauseListener.
    int addPauseListener(std::function<void(bool)> listener, ObjectRef owner = {});
    void removePauseListener(int id);
    // Fired by the window build (background / foreground) or the headless runner; a repeat of the current
    // state is ignored.
    void notifyPause(bool paused);
    bool appPaused() const { return appPaused_; }

    // ---- record ----
    // What the services were asked to do, oldest first ("analytics.initialise", "social.activateApp"...).
    const std::vector<std::string>& events() const { return events_; }
    void record(std::string event);
    // Also write each event to the diagnostic log, at debug level.
    bool echoEvents = true;

  private:
    template <class F>
    struct Listener {
        int id;
        F fn;
        ObjectRef owner;
        bool bound;
    };
    template <class F, class... Args>
    static void fire(std::vector<Listener<F>>& list, const Args&... args);

    std::unique_ptr<AnalyticsBackend> analytics_;
    std::unique_ptr<SocialBackend> social_;
    bool analyticsInitialised_ = false;
    int analyticsRequests_ = 0;
    bool socialStarted_ = false;
    bool socialInitialised_ = false;
    bool socialFinished_ = false;
    std::vector<Listener<std::function<void()>>> socialDone_;
    int activations_ = 0;
    std::vector<Listener<std::function<void(TrackingConsent)>>> consentListeners_;
    TrackingConsent consent_ = TrackingConsent::NotDetermined;
    PlatformKind platform_;
    int targetFrameRate_ = 60;
    std::vector<Listener<std::function<void(bool)>>> pauseListeners_;
    bool appPaused_ = false;
    int nextId_ = 1;
    std::vector<std::string> events_;
};

}  // namespace resort
