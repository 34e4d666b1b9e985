/*
 * Ties the component's lifetime to callbacks from the engine's services. Attaching starts the
 * social service if it is not ready yet and registers the pause and consent listeners; destroying
 * removes both by the ids kept from attaching. Activations are reported from two places, the end
 * of social start-up and a return from the background, and both check first that the service is
 * ready. Analytics starts from start() or, on iOS, from whichever consent outcome arrives.
 */
#include "analytics/analytics.h"

#include "platform/engine.h"
#include "platform/services.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Analytics);

void Analytics::onAttach() {
    Services& services = engine().services();
    if (services.platform() == PlatformKind::IOS) services.setTargetFrameRate(60);

    // A restarted level makes a new component in the same run: the service is ready already, and a
    // level restart is no app activation, so only the first component of a run asks.
    if (!services.socialInitialised())
        services.initialiseSocial(
            [self = Ref<Analytics>(this)] {
                // The callback may come after a level restart has destroyed this component, so it
                // holds a Ref and tests it before the call; the listeners below do the same.
                if (self) self->SocialInitDone();
            },
            ObjectRef(gameObject()));

    const ObjectRef owner(gameObject());
    pauseListener_ = services.addPauseListener(
        [self = Ref<Analytics>(this)](bool paused) {
            if (self) self->OnApplicationPause(paused);
        },
        owner);
    consentListener_ = services.addConsentListener(
        [self = Ref<Analytics>(this)](TrackingConsent outcome) {
            if (!self) return;
            switch (outcome) {
                case TrackingConsent::NotDetermined:
                    self->ConsentNotDetermined();
                    break;
                case TrackingConsent::Restricted:
                    self->ConsentRestricted();
                    break;
                case TrackingConsent::Denied:
                    self->ConsentDenied();
                    break;
                case TrackingConsent::Authorized:
                    self->ConsentAuthorized();
                    break;
            }
        },
        owner);
}

void Analytics::onDestroy() {
    Services& services = engine().services();
    services.removePauseListener(pauseListener_);
    services.removeConsentListener(consentListener_);
}

void Analytics::start() {
    Services& services = engine().services();
    // On iOS the consent outcome starts the service instead.
    if (services.platform() != PlatformKind::IOS) services.initialiseAnalytics();
}

// Being called back is not taken as success: the state is asked again, and no activation is
// reported if the service did not come up.
void Analytics::SocialInitDone() {
    Services& services = engine().services();
    if (services.socialInitialised()) services.activateApp();
}

// A return from the background before the social service is ready reports nothing here;
// SocialInitDone reports the activation once start-up succeeds.
void Analytics::OnApplicationPause(bool paused) {
    Services& services = engine().services();
    if (!paused && services.socialInitialised()) services.activateApp();
}

void Analytics::ConsentNotDetermined() {
    engine().services().initialiseAnalytics();
}

void Analytics::ConsentRestricted() {
    engine().services().initialiseAnalytics();
}

void Analytics::ConsentDenied() {
    engine().services().initialiseAnalytics();
}

void Analytics::ConsentAuthorized() {
    engine().services().initialiseAnalytics();
}

}  // namespace resort
