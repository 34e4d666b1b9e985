// The resort's first play session as the bot plays it: what each purchase costs, when it is made and what
// it earns afterwards. A new player should always have a next goal a little out of reach, and every
// purchase should earn its price back within a few minutes.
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
        double earnedFirstMinutes = 0.0;  // within kPaybackWindow after its purchase
        bool handsOut = false;            // a machine: `handedOut` counts the drinks taken from it
        int handedOut = 0;
    };
    static constexpr double kPaybackWindow = 300.0;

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
                    credit(owner_.at(p), GameManager::kNoteValue, now);
            seen_[i] = std::move(now_in);
        }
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
                        if (tables_[i] == table) credit(i, 10.0f, now);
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
    void credit(size_t source, float amount, double now) {
        Source& s = sources_[source];
        s.earned += amount;
        if (s.boughtAt >= 0.0 && now - s.boughtAt <= kPaybackWindow) s.earnedFirstMinutes += amount;
    }

    Scene* scene_;
    std::vector<Ref<Table>> tables_;
    std::vector<Ref<MoneySpawn>> piles_;
    std::vector<std::vector<ObjectRef>> seen_;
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
    Session() : bot(engine()) { engine().loadSceneNow("Scene2"); }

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

void printTable(const Ledger& book, double end) {
    std::printf("%-14s %8s %9s %10s %9s %9s\n", "source", "price", "bought s", "earned", "per min",
                "payback");
    for (const Ledger::Source& s : book.sources()) {
        const double owned = s.boughtAt >= 0.0 ? end - s.boughtAt : 0.0;
        const double perMinute = owned > 0.0 ? s.earned / (owned / 60.0) : 0.0;
        char payback[32] = "-";
        if (s.price > 0.0f && s.boughtAt > 0.0 && perMinute > 0.0)
            std::snprintf(payback, sizeof payback, "%.1f min", s.price / perMinute);
        if (s.handsOut) {
            std::printf("%-14s %8.0f %9.0f %10s %9s %9s  (%d drinks handed out)\n", s.name.c_str(), s.price,
                        s.boughtAt, "-", "-", "-", s.handedOut);
            continue;
        }
        std::printf("%-14s %8.0f %9.0f %10.0f %9.0f %9s\n", s.name.c_str(), s.price, s.boughtAt, s.earned,
                    perMinute, payback);
    }
}

void printLog(const Ledger& book) {
    std::printf("%8s  %-26s %8s\n", "at", "purchase", "price");
    for (const Ledger::Purchase& p : book.log())
        std::printf("%5d:%02d  %-26s %8.0f\n", static_cast<int>(p.at) / 60, static_cast<int>(p.at) % 60,
                    p.what.c_str(), p.price);
}

TEST(Economy, AFirstSessionKeepsClimbingAndEveryPurchasePaysBack) {
    Session g;
    const double kSession = 1800.0;
    g.play(kSession);
    const Ledger& book = g.ledger();
    printTable(book, kSession);
    printLog(book);
    for (const Ledger::Source& s : book.sources()) {
        SCOPED_TRACE(s.name);
        EXPECT_GE(s.boughtAt, 0.0) << "never bought";
        if (s.handsOut) {
            EXPECT_GT(s.handedOut, 0) << "its drinks were never taken";
            continue;
        }
        EXPECT_GT(s.earned, 0.0) << "earns nothing";
        if (s.price > 0.0f && s.boughtAt > 0.0) {
            // Its price back, at what it earned over the rest of the session.
            const double payback = s.price / (s.earned / ((kSession - s.boughtAt) / 60.0));
            EXPECT_LT(payback, 8.0) << "minutes to earn its price back";
        }
    }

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

}  // namespace
}  // namespace resort
