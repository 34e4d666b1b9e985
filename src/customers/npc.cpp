#include "customers/npc.h"

#include "core/game_manager.h"
#include "customers/customer_station.h"
#include "customers/wp_controller.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Npc);

namespace {

// The station that owns a waypoint sits on the waypoint's parent.
CustomerStation* stationOf(const GameObject& wayPoint) {
    const Transform* parent = wayPoint.transform().parent();
    return parent ? parent->gameObject().getComponent<CustomerStation>() : nullptr;
}

Quat yaw(float degrees) {
    return eulerDegrees(Vec3(0.0f, degrees, 0.0f));
}

}  // namespace

void Npc::visitFields(FieldVisitor& v) {
    v("isTutorial", isTutorial);
    v("burnRatio", burnRatio);
    v("gender", gender);
    v("body", body);
    v("mayo1", mayo1);
    v("mayo2", mayo2);
    v("short1", short1);
    v("tshirt1", tshirt1);
    v("moustache1", moustache1);
    v("hairList", hairList);
    v("targetName", targetName);
    v("targetPoint", targetPoint);
    v("moneyParticle", moneyParticle);
    v("isNavigate", isNavigate);
    v("isJustStand", isJustStand);
    v("burnEffect", burnEffect);
}

void Npc::start() {
    if (GameObject* manager = scene().find("GameManager")) gameManager = manager->getComponent<GameManager>();
    Anim = gameObject().getComponent<Animator>();
    if (Anim) Anim->speed = 1.0f;
    capCol = gameObject().getComponent<CapsuleCollider>();
}

void Npc::SetBool(const char* parameter, bool value) {
    if (Anim) Anim->setBool(parameter, value);
}

void Npc::EnableAgent(bool on) {
    if (!agent) agent = gameObject().getComponent<NavAgent>();
    if (agent) agent->setEnabled(on);
}

void Npc::WalkTo(const GameObject& target) {
    if (agent) agent->setDestination(target.transform().position());
}

void Npc::Target(GameObject& wayPoint) {
    const float delay = engine().random().real(0.0f, 1.0f);
    scene().tweens().delayedCall(gameObject(), delay, [self = Ref<Npc>(this), point = ObjectRef(wayPoint)] {
        if (self) self->SetOff(point);
    });
}

void Npc::SetOff(const ObjectRef& wayPoint) {
    SetBool("walk", true);
    agent = gameObject().getComponent<NavAgent>();
    if (!wayPoint) return;  // the station went away while the customer waited
    targetName = wayPoint->name();
    targetPoint = wayPoint;
    if (CustomerStation* station = stationOf(*wayPoint)) station->CustomerComing(gameObject());
    WalkTo(*wayPoint);
}

void Npc::Exit(GameObject& wayPoint) {
    const float delay = engine().random().real(0.0f, 1.0f);
    scene().tweens().delayedCall(gameObject(), delay, [self = Ref<Npc>(this), point = ObjectRef(wayPoint)] {
        if (self) self->Leave(point);
    });
}

// The colliders and the height changed on sitting down stay as they are, and the station keeps this
// customer in `customer` until the next one sets off.
void Npc::Leave(const ObjectRef& wayPoint) {
    SetBool("sit", false);
    SetBool("walk", true);
    seated_ = false;
    restMode_ = NPCMode::wander;
    if (npcMode != NPCMode::burn) SetMode(NPCMode::wander);
    isNavigate = true;
    EnableAgent(true);
    if (wayPoint) {
        targetName = wayPoint->name();
        targetPoint = wayPoint;
        WalkTo(*wayPoint);
    }
    scene().destroy(gameObject(), kLeaveTime);
}

void Npc::onZoneEnter(Collider& other) {
    GameObject& zone = other.gameObject();
    if (!isNavigate || targetPoint != &zone || !zone.compareTag("WayPoint")) return;
    const WPController* wayPoint = zone.getComponent<WPController>();
    if (!wayPoint) return;
    switch (wayPoint->wayPointType) {
        case WPController::kEntry:
            if (!isEnterPaid) PayEntry();
            break;
        case WPController::kSunbed:
            if (!isJustStand) SitDown(wayPoint->sitAngle);
            break;
        case WPController::kSlide:
            if (!isJustStand) Slide(zone);
            break;
        case WPController::kStop:
            isNavigate = false;
            break;
        default:
            break;
    }
}

// Navigation goes on unchanged: the customer stays at the entry with its destination as it was.
void Npc::PayEntry() {
    isEnterPaid = true;
    if (gameManager) gameManager->MoneyUpdate(kEntryFee);
    if (!moneyParticle) return;
    GameObject& effect = scene().instantiate(moneyParticle, transform());
    effect.transform().setPositionAndRotation(transform().position() + Vec3(0.0f, 1.75f, 0.0f),
                                              eulerDegrees(Vec3(-90.0f, 0.0f, -180.0f)));
    scene().destroy(effect, 1.0f);
}

// The station is looked up through the target when the customer sits, not when it arrived: one sent
// away in between has the exit as its target and starts no station, so no sunbed becomes servable
// through a customer that is walking off.
void Npc::SitDown(float sitAngle) {
    isNavigate = false;
    EnableAgent(false);
    SetBool("walk", false);
    Tweens& tweens = scene().tweens();
    tweens.rotateTo(gameObject(), yaw(sitAngle), kSitTurnTime);
    tweens.delayedCall(gameObject(), kSitDelay, [self = Ref<Npc>(this)] {
        if (!self) return;
        if (self->capCol) self->capCol->center = Vec3(0.0f, 0.9f, -1.0f);
        if (self->body)
            if (BoxCollider* box = self->body->getComponent<BoxCollider>())
                box->center = Vec3(0.0f, 1.4f, 0.8f);
        self->SetBool("sit", true);
        self->seated_ = true;
        self->restMode_ = NPCMode::sunbath;
        if (self->npcMode != NPCMode::burn) self->SetMode(NPCMode::sunbath);
        if (CustomerStation* station = self->targetPoint ? stationOf(*self->targetPoint) : nullptr)
            station->CustomerStart();
        Transform& t = self->transform();
        Vec3 p = t.position();
        p.y = kSeatedHeight;
        t.setPosition(p);
    });
}

// One cycle: climb to "p1", turn and go down to "p2", then walk back into the waypoint's zone, whose
// enter starts the next cycle.
void Npc::Slide(GameObject& wayPoint) {
    isNavigate = false;
    EnableAgent(false);
    Tweens& tweens = scene().tweens();
    GameObject& self = gameObject();
    const GameObject* top = wayPoint.findChild("p1");
    const GameObject* bottom = wayPoint.findChild("p2");

    tweens.rotateTo(self, yaw(90.0f), 0.1f);
    if (top) {
        tweens.moveTo(self, top->transform().position(), kSlideClimbTime).onComplete([npc = Ref<Npc>(this)] {
            if (npc) npc->SetBool("slide", true);
        });
    }
    tweens.delayedCall(self, kSlideTurnAt, [object = ObjectRef(self)] {
        if (object) object->scene().tweens().rotateTo(*object, yaw(180.0f), 0.3f);
    });
    if (bottom) {
        const Vec3 end = bottom->transform().position();
        tweens.delayedCall(self, kSlideDownAt, [object = ObjectRef(self), end] {
            if (object) object->scene().tweens().moveTo(*object, end, kSlideDownTime);
        });
    }
    tweens.delayedCall(self, kSlideCycle, [npc = Ref<Npc>(this)] {
        if (!npc) return;
        npc->isNavigate = true;
        npc->EnableAgent(true);
        npc->SetBool("slide", false);
        npc->SetBool("walk", true);
        if (npc->targetPoint) npc->WalkTo(*npc->targetPoint);
    });
}

}  // namespace resort
