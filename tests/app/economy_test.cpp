// The resort's first play session as the bot plays it: what each purchase costs, when it is made and what
// it earns afterwards. A new player should always have a next goal a little out of reach, and every
// purchase should earn its price back within a few minutes.
//
// One hero cannot empty every pile as fast as the resort fills them: from the sixth minute or so most
// piles stand full for a third to two thirds of the time, and which of them the hero empties is his
// route's choice, which a seed or any change to a trajectory reshuffles. So a station is judged twice:
// by what it earns while its pile has room (what the station itself is worth, steady from run to run),
// and, with a wide margin, by what the hero actually took from it (that the bot does not leave it alone).
// Each seed is a case of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "core/game_manager.h"
#include "customers/npc.h"
#include "menus/shop_manager.h"
#include "menus/upgrade.h"
#include "stations/money_spawn.h"
#include "stations/shop.h"
#include "stations/table.h"
#include "stations/vending_machine.h"
#include "support/game_harness.h"

namespace resort {
namespace {

// Money as it reaches the player, traced to where it came from: notes taken from a pile count for the
// station whose pile it is (or for the pile itself), entry fees for the station owning the waypoint.
class Ledger {
  public:
    struct Source {
        std::string name;
        float price = 0.0f;      // 0 for what the resort starts with
        double boughtAt = -1.0;  // game time of the purchase; 0 for what is owned from the start
        double earned = 0.0;
        double fullFor = 0.0;   // seconds its pile stood full after the purchase, laying nothing
        bool handsOut = false;  // a machine: `stocked` and `handedOut` count the drinks put on and
        int stocked = 0;        // taken from its tray
        int handedOut = 0;
    };

    // One purchase of any kind, as it happened.
    struct Purchase {
        double at = 0.0;
        std::string what;
        float price = 0.0f;
    };

    explicit Ledger(Scene& scene) : scene_(&scene) {
        if (ShopManager* s = scene.findObjectOfType<ShopManager>(true)) {
            powerUps_ = s;
            gunBought_ = s->secim1;
            poolBought_ = s->secim3;
        }
        if (Upgrade* u = scene.findObjectOfType<Upgrade>(true)) {
            upgrade_ = u;
            upgradePrices_ = prices(*u);
        }
        std::vector<Table*> tables;
        scene.findObjectsOfType(tables, true);
        for (Table* t : tables) {
            tables_.emplace_back(t);
            sources_.push_back(Source{t->gameObject().name(), t->buyAmount, t->isBuy ? 0.0 : -1.0});
            if (t->moneySpawnParent)
                if (MoneySpawn* p = t->moneySpawnParent->getComponent<MoneySpawn>())
                    owner_[p] = sources_.size() - 1;
        }
        // Shops earn through their counters; a vending machine earns nothing itself, it puts drinks
        // nearer the seats, so what it hands out is counted instead.
        std::vector<Shop*> shops;
        scene.findObjectsOfType(shops, true);
        for (Shop* s : shops) {
            buyables_.push_back(Buyable{s->gameObject(), sources_.size()});
            sources_.push_back(Source{s->gameObject().name(), s->buyAmount, s->isBuy ? 0.0 : -1.0});
            if (s->moneyParent)
                if (MoneySpawn* p = s->moneyParent->getComponent<MoneySpawn>())
                    owner_[p] = sources_.size() - 1;
        }
        std::vector<VendingMachine*> machines;
        scene.findObjectsOfType(machines, true);
        for (VendingMachine* v : machines) {
            buyables_.push_back(Buyable{v->gameObject(), sources_.size()});
            Source src{v->gameObject().name(), v->buyAmount, v->isBuy ? 0.0 : -1.0};
            src.handsOut = true;
            sources_.push_back(src);
            if (v->stackParent)
                if (MoneySpawn* p = v->stackParent->getComponent<MoneySpawn>()) {
                    trays_.emplace_back(p);
                    trayOwner_.push_back(sources_.size() - 1);
                }
        }
        std::vector<MoneySpawn*> spawns;
        scene.findObjectsOfType(spawns, true);
        for (MoneySpawn* m : spawns) {
            if (!m->gameObject().compareTag("MoneySpawn")) continue;
            piles_.emplace_back(m);
            int limit = m->maxLimit;
            for (const Shop* s : shops)
                if (s->moneyParent == &m->gameObject()) limit = s->maxLimit;
            limits_.push_back(limit);
            if (!owner_.count(m)) {
                sources_.push_back(Source{m->gameObject().name(), 0.0f, 0.0});
                owner_[m] = sources_.size() - 1;
            }
        }
        seen_.resize(piles_.size());
        traySeen_.resize(trays_.size());
    }

    void sample(double now) {
        for (size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i] && tables_[i]->isBuy && sources_[i].boughtAt < 0.0) {
                sources_[i].boughtAt = now;
                purchases_.push_back(i);
                log_.push_back(Purchase{now, sources_[i].name, sources_[i].price});
            }
        for (const Buyable& b : buyables_) {
            Source& src = sources_[b.source];
            if (src.boughtAt >= 0.0 || !b.object) continue;
            const Shop* shop = b.object->getComponent<Shop>();
            const VendingMachine* machine = b.object->getComponent<VendingMachine>();
            if ((shop && shop->isBuy) || (machine && machine->isBuy)) {
                src.boughtAt = now;
                log_.push_back(Purchase{now, src.name, src.price});
            }
        }
        for (size_t i = 0; i < trays_.size(); ++i) {
            const MoneySpawn* tray = trays_[i].get();
            if (!tray) continue;
            std::vector<ObjectRef> now_in;
            for (const ObjectRef& item : tray->moneyList.items())
                if (item) now_in.push_back(item);
            for (const ObjectRef& o : traySeen_[i])
                if (std::find(now_in.begin(), now_in.end(), o) == now_in.end())
                    ++sources_[trayOwner_[i]].handedOut;
            for (const ObjectRef& o : now_in)
                if (std::find(traySeen_[i].begin(), traySeen_[i].end(), o) == traySeen_[i].end())
                    ++sources_[trayOwner_[i]].stocked;
            traySeen_[i] = std::move(now_in);
        }
        if (const ShopManager* s = powerUps_.get()) {
            const int gun = s->secim1, pool = s->secim3;
            for (int k = gunBought_; k < gun; ++k)
                log_.push_back(
                    Purchase{now, "power-up: water gun", static_cast<float>(price(s->shopList1, k))});
            for (int k = poolBought_; k < pool; ++k)
                log_.push_back(Purchase{now, "power-up: pool", static_cast<float>(price(s->shopList3, k))});
            gunBought_ = std::max(gunBought_, gun);
            poolBought_ = std::max(poolBought_, pool);
        }
        if (const Upgrade* u = upgrade_.get()) {
            static const char* const kNames[] = {"capacity", "speed", "assistant", "assistant capacity",
                                                 "assistant speed"};
            const std::array<int, 5> now_prices = prices(*u);
            for (size_t k = 0; k < now_prices.size(); ++k)
                if (now_prices[k] != upgradePrices_[k])
                    log_.push_back(Purchase{now, std::string("upgrade: ") + kNames[k],
                                            static_cast<float>(upgradePrices_[k])});
            upgradePrices_ = now_prices;
        }
        // Notes and customers are held by reference, not by address: a destroyed object's address is
        // soon reused by a new one, which a set of pointers would take for the old.
        for (size_t i = 0; i < piles_.size(); ++i) {
            const MoneySpawn* p = piles_[i].get();
            if (!p) continue;
            std::vector<ObjectRef> now_in;
            for (const ObjectRef& item : p->moneyList.items())
                if (item) now_in.push_back(item);
            for (const ObjectRef& o : seen_[i])
                if (std::find(now_in.begin(), now_in.end(), o) == now_in.end())
                    credit(owner_.at(p), GameManager::kNoteValue);
            seen_[i] = std::move(now_in);
            // Full since the last look, as near as a tenth of a second tells.
            Source& owner = sources_[owner_.at(p)];
            if (owner.boughtAt >= 0.0 && p->gameObject().activeInHierarchy() && p->moneyNum() >= limits_[i])
                owner.fullFor += now - lastLook_;
        }
        lastLook_ = now;
        std::erase_if(paid_, [](const Ref<Npc>& n) { return !n; });
        std::vector<Npc*> npcs;
        scene_->findObjectsOfType(npcs, true);
        for (Npc* n : npcs) {
            if (!n->enterPaid() || std::find(paid_.begin(), paid_.end(), n) != paid_.end()) continue;
            paid_.emplace_back(n);
            for (const Transform* t = n->targetPoint ? &n->targetPoint->transform() : nullptr; t;
                 t = t->parent())
                if (const Table* table = t->gameObject().getComponent<Table>()) {
                    for (size_t i = 0; i < tables_.size(); ++i)
                        if (tables_[i] == table) credit(i, 10.0f);
                    break;
                }
        }
    }

    const std::vector<Source>& sources() const { return sources_; }
    // Every purchase in the order made.
    const std::vector<Purchase>& log() const { return log_; }
    // Station indices in the order they were bought.
    const std::vector<size_t>& purchases() const { return purchases_; }

  private:
    static int price(const std::vector<PowerUp>& offers, int k) {
        return k >= 0 && static_cast<size_t>(k) < offers.size() ? offers[static_cast<size_t>(k)].price() : 0;
    }
    static std::array<int, 5> prices(const Upgrade& u) {
        return {u.yourCapacityPrice, u.yourSpeedPrice, u.helperAddPrice, u.helperCapacityPrice,
                u.helperSpeedPrice};
    }
    void credit(size_t source, float amount) { sources_[source].earned += amount; }

    Scene* scene_;
    std::vector<Ref<Table>> tables_;
    std::vector<Ref<MoneySpawn>> piles_;
    std::vector<int> limits_;  // notes each pile holds when full
    std::vector<std::vector<ObjectRef>> seen_;
    double lastLook_ = 0.0;
    struct Buyable {
        ObjectRef object;
        size_t source = 0;
    };
    std::vector<Buyable> buyables_;
    std::vector<Ref<MoneySpawn>> trays_;
    std::vector<size_t> trayOwner_;
    std::vector<std::vector<ObjectRef>> traySeen_;
    std::map<const MoneySpawn*, size_t> owner_;
    std::vector<Ref<Npc>> paid_;
    std::vector<Source> sources_;
    std::vector<size_t> purchases_;
    std::vector<Purchase> log_;
    Ref<Upgrade> upgrade_;
    std::array<int, 5> upgradePrices_{};
    Ref<ShopManager> powerUps_;
    int gunBought_ = 0;
    int poolBought_ = 0;
};

struct Session : test::GameHarness {
    static constexpr int kFramesPerLook = 6;
    explicit Session(uint64_t seed) : GameHarness(seed), bot(engine()) { engine().loadSceneNow("Scene2"); }

    void play(double seconds) {
        Ledger& book = ledger();
        const int n = static_cast<int>(std::ceil(seconds / kFrame - 1e-3));
        for (int i = 0; i < n; ++i) {
            bot.step();
            engine().frame(kFrame);
            // A look every tenth of a second: a customer stays marked as paid until it is removed
            // seconds later, and a pile is compared with its last look, so nothing is missed.
            if (i % kFramesPerLook == 0 || i + 1 == n) book.sample(engine().time().time);
        }
    }
    Ledger& ledger() {
        if (!ledger_) ledger_ = std::make_unique<Ledger>(scene());
        return *ledger_;
    }

    Autoplay bot;

  private:
    std::unique_ptr<Ledger> ledger_;
};

// A station's price over what it earned a minute: over all the time it was owned (what the hero took from
// it), or over the time its pile had room (what it is worth when kept up with).
struct Payback {
    double taken = 0.0;
    double withRoom = 0.0;
};

Payback payback(const Ledger::Source& s, double end) {
    const double owned = (end - s.boughtAt) / 60.0;
    const double withRoom = owned - s.fullFor / 60.0;
    if (!(s.earned > 0.0)) return {INFINITY, INFINITY};
    return {s.price / (s.earned / owned), s.price / (s.earned / withRoom)};
}

void printTable(const Ledger& book, double end) {
    std::printf("%-14s %8s %9s %10s %9s %8s %9s %9s\n", "source", "price", "bought s", "earned", "per min",
                "full", "taken", "w/ room");
    for (const Ledger::Source& s : book.sources()) {
        if (s.handsOut) {
            std::printf("%-14s %8.0f %9.0f  (%d drinks put on its tray, %d handed out)\n", s.name.c_str(),
                        s.price, s.boughtAt, s.stocked, s.handedOut);
            continue;
        }
        const double owned = s.boughtAt >= 0.0 ? end - s.boughtAt : 0.0;
        const double perMinute = owned > 0.0 ? s.earned / (owned / 60.0) : 0.0;
        const int fullShare = owned > 0.0 ? static_cast<int>(std::lround(100.0 * s.fullFor / owned)) : 0;
        char taken[32] = "-", withRoom[32] = "-";
        if (s.price > 0.0f && s.boughtAt > 0.0) {
            const Payback p = payback(s, end);
            std::snprintf(taken, sizeof taken, "%.1f min", p.taken);
            std::snprintf(withRoom, sizeof withRoom, "%.1f min", p.withRoom);
        }
        std::printf("%-14s %8.0f %9.0f %10.0f %9.0f %7d%% %9s %9s\n", s.name.c_str(), s.price, s.boughtAt,
                    s.earned, perMinute, fullShare, taken, withRoom);
    }
}

void printLog(const Ledger& book) {
    std::printf("%8s  %-26s %8s\n", "at", "purchase", "price");
    for (const Ledger::Purchase& p : book.log())
        std::printf("%5d:%02d  %-26s %8.0f\n", static_cast<int>(p.at) / 60, static_cast<int>(p.at) % 60,
                    p.what.c_str(), p.price);
}

class Economy : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Economy, AFirstSessionKeepsClimbingAndEveryPurchasePaysBack) {
    Session g(GetParam());
    const double kSession = 1800.0;
    g.play(kSession);
    const Ledger& book = g.ledger();
    // A rate needs minutes behind it: a station bought late is played on with until it has ten.
    const double kLeastOwned = 600.0;
    double end = kSession;
    for (const Ledger::Source& s : book.sources())
        if (s.boughtAt > 0.0) end = std::max(end, s.boughtAt + kLeastOwned);
    if (end > kSession) g.play(end - kSession);
    printTable(book, end);
    printLog(book);

    // What a station is worth: its price back within 8 minutes of keeping up with it. What the hero took
    // from it is its share of one pair of hands among a dozen piles: within 20 minutes, or the bot has
    // all but left it alone.
    const double kPaybackWithRoom = 8.0;
    const double kPaybackTaken = 20.0;
    int handedOut = 0;
    for (const Ledger::Source& s : book.sources()) {
        SCOPED_TRACE(s.name);
        EXPECT_GE(s.boughtAt, 0.0) << "never bought";
        if (s.handsOut) {
            EXPECT_GT(s.stocked, 0) << "its tray was never stocked";
            handedOut += s.handedOut;
            continue;
        }
        EXPECT_GT(s.earned, 0.0) << "earns nothing";
        if (s.price > 0.0f && s.boughtAt > 0.0) {
            const Payback p = payback(s, end);
            EXPECT_LT(p.withRoom, kPaybackWithRoom)
                << "minutes to earn its price back while its pile has room";
            EXPECT_LT(p.taken, kPaybackTaken) << "minutes for the hero to take its price from it";
        }
    }
    // A machine earns by putting drinks nearer the seats than the bar's counter. Which machine the hero
    // fetches from depends on where he stands, so the far one may go unused; together they hand out a
    // good share of the drinks served.
    std::printf("%d drinks served, %d of them taken from the machines\n", g.bot.tally().served, handedOut);
    EXPECT_GE(handedOut * 4, g.bot.tally().served);

    // Cheap first: each station costs at least what the one bought before it did.
    float lastPrice = 0.0f;
    for (const size_t i : book.purchases()) {
        const Ledger::Source& s = book.sources()[i];
        EXPECT_GE(s.price, lastPrice) << s.name << " was bought after a dearer station";
        lastPrice = std::max(lastPrice, s.price);
    }

    // A next goal all along: purchases keep coming, never far apart, through the first 25 minutes.
    const double kGoalsFor = 25.0 * 60.0;
    const double kLongestWait = 4.0 * 60.0;
    double last = 0.0;
    for (const Ledger::Purchase& p : book.log()) {
        if (p.at > kGoalsFor) break;
        EXPECT_LE(p.at - last, kLongestWait) << "nothing bought for a long while before " << p.what;
        last = p.at;
    }
    ASSERT_FALSE(book.log().empty());
    EXPECT_GE(book.log().back().at, kGoalsFor) << "the purchases ran out early";
}

INSTANTIATE_TEST_SUITE_P(Seeds, Economy, ::testing::Range<uint64_t>(1, 5));

}  // namespace
}  // namespace resort
