// Starts the outside analytics and social app-events services with the game, reports an app activation
// to the social service once it is ready and on every return from the background, and answers the
// tracking-consent outcomes. On iOS it also asks for 60 frames a second.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Analytics : public Behaviour {
  public:
    RESORT_COMPONENT(Analytics)

    void onAttach() override;
    void start() override;
    void onDestroy() override;

    // `paused`: true going to the background, false coming back.
    void OnApplicationPause(bool paused);
    void SocialInitDone();

    void ConsentNotDetermined();
    void ConsentRestricted();
    void ConsentDenied();
    void ConsentAuthorized();

  private:
    int pauseListener_ = 0;
    int consentListener_ = 0;
};

}  // namespace resort
