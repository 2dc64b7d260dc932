#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace veyanimals {

// What a collection that looks animals up by identity shares with the animals it has filed: an
// animal whose identity changes marks it, and the collection files its animals anew before it
// answers again. It goes with its collection; an animal keeps only a weak hold on it.
struct IdentityLedger {
    bool edited = false;
};

// An animal's identities (ear tag, EID, second EID), which only the setters change, and the
// ledgers of the collections that have filed it, which each change marks. A copy holds the same
// texts in no collection; an assignment is a change like any other.
class AnimalIdentities {
public:
    enum Field { kEarTag, kEID, kEID2, kFields };

    AnimalIdentities() = default;
    AnimalIdentities(const AnimalIdentities &other) : m_texts(other.m_texts) {}
    AnimalIdentities &operator=(const AnimalIdentities &other)
    {
        for (int field = 0; field < kFields; ++field)
            set(static_cast<Field>(field), other.text(static_cast<Field>(field)));
        return *this;
    }
    ~AnimalIdentities() = default;

    const QString &text(Field field) const { return m_texts[static_cast<std::size_t>(field)]; }
    void set(Field field, const QString &text)
    {
        m_texts[static_cast<std::size_t>(field)] = text;
        tell();
    }

    // The collection's ledger is told of this animal's changes from now on.
    void fileWith(const std::shared_ptr<IdentityLedger> &ledger)
    {
        if (told(m_first, ledger))
            return;
        if (m_first.expired()) {
            m_first = ledger;
            return;
        }
        if (!m_more)
            m_more = std::make_unique<std::vector<std::weak_ptr<IdentityLedger>>>();
        for (const auto &held : *m_more)
            if (told(held, ledger))
                return;
        std::erase_if(*m_more, [](const auto &held) { return held.expired(); });
        m_more->push_back(ledger);
    }

private:
    static bool told(const std::weak_ptr<IdentityLedger> &held, const std::shared_ptr<IdentityLedger> &ledger)
    {
        return !held.owner_before(ledger) && !ledger.owner_before(held) && !held.expired();
    }
    void tell() const
    {
        if (const auto ledger = m_first.lock())
            ledger->edited = true;
        if (m_more)
            for (const auto &held : *m_more)
                if (const auto ledger = held.lock())
                    ledger->edited = true;
    }

    std::array<QString, kFields> m_texts;
    // Nearly every animal stands in one such collection at most: the first ledger is held in
    // place, any others apart.
    std::weak_ptr<IdentityLedger> m_first;
    std::unique_ptr<std::vector<std::weak_ptr<IdentityLedger>>> m_more;
};

} // namespace veyanimals
