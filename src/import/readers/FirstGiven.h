#pragma once

// What a file gave each key first, and on which line. A later line giving the key the same value
// reads as the first did; one giving it another value is named against the first, which stands.

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

namespace import::readers {

template <typename Value>
class FirstGiven {
public:
    using First = std::pair<Value, std::int32_t>; // the value and its line

    // The first line's value and number where the key was given before with another value;
    // nothing where the key is new (the line's value now stands for it) or given alike again.
    std::optional<First> otherThan(const QString &key, const Value &value, std::int32_t lineNumber)
    {
        const auto first = m_first.constFind(key);
        if (first == m_first.constEnd()) {
            m_first.insert(key, {value, lineNumber});
            return std::nullopt;
        }
        if (first->first == value)
            return std::nullopt;
        return *first;
    }

private:
    QHash<QString, First> m_first;
};

} // namespace import::readers
