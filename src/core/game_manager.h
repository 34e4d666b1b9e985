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

class Hero;
class Label;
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
    float MoneyAmount = 0.0f;
    float SafeMoney = 0.0f;
    float BodyMoney = 0.0f;
    ObjectRef moneyIcon;
    bool isTutorial = false;
    int cNum = 0;
    std::vector<ObjectRef> terminalList;
    int tutorialLevel = 0;
    ObjectRef target;
    ObjectRef tutorialPanel;
    Ref<Label> tutorialText;

    void visitFields(FieldVisitor& v) override;
    void start() override;

    // Every income (positive) and spending (negative) passes here: split, label, pulse, stored balance.
    void MoneyUpdate(float miktar);
    // Changes the balance alone and leaves the saving to the next writer that saves.
    void ShopMoneyUpdate(float miktar);
    // "$ 999", "$ 1.2K", "$ 1,000K": the money label's and the price labels' text.
    static std::string ExchangeMoney(float amount1);
    // The same text in other separators (a log line uses the locale-free form).
    static std::string ExchangeMoney(float amount1, const numtext::Separators& separators);

    void RestartLevel();
    void SuccessLevel() { RestartLevel(); }
    void FailLevel() { RestartLevel(); }

    void CreateCustomer(GameObject& wayPoint);
    void Tutorial();

    // Deletes every stored key; nothing in the game's flow calls it.
    void ResetData();

    // The hero's component, or null when the scene gives none.
    resort::Hero* hero() const;

  private:
    void LoadGame();
    void MoneyPulse();

    Ref<AudioSource> sound_;
};

// How many whole notes an amount of money makes, saturated to the int range (NaN and negatives give 0).
int moneyNotes(float amount);

}  // namespace resort
