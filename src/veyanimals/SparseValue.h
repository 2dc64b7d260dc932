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

// A group of values that nearly every record leaves unset: one pointer, the group kept apart
// only once one of its values is set. Reads as a group of unset values until then; a copy holds a
// copy of it.
template <class Group>
class SparseGroup {
public:
    SparseGroup() = default;
    SparseGroup(const SparseGroup &other) : m_group(other.m_group ? std::make_unique<Group>(*other.m_group) : nullptr) {}
    SparseGroup(SparseGroup &&) noexcept = default;
    SparseGroup &operator=(const SparseGroup &other)
    {
        if (this != &other)
            m_group = other.m_group ? std::make_unique<Group>(*other.m_group) : nullptr;
        return *this;
    }
    SparseGroup &operator=(SparseGroup &&) noexcept = default;
    ~SparseGroup() = default;

    const Group &get() const
    {
        static const Group unset;
        return m_group ? *m_group : unset;
    }
    Group &edit()
    {
        if (!m_group)
            m_group = std::make_unique<Group>();
        return *m_group;
    }

private:
    std::unique_ptr<Group> m_group;
};

} // namespace veyanimals
