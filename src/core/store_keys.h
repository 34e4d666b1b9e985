// Every key the game keeps in the preference store, with its type and what its absence means; a station's
// or shop's flag is keyed by the name of its scene object instead.
#pragma once

#include <string>
#include <string_view>

namespace resort::storekeys {

enum class KeyType { Int, Float, Text };

struct KeyInfo {
    std::string_view key;
    KeyType type;
    // What the game assumes while the key is absent.
    std::string_view whenAbsent;
};

// The balance; only the balance is kept, never the body/safe split.
inline constexpr std::string_view TotalMoney = "TotalMoney";
// The first station, owned from the first run on.
inline constexpr std::string_view Terminal1 = "Terminal1";
inline constexpr std::string_view TutorialPassed = "TutorialPassed";
inline constexpr std::string_view ShopSecim1 = "ShopSecim1";
inline constexpr std::string_view ShopSecim3 = "ShopSecim3";
// Present once the upgrade panel has been closed: only then are the upgrade keys below read.
inline constexpr std::string_view upgradeSet = "upgradeSet";
inline constexpr std::string_view yourCapacityPrice = "yourCapacityPrice";
inline constexpr std::string_view heroMaxStackNumber = "heroMaxStackNumber";
inline constexpr std::string_view yourSpeedPrice = "yourSpeedPrice";
inline constexpr std::string_view heroSpeed = "heroSpeed";
inline constexpr std::string_view yourCapacityLevel = "yourCapacityLevel";
inline constexpr std::string_view yourSpeedLevel = "yourSpeedLevel";
inline constexpr std::string_view helperCapacityLevel = "helperCapacityLevel";
inline constexpr std::string_view helperSpeedLevel = "helperSpeedLevel";
inline constexpr std::string_view helperAddPrice = "helperAddPrice";
inline constexpr std::string_view helperAddCount = "helperAddCount";
inline constexpr std::string_view helperCapacityPrice = "helperCapacityPrice";
inline constexpr std::string_view helperMaxDrinkStackNumber = "helperMaxDrinkStackNumber";
inline constexpr std::string_view helperSpeedPrice = "helperSpeedPrice";
inline constexpr std::string_view helperSpeed = "helperSpeed";
// Time of the last bonus-wheel spin, as the decimal text of a packed date-time.
inline constexpr std::string_view sysString = "sysString";

// What was paid so far towards a station, shop or machine not yet bought, under "paid:" and the name of
// its scene object; absent or 0 when nothing is paid. A restart gives the payment back to the station, so
// money paid on a half-bought station is never lost.
inline std::string partialPaymentKey(std::string_view objectName) {
    return std::string("paid:").append(objectName);
}

// Value a station's (or shop's) flag holds once it is bought.
inline constexpr int kBought = 1;

inline constexpr KeyInfo kAllKeys[] = {
    {TotalMoney, KeyType::Float, "balance 0"},
    {Terminal1, KeyType::Int, "written at every start"},
    {TutorialPassed, KeyType::Int, "tutorial not finished"},
    {ShopSecim1, KeyType::Int, "no water-gun level bought"},
    {ShopSecim3, KeyType::Int, "no pool level bought"},
    {upgradeSet, KeyType::Int, "upgrade keys are not read"},
    {yourCapacityPrice, KeyType::Int, "panel default"},
    {heroMaxStackNumber, KeyType::Int, "hero default"},
    {yourSpeedPrice, KeyType::Int, "panel default"},
    {heroSpeed, KeyType::Float, "hero default"},
    {yourCapacityLevel, KeyType::Int, "panel default"},
    {yourSpeedLevel, KeyType::Int, "panel default"},
    {helperCapacityLevel, KeyType::Int, "panel default"},
    {helperSpeedLevel, KeyType::Int, "panel default"},
    {helperAddPrice, KeyType::Int, "panel default"},
    {helperAddCount, KeyType::Int, "no assistant hired"},
    {helperCapacityPrice, KeyType::Int, "panel default"},
    {helperMaxDrinkStackNumber, KeyType::Int, "assistant default"},
    {helperSpeedPrice, KeyType::Int, "panel default"},
    {helperSpeed, KeyType::Float, "assistant default"},
    {sysString, KeyType::Text, "the wheel can be spun"},
};

}  // namespace resort::storekeys
