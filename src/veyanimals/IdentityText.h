#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <utility>

namespace veyanimals {

// An identity of an animal (its ear tag, EID or second EID): a text like any other, which also
// counts the changes made to it once the animal stands in a collection that looks animals up by
// identity, so that the collection's index is brought up to date before it answers again.
// Everything that changes the text goes through the members below.
class IdentityText : public QString {
public:
    IdentityText() = default;
    IdentityText(const QString &text) : QString(text) {}
    IdentityText(QString &&text) noexcept : QString(std::move(text)) {}
    IdentityText(const char *text) : QString(QString::fromUtf8(text)) {}
    // A copy is a text of its own, in no collection yet.
    IdentityText(const IdentityText &other) : QString(other) {}
    IdentityText &operator=(const IdentityText &other) { return *this = static_cast<const QString &>(other); }
    IdentityText &operator=(const QString &text)
    {
        QString::operator=(text);
        return edited();
    }
    IdentityText &operator=(QString &&text) noexcept
    {
        QString::operator=(std::move(text));
        return edited();
    }
    IdentityText &operator=(const char *text) { return *this = QString::fromUtf8(text); }

    void clear()
    {
        QString::clear();
        edited();
    }
    void truncate(qsizetype position)
    {
        QString::truncate(position);
        edited();
    }
    void chop(qsizetype n)
    {
        QString::chop(n);
        edited();
    }
    void resize(qsizetype size)
    {
        QString::resize(size);
        edited();
    }
    template <class... Args>
    IdentityText &replace(Args &&...args)
    {
        QString::replace(std::forward<Args>(args)...);
        return edited();
    }
    template <class... Args>
    IdentityText &remove(Args &&...args)
    {
        QString::remove(std::forward<Args>(args)...);
        return edited();
    }
    template <class... Args>
    IdentityText &append(Args &&...args)
    {
        QString::append(std::forward<Args>(args)...);
        return edited();
    }
    template <class... Args>
    IdentityText &prepend(Args &&...args)
    {
        QString::prepend(std::forward<Args>(args)...);
        return edited();
    }
    template <class... Args>
    IdentityText &insert(Args &&...args)
    {
        QString::insert(std::forward<Args>(args)...);
        return edited();
    }
    template <class... Args>
    IdentityText &fill(Args &&...args)
    {
        QString::fill(std::forward<Args>(args)...);
        return edited();
    }
    template <class Arg>
    IdentityText &operator+=(Arg &&arg)
    {
        QString::operator+=(std::forward<Arg>(arg));
        return edited();
    }
    void swap(QString &other) noexcept
    {
        QString::swap(other);
        edited();
    }

    // Read-only access to the characters: a change through them would go uncounted.
    const QChar operator[](qsizetype i) const { return at(i); }
    const QChar *data() const { return constData(); }
    const_iterator begin() const { return QString::begin(); }
    const_iterator end() const { return QString::end(); }

    // Changes made to identities of filed animals, ever (the indexes compare it with the count
    // they last saw).
    static std::uint64_t editCount() { return s_edits.load(std::memory_order_relaxed); }

private:
    friend class CAnimals;
    IdentityText &edited()
    {
        if (m_filed)
            s_edits.fetch_add(1, std::memory_order_relaxed);
        return *this;
    }

    bool m_filed = false; // set once an index has read it
    static inline std::atomic<std::uint64_t> s_edits{0};
};

} // namespace veyanimals
