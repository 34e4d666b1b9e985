// The scene-wide controller of the play scene: the money model and its text, start-up and restore of the
// stored progress, level restart, and the entry points for customers and the step tutorial.
#pragma once

#include <string>
#include <vector>

#include "platform/numtext.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {

class Label;
class MoneyWatcher;
class VirtualCamera;
class AudioSource;

class GameManager : public Behaviour {
  public:
    RESORT_COMPONENT(GameManager)

    static constexpr const char* kPlayScene = "Scene2";
    // A money note is worth this much when the hero picks it up.
    static constexpr float kNoteValue = 20.0f;

    Ref<VirtualCamera> Vcam2;
    ObjectRef Hero;
    ObjectRef upgradePanel;
    Template customerTemplate;
    std::vector<ObjectRef> customerList;
    std::vector<Vec4> colorPalet;
    std::vector<Vec4> bodyPalet;
    std::vector<Vec4> hairPalet;
    std::vector<ObjectRef> helperPointList;
    Ref<Label> moneyText;
    ObjectRef moneyIcon;
    bool isTutorial = false;
    int cNum = 0;
    std::vector<ObjectRef> terminalList;
    int tutorialLevel = 0;
    ObjectRef target;
    ObjectRef tutorialPanel;
    Ref<Label> tutorialText;
    // Where each marker of the step tutorial stands (steps 1, 2 and 4) and where the camera swings to
    // show the second and third; a scene whose layout differs moves them onto its own stations.
    std::vector<Vec3> tutorialMarkers{{-3.9f, 0.1f, -4.12f}, {6.55f, 0.1f, 7.11f}, {-1.9f, 0.1f, 0.8f}};
    std::vector<Vec3> tutorialViews{{6.5f, 15.0f, -6.0f}, {-1.3f, 15.0f, -11.5f}};

    // The step tutorial ends at this step and never counts past it.
    static constexpr int kLastTutorialStep = 6;

    void visitFields(FieldVisitor& v) override;
    void start() override;

    // The balance and its two parts: money carried on the hero's body and money paid into the safe. They
    // change only through the verbs below, so the label, the stored balance and the hero's stack follow.
    float MoneyAmount() const { return MoneyAmount_; }
    float BodyMoney() const { return BodyMoney_; }
    float SafeMoney() const { return SafeMoney_; }

    // Every income (positive) and spending (negative) passes here: split, label, pulse, stored balance.
    void MoneyUpdate(float miktar);
    // MoneyUpdate for a price paid in a menu: the balance is written but not saved, so the caller's durable
    // save of what was bought carries the payment in the same commit.
    void PurchaseMoneyUpdate(float price);
    // Changes the balance alone and leaves the saving to the next writer that saves.
    void ShopMoneyUpdate(float miktar);
    // Moves up to `most` of the body money into the safe (never below zero body money); returns what moved.
    // The balance stays as it is.
    float BodyToSafe(float most);
    // Sets the three as a load does, and shows and stores nothing; a load puts the whole stored balance on
    // the body and leaves the safe as it was.
    void SetMoney(float amount, float body, float safe);
    // "$ 999", "$ 1.2K", "$ 1,000K": the money label's and the price labels' text.
    static std::string ExchangeMoney(float amount1);
    // The same text in other separators (a log line uses the locale-free form).
    static std::string ExchangeMoney(float amount1, const numtext::Separators& separators);

    void RestartLevel();
    void SuccessLevel() { RestartLevel(); }
    void FailLevel() { RestartLevel(); }

    // Appends a new customer (or an empty entry when none can be made) to customerList and sends it to the
    // waypoint; the customer itself is made by the customers' maker.
    void CreateCustomer(GameObject& wayPoint);
    void Tutorial();

    // Deletes every stored key; nothing in the game's flow calls it.
    void ResetData();

    // The component on `Hero` that follows the body money, or null when the scene gives none.
    MoneyWatcher* moneyWatcher() const;

  private:
    // The balance, its split between body and safe, the label and the stored value; no save.
    void ApplyMoneyChange(float miktar);
    void LoadGame();
    void MoneyPulse();
    // Runs the step tutorial's first step on a new game, or hides its marker and panel for good.
    void StartTutorial();

    Ref<AudioSource> sound_;
    float MoneyAmount_ = 0.0f;
    float SafeMoney_ = 0.0f;
    float BodyMoney_ = 0.0f;
};

// How many whole notes an amount of money makes, saturated to the int range (NaN and negatives give 0).
int moneyNotes(float amount);

}  // namespace resort
