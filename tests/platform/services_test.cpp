/*
 * Exercises a Services object through its public calls and checks what it reports back. Requests
 * append named events to a log, which countOf searches, so a test can tell a repeated request from
 * a repeated action. Listeners and completion callbacks capture local counters by reference, and
 * those counters show who was told and how often. Tests that bind a listener to a GameObject take
 * Services from an Engine with a scene; the others construct it alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/services.h"

using namespace resort;

namespace {
// Matches the whole event name, not a prefix. std::count returns a signed difference type, and the
// cast to int lets the result be compared with plain literals.
int countOf(const Services& s, const std::string& event) {
    return static_cast<int>(std::count(s.events().begin(), s.events().end(), event));
}
}  // namespace

TEST(Services, AnalyticsInitialisesOnceHoweverOftenAsked) {
    Services s;
    s.echoEvents = false;
    EXPECT_FALSE(s.analyticsInitialised());
    s.initialiseAnalytics();
    s.initialiseAnalytics();
    s.reportConsent(TrackingConsent::Authorized);
    s.initialiseAnalytics();
    EXPECT_TRUE(s.analyticsInitialised());
    EXPECT_EQ(countOf(s, "analytics.initialise"), 1);
    // Requests are counted apart from the work: three calls give 3 here, but just one logged
    // event.
    EXPECT_EQ(s.analyticsInitRequests(), 3);
}

TEST(Services, SocialActivationWaitsForInitialisation) {
    Services s;
    s.echoEvents = false;
    auto social = std::make_unique<LocalSocial>();
    social->deferInit = true;
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the object at
    // its address, so the test can still drive the backend that Services now owns.
    LocalSocial& backend = *social;
    s.setSocialBackend(std::move(social));

    int done = 0;
    s.initialiseSocial([&] {
        ++done;
        // The callback also runs after a failed start, so it has to check the state before it
        // activates.
        if (s.socialInitialised()) s.activateApp();
    });
    s.initialiseSocial([&] { ++done; });  // a second request starts nothing new
    EXPECT_EQ(countOf(s, "social.initialise"), 1);
    EXPECT_FALSE(s.socialInitialised());
    EXPECT_FALSE(s.activateApp());  // a resume before the service is ready reports nothing
    EXPECT_EQ(s.appActivations(), 0);

    EXPECT_TRUE(backend.finishInit());
    EXPECT_FALSE(backend.finishInit());
    EXPECT_EQ(done, 2);
    EXPECT_EQ(s.appActivations(), 1);
    EXPECT_EQ(countOf(s, "social.activateApp"), 1);

    s.initialiseSocial([&] { ++done; });  // after the fact: runs at once
    EXPECT_EQ(done, 3);
}

TEST(Services, FailedSocialInitialisationStillCallsBack) {
    Services s;
    s.echoEvents = false;
    auto social = std::make_unique<LocalSocial>();
    social->succeed = false;
    s.setSocialBackend(std::move(social));
    bool called = false;
    s.initialiseSocial([&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_FALSE(s.socialInitialised());
    EXPECT_FALSE(s.activateApp());
}

TEST(Services, ConsentOutcomesReachTheirListeners) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    Services& s = engine.services();
    s.echoEvents = false;
    GameObject& analytics = scene.createObject("Analytics");
    std::vector<TrackingConsent> heard;
    int bound = 0;
    s.addConsentListener([&](TrackingConsent c) { heard.push_back(c); });
    s.addConsentListener([&](TrackingConsent) { ++bound; }, ObjectRef(analytics));
    EXPECT_EQ(s.consent(), TrackingConsent::NotDetermined);
    // The first report equals the starting value and is still delivered, which is why the bound
    // listener counts 4 rather than 3.
    for (TrackingConsent c : {TrackingConsent::NotDetermined, TrackingConsent::Restricted,
                              TrackingConsent::Denied, TrackingConsent::Authorized})
        s.reportConsent(c);
    EXPECT_EQ(heard,
              (std::vector<TrackingConsent>{TrackingConsent::NotDetermined, TrackingConsent::Restricted,
                                            TrackingConsent::Denied, TrackingConsent::Authorized}));
    EXPECT_EQ(s.consent(), TrackingConsent::Authorized);
    EXPECT_EQ(countOf(s, "consent.denied"), 1);
    EXPECT_EQ(bound, 4);
    scene.destroy(analytics);  // its listener must not outlive it
    s.reportConsent(TrackingConsent::Denied);
    EXPECT_EQ(bound, 4);
    // The unbound listener also hears the report made after the destroy: 4 + 1 = 5.
    EXPECT_EQ(heard.size(), 5u);
}

TEST(Services, PauseAndResumeNotifyOnChange) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    Services& s = engine.services();
    s.echoEvents = false;
    std::vector<bool> seen;
    const int id = s.addPauseListener([&](bool paused) { seen.push_back(paused); });
    int owned = 0;
    GameObject& o = scene.createObject("Analytics");
    s.addPauseListener([&](bool) { ++owned; }, ObjectRef(o));
    s.notifyPause(false);  // not paused: no change
    s.notifyPause(true);
    s.notifyPause(true);
    s.notifyPause(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(owned, 2);
    scene.destroy(o);
    s.removePauseListener(id);
    s.notifyPause(true);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(owned, 2);
    EXPECT_TRUE(s.appPaused());
}

TEST(Services, ListenersMayUnsubscribeWhileNotified) {
    Services s;
    s.echoEvents = false;
    int first = 0, second = 0;
    // Captured by reference because the id exists only once the second listener is added, later
    // than the lambda that uses it.
    int secondId = 0;
    s.addPauseListener([&](bool) {
        ++first;
        s.removePauseListener(secondId);
    });
    secondId = s.addPauseListener([&](bool) { ++second; });
    s.notifyPause(true);
    EXPECT_EQ(first, 1);
    // Removal takes effect within the running notification: the first listener drops the second
    // before its turn comes.
    EXPECT_EQ(second, 0);
}

TEST(Services, PlatformAndFrameRate) {
    Services s;
    s.echoEvents = false;
    EXPECT_EQ(s.platform(), PlatformKind::LinuxDesktop);
    EXPECT_STREQ(platformName(s.platform()), "linux");
    EXPECT_EQ(s.targetFrameRate(), 60);
    s.setPlatform(PlatformKind::IOS);
    s.setTargetFrameRate(30);
    EXPECT_EQ(s.platform(), PlatformKind::IOS);
    EXPECT_EQ(s.targetFrameRate(), 30);
}
