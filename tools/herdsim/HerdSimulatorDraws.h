#pragma once

// What the simulator's parts share: the data template's built-in event items, and the random
// draws each part makes from a stream of its own.

#include <cstdint>
#include <random>

namespace veyanimals {

inline constexpr int kCalvingItem = 1;
inline constexpr int kDryOffItem = 2;
inline constexpr int kWeighingItem = 3;
inline constexpr int kMastitisItem = 10;
inline constexpr int kLameItem = 11;
inline constexpr int kPdItem = 15;
inline constexpr int kConditionScoreItem = 18;

class RandomDraws {
public:
    explicit RandomDraws(std::uint32_t seed) : m_rng(seed) {}

    double uniform() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
    bool chance(double p) { return uniform() < p; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    double normal(double mean, double sd) { return std::normal_distribution<double>(mean, sd)(m_rng); }

private:
    std::mt19937 m_rng;
};

} // namespace veyanimals
