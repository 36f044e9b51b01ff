#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace tarnwick::layouts {

// Choices drawn from one seed. The standard fixes std::mt19937 and std::seed_seq bit for
// bit, but not its distributions, so choices are made here from the engine's numbers:
// a seed then gives the same layout with every standard library.
class RandomChoices {
public:
    explicit RandomChoices(uint64_t seed)
    {
        std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
        engine_.seed(sequence);
    }

    uint32_t Next() { return static_cast<uint32_t>(engine_()); }

    // A number from 0 to count - 1; count must not be 0.
    size_t Below(size_t count) { return Next() % count; }

    bool Percent(unsigned percent) { return Below(100) < percent; }

    template <typename T>
    const T& Of(const std::vector<T>& items)
    {
        return items[Below(items.size())];
    }

    // One of the choices, drawn in proportion to its weight; a weight of 0 is never drawn.
    // At least one weight must not be 0.
    template <typename T>
    T Weighted(std::initializer_list<std::pair<T, unsigned>> choices)
    {
        unsigned total = 0;
        for (const auto& [choice, weight] : choices)
            total += weight;
        unsigned draw = static_cast<unsigned>(Below(total));
        for (const auto& [choice, weight] : choices) {
            if (draw < weight)
                return choice;
            draw -= weight;
        }
        return choices.begin()->first;
    }

private:
    std::mt19937 engine_;
};

} // namespace tarnwick::layouts
