#pragma once

#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vb {

// A hash of a text's UTF-16 units, eight bytes at a step without a call into the library: for
// texts hashed once per record or statement. Each step is a bijection of the hash so far, so
// texts of one size that differ anywhere hash apart.
inline std::size_t textHash(QStringView text) noexcept
{
    constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15u;
    const char *at = reinterpret_cast<const char *>(text.utf16());
    std::size_t bytes = static_cast<std::size_t>(text.size()) * sizeof(char16_t);
    std::uint64_t hash = bytes;
    for (; bytes >= 8; bytes -= 8, at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        hash = (hash ^ word) * multiplier;
    }
    if (bytes > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, bytes);
        hash = (hash ^ word) * multiplier;
    }
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

} // namespace vb
