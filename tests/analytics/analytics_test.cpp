/*
 * Checks when the analytics component starts the social and analytics services and how app
 * activations are counted across pauses, consent reports and level reloads. Tests put one
 * Analytics component in a fresh scene through makeScene, then drive it with engine frames, pause
 * notifications and consent outcomes. Results are read back from the counters and the event log in
 * Services, which belongs to the engine and so outlasts a scene. A test that needs a certain
 * platform sets it before makeScene, because creating the component already acts on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analytics/analytics.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/services.h"

using namespace resort;

namespace {

struct AnalyticsTest : ::testing::Test {
    // Declared before the services reference, which is bound from it during member initialisation.
    Engine engine;
    Services& services = engine.services();
    LocalSocial* social = nullptr;

    explicit AnalyticsTest(bool deferSocial = false) {
        services.echoEvents = false;
        auto backend = std::make_unique<LocalSocial>();
        backend->deferInit = deferSocial;
        // Ownership moves to the services on the next line, so this raw pointer has to be taken
        // first; it is there for tests that call finishInit themselves.
        social = backend.get();
        services.setSocialBackend(std::move(backend));
    }
    Analytics& makeScene(const char* name = "Scene2") {
        // A second call replaces the current scene, which is how the restart tests reload a level
        // within one run.
        Scene& scene = engine.setScene(std::make_unique<Scene>(engine, name));
        return scene.createObject("Analytics").addComponent<Analytics>();
    }
    int count(const std::string& event) const {
        // Matches whole strings, so an event with an argument must be spelled out with it, as in
        // "platform.targetFrameRate 60".
        return static_cast<int>(std::count(services.events().begin(), services.events().end(), event));
    }
};

// TEST_F default-constructs its fixture, so the deferred variant needs a type of its own to pass
// true.
struct DeferredSocial : AnalyticsTest {
    DeferredSocial() : AnalyticsTest(true) {}
};

TEST_F(AnalyticsTest, DesktopStartsBothServicesAndLeavesTheFrameRateAlone) {
    services.setPlatform(PlatformKind::LinuxDesktop);
    makeScene();
    // On creation, before any start: the social service, and its first activation once it is ready.
    EXPECT_EQ(count("social.initialise"), 1);
    EXPECT_EQ(services.appActivations(), 1);
    // The analytics service is asked for in the first frame, not on creation, hence the checks on
    // both sides of it.
    EXPECT_FALSE(services.analyticsInitialised());
    engine.frame(1.0f / 60);
    EXPECT_TRUE(services.analyticsInitialised());
    EXPECT_EQ(services.analyticsInitRequests(), 1);
    EXPECT_EQ(count("platform.targetFrameRate 60"), 0);
}

TEST_F(AnalyticsTest, IOSAsksForSixtyFramesAndLeavesAnalyticsToTheConsentOutcome) {
    services.setPlatform(PlatformKind::IOS);
    // Starting from 30 proves that the 60 read below was set by the component.
    services.setTargetFrameRate(30);
    makeScene();
    EXPECT_EQ(services.targetFrameRate(), 60);
    engine.frame(1.0f / 60);
    EXPECT_FALSE(services.analyticsInitialised());
    services.reportConsent(TrackingConsent::Denied);
    EXPECT_TRUE(services.analyticsInitialised());
}

TEST_F(AnalyticsTest, EachConsentOutcomeStartsTheAnalyticsServiceOnce) {
    services.setPlatform(PlatformKind::IOS);
    makeScene();
    engine.frame(1.0f / 60);
    // Taken after the first frame, so the four outcomes must raise it by exactly one each, from n
    // to n + 4.
    int requests = services.analyticsInitRequests();
    for (TrackingConsent outcome : {TrackingConsent::NotDetermined, TrackingConsent::Restricted,
                                    TrackingConsent::Denied, TrackingConsent::Authorized}) {
        services.reportConsent(outcome);
        EXPECT_EQ(services.analyticsInitRequests(), ++requests) << consentName(outcome);
    }
    // The service itself started once, however often it was asked.
    EXPECT_EQ(count("analytics.initialise"), 1);
}

TEST_F(DeferredSocial, ActivationsComeOnlyOnceTheSocialServiceIsReadyThenOnEveryResume) {
    makeScene();
    engine.frame(1.0f / 60);
    services.notifyPause(true);
    services.notifyPause(false);  // back before the service is ready: nothing to report to
    EXPECT_EQ(services.appActivations(), 0);

    ASSERT_TRUE(social->finishInit());
    EXPECT_EQ(services.appActivations(), 1);  // the completion reports the first
    services.notifyPause(true);
    EXPECT_EQ(services.appActivations(), 1);  // going away reports nothing
    services.notifyPause(false);
    EXPECT_EQ(services.appActivations(), 2);
    services.notifyPause(true);
    services.notifyPause(false);
    EXPECT_EQ(services.appActivations(), 3);
}

TEST_F(AnalyticsTest, ALevelRestartIsNoAppActivation) {
    makeScene();
    engine.frame(1.0f / 60);
    ASSERT_EQ(services.appActivations(), 1);
    makeScene();  // the level reloads: a new component in the same run
    engine.frame(1.0f / 60);
    EXPECT_EQ(count("social.initialise"), 1);
    EXPECT_EQ(services.appActivations(), 1);
    // Had the replaced component still been listening, this one resume would count twice and give
    // 3.
    services.notifyPause(true);
    services.notifyPause(false);
    EXPECT_EQ(services.appActivations(), 2);  // only the live component answers
}

TEST_F(DeferredSocial, ARestartBeforeTheServiceIsReadyStillReportsTheFirstActivationOnce) {
    // Two components come up while the service is pending, yet its completion must give one
    // activation, not two.
    makeScene();
    makeScene();
    ASSERT_TRUE(social->finishInit());
    EXPECT_EQ(services.appActivations(), 1);
}

}  // namespace
