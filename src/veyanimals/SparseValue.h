#pragma once

#include "vb/Variant.h"

#include <memory>

namespace veyanimals {

// A value that nearly every record leaves Empty: one pointer, the value kept apart only once one
// is set. Reads as the value it holds (Empty when none); a copy holds a copy of it.
class SparseValue {
public:
    SparseValue() = default;
    SparseValue(const vb::Variant &value) { *this = value; }
    SparseValue(const SparseValue &other) : m_value(other.m_value ? std::make_unique<vb::Variant>(*other.m_value) : nullptr) {}
    SparseValue(SparseValue &&) noexcept = default;
    SparseValue &operator=(const SparseValue &other)
    {
        if (this != &other)
            *this = other.value();
        return *this;
    }
    SparseValue &operator=(SparseValue &&) noexcept = default;
    SparseValue &operator=(const vb::Variant &value)
    {
        if (value.isEmpty())
            m_value.reset();
        else if (m_value)
            *m_value = value;
        else
            m_value = std::make_unique<vb::Variant>(value);
        return *this;
    }
    ~SparseValue() = default;

    const vb::Variant &value() const { return m_value ? *m_value : empty(); }
    operator const vb::Variant &() const { return value(); }

private:
    static const vb::Variant &empty()
    {
        static const vb::Variant none;
        return none;
    }
    std::unique_ptr<vb::Variant> m_value;
};

} // namespace veyanimals
