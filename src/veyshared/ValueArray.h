#pragma once

#include "vb/Variant.h"
#include "vb/VbError.h"

#include <vector>

namespace vey {

// A one-dimensional value array with lower bound 1, the exchange form of one stored row
// (usage rows, livestock rows, group moves). An element beyond the upper bound is absent:
// reaches() tells, and reading it raises error 9 as the language's arrays do.
class ValueArray {
public:
    ValueArray() = default;
    explicit ValueArray(int upperBound) : m_items(static_cast<std::size_t>(upperBound > 0 ? upperBound : 0)) {}
    ValueArray(std::initializer_list<vb::Variant> items) : m_items(items) {}

    int upperBound() const { return static_cast<int>(m_items.size()); }
    bool reaches(int element) const { return element >= 1 && element <= upperBound(); }
    // Re-dimensions to 1 To upperBound, keeping the values that still fit.
    void resize(int upperBound) { m_items.resize(static_cast<std::size_t>(upperBound > 0 ? upperBound : 0)); }

    const vb::Variant &operator[](int element) const { return m_items[index(element)]; }
    vb::Variant &operator[](int element) { return m_items[index(element)]; }
    // The element, or Empty when the array does not reach it.
    vb::Variant valueOr(int element) const { return reaches(element) ? m_items[index(element)] : vb::Variant(); }

    bool operator==(const ValueArray &) const = default;

private:
    std::size_t index(int element) const
    {
        if (!reaches(element))
            vb::raiseStandard(vb::err::SubscriptRange);
        return static_cast<std::size_t>(element - 1);
    }
    std::vector<vb::Variant> m_items;
};

} // namespace vey
