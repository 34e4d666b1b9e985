// The autoplay bot: plays the resort as a new player would, only through the pointer a person uses. Each
// frame it reads the scene (never writes it) and pushes the press, drag and release of one finger.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace resort {

class Engine;
class Scene;
class GameManager;
class Hero;
class Table;
class MoneySpawn;
class Upgrade;
class Bonus;
class Button;
class FishSpawn;
class KitchenArea;
class ShopManager;
class SushiSpawn;

class Autoplay {
  public:
    enum class Task {
        none,
        tutorial,
        serve,
        buy,
        fetchDrinks,
        collect,
        deposit,
        leavePool,
        idle,
        upgrade,
        wheel,
        // The kitchen: ingredients from their producers to the stacks, sushi from a maker to a table.
        gatherIngredients,
        dropIngredients,
        fetchSushi,
        serveSushi,
        // The water gun and the shops.
        cool,
        refill,
        buyShop,
        // The power-up shop, opened from its button on the screen.
        powerUps,
    };

    // What the bot has done so far, as it saw it happen.
    struct Tally {
        int served = 0;     // drinks handed over at a station
        int bought = 0;     // stations whose purchase it finished
        int abandoned = 0;  // targets given up after a timeout
        int upgrades = 0;   // upgrade-panel purchases, hires included
        int hires = 0;      // assistants hired
        int spins = 0;      // bonus-wheel spins
        int powerUps = 0;   // power-ups bought in the power-up shop
        int ingredientsDropped = 0;
        int sushiServed = 0;  // sushi handed over at a station
        int cooled = 0;       // burning customers it stood by until they had cooled down
    };

    explicit Autoplay(Engine& engine);

    // Looks at the scene and queues this frame's pointer events; call right before engine.frame(dt).
    void step();

    Task task() const { return goal_.task; }
    const Tally& tally() const { return tally_; }

  private:
    struct Station {
        Ref<Table> table;
        ObjectRef drinkPlace;
        Ref<MoneySpawn> pile;
        bool sunbed = false;  // its customers sit down and wait to be served
    };
    struct Goal {
        Task task = Task::none;
        int index = -1;  // station, pile or counter index, by task
        Vec3 target{0.0f};
        int want = 0;  // drinks to carry away from a counter
        double startedAt = 0.0;
        double walkDeadline = 0.0;
        bool arrived = false;
        double arrivedAt = 0.0;
        double standDeadline = 0.0;
        // Stuck detection while walking.
        float bestDistance = 0.0f;
        double bestAt = 0.0;
        double sidestepUntil = -1.0;
        float sidestepSign = 1.0f;
        int sidesteps = 0;
    };
    struct Skip {
        Task task;
        int index;
        double until;
    };

    void refresh(Scene& scene);
    void choose(const Hero& hero, double now);
    bool chooseFullPile(const Hero& hero, double now);
    bool helpersHired() const;
    bool chooseDeposit(const Hero& hero, double now);
    bool finished(const Hero& hero, double now) const;
    bool skipped(Task task, int index, double now) const;
    void giveUp(double now, double forSeconds);
    void begin(Task task, int index, const Vec3& target, const Hero& hero, double now);
    void walk(const Vec3& from, double now);
    void press();
    void drag(Vec2 direction);
    void release();
    Vec3 poolExit(const Vec3& from) const;

    // The water gun (autoplay_gun.cpp): stand near a burning customer so the gun sprays it, and refill an
    // empty tank in the pool first.
    bool chooseGun(const Hero& hero, double now);
    bool gunFinished(const Hero& hero) const;
    // Whether the hero is in the pool to fill its tank (and must not be walked out yet).
    bool refilling(const Hero& hero) const;
    void countCooled(double now);

    // Shops (autoplay_shops.cpp): bought once the stations are, with money to spare.
    bool chooseShop(const Hero& hero, double now);
    bool shopFinished() const;
    ObjectRef shopTarget_;
    ObjectRef coolTarget_;
    ObjectRef pool_;
    int carried(const Hero& hero) const;
    int drinksCarried(const Hero& hero) const;

    // The kitchen (autoplay_kitchen.cpp).
    void refreshKitchen(const Scene& scene);
    // Jobs that finish what is in the hands: drop ingredients, serve carried sushi.
    bool chooseKitchenCarried(const Hero& hero, double now);
    // Jobs that start with empty hands: fetch sushi for a waiting table, gather a set of ingredients.
    bool chooseKitchenSushi(const Hero& hero, double now);
    bool chooseKitchenGather(const Hero& hero, double now);
    // A new kitchen round before the money, when the last one was a while ago.
    bool chooseKitchenRound(const Hero& hero, double now);
    bool kitchenFinished(const Hero& hero, bool& done) const;
    void kitchenTally(const Hero& hero);
    int wantsFood() const;
    int foodTable(const Vec3& from, double now) const;

    Engine& engine_;
    const Scene* scene_ = nullptr;
    bool hadManager_ = false;
    Ref<GameManager> gm_;
    Ref<Hero> hero_;
    ObjectRef deposit_;
    ObjectRef poolRamp_;
    std::vector<Station> stations_;
    std::vector<Ref<MoneySpawn>> piles_;
    std::vector<int> pileLimits_;  // notes each pile holds when full
    bool pileFull(size_t i) const;
    int richestPile(const Vec3& pos, double now, bool fullOnly) const;
    std::vector<Ref<MoneySpawn>> counters_;
    std::vector<Skip> skips_;
    std::vector<Ref<FishSpawn>> producers_;
    std::vector<Ref<KitchenArea>> kitchens_;
    std::vector<Ref<SushiSpawn>> makers_;
    int droppedBefore_ = 0;
    // A kitchen round may go before collecting money from this time on (one every kKitchenRound s).
    double kitchenRoundAt_ = 0.0;

    // ---- Menus (autoplay_menus.cpp): visits to the upgrade spot and the bonus wheel, and taps inside ----
    void refreshMenus(Scene& scene);
    // Handles an open menu by taps; true while one is open (nothing else steers then).
    bool menuStep(double now);
    // Starts a walk to the upgrade spot or the wheel when a visit would buy or spin something.
    bool chooseMenuVisit(const Hero& hero, double now);
    bool menuVisitFinished(double now) const;
    // The cheapest upgrade the balance covers, or null.
    Button* affordableUpgrade() const;
    // The power-up slot to buy now: the cheaper next level, when the balance covers it four times
    // over; else null.
    Button* affordablePowerUp() const;
    void tapButton(const Button& button, double now);

    Ref<Upgrade> upgrade_;
    Ref<Bonus> bonus_;
    Ref<ShopManager> powerUps_;
    Ref<Button> powerUpsButton_;  // the on-screen button that opens the power-up shop
    ObjectRef upgradeSpot_;
    ObjectRef bonusSpot_;
    double nextTapAt_ = 0.0;
    int boughtThisVisit_ = 0;
    double menuOpenedAt_ = -1.0;
    bool menuWasOpen_ = false;

    double moneyRoundAt_ = 0.0;
    Goal goal_;
    Tally tally_;
    bool fingerDown_ = false;
    bool edgeThisStep_ = false;
};

}  // namespace resort
