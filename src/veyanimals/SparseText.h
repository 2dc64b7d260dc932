#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <utility>

namespace veyanimals {

// The short texts that records repeat by the hundred thousand (codes, sexes, flags, item letters),
// each held once. A pooled text is never changed nor freed while its pool lives, so records may
// point at it. The pool takes at most `capacity` texts, so that a file of ever new codes cannot
// grow it without limit; once full it pools no new text. The program keeps its records on one
// thread, and so does the pool: it takes no lock.
class ShortTextPool {
public:
    static constexpr qsizetype kLongest = 4;

    explicit ShortTextPool(int capacity);
    ~ShortTextPool();
    ShortTextPool(const ShortTextPool &) = delete;
    ShortTextPool &operator=(const ShortTextPool &) = delete;

    // The pooled text equal to text, pooled now if need be; nullptr for a blank or longer text,
    // or a new one the full pool cannot take.
    const QString *shared(QStringView text);
    int size() const { return m_size; }

    // The pool of every SparseText. It is never destroyed: records anywhere may point into it.
    static ShortTextPool &process();

private:
    struct Entry;

    int m_capacity;
    std::size_t m_mask;
    // Open addressing, at most half full, entries only ever added.
    std::unique_ptr<std::unique_ptr<const Entry>[]> m_slots;
    int m_size = 0;
};

// A text that most records leave blank: one pointer, the text kept apart only once one is set.
// Reads as the text it holds (a null text when blank; a blank text is never kept, as the
// language's strings know no null). A short text points into the process's ShortTextPool, so that
// the many records that hold the same code share it and a copy copies the pointer; a longer one
// (or a short one the full pool cannot take) is a text of its own, and a copy holds a copy of it.
class SparseText {
public:
    SparseText() = default;
    SparseText(const QString &text) { assign(text); }
    SparseText(const char *text) { assign(QString::fromUtf8(text)); }
    SparseText(const SparseText &other) : m_bits(other.copiedBits()) {}
    SparseText(SparseText &&other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
    SparseText &operator=(const SparseText &other)
    {
        if (this == &other)
            return *this;
        if (other.isPooled()) {
            release();
            m_bits = other.m_bits;
        } else {
            assign(other.text());
        }
        return *this;
    }
    SparseText &operator=(SparseText &&other) noexcept
    {
        if (this != &other) {
            release();
            m_bits = std::exchange(other.m_bits, 0);
        }
        return *this;
    }
    SparseText &operator=(const QString &text)
    {
        assign(text);
        return *this;
    }
    SparseText &operator=(const char *text) { return *this = QString::fromUtf8(text); }
    ~SparseText() { release(); }

    const QString &text() const { return m_bits ? *held() : blank(); }
    operator const QString &() const { return text(); }

    // The reading members of a text that records' fields are read with.
    bool isEmpty() const { return !m_bits; }
    bool isNull() const { return !m_bits; }
    qsizetype size() const { return text().size(); }
    qsizetype length() const { return text().size(); }
    QChar at(qsizetype i) const { return text().at(i); }
    QString trimmed() const { return text().trimmed(); }
    QString simplified() const { return text().simplified(); }
    QString toUpper() const { return text().toUpper(); }
    QString toLower() const { return text().toLower(); }
    QString left(qsizetype n) const { return text().left(n); }
    QString right(qsizetype n) const { return text().right(n); }
    QString mid(qsizetype position, qsizetype n = -1) const { return text().mid(position, n); }
    int toInt(bool *ok = nullptr) const { return text().toInt(ok); }
    double toDouble(bool *ok = nullptr) const { return text().toDouble(ok); }
    template <class... Args>
    bool startsWith(Args &&...args) const { return text().startsWith(std::forward<Args>(args)...); }
    template <class... Args>
    bool endsWith(Args &&...args) const { return text().endsWith(std::forward<Args>(args)...); }
    template <class... Args>
    bool contains(Args &&...args) const { return text().contains(std::forward<Args>(args)...); }
    template <class... Args>
    qsizetype indexOf(Args &&...args) const { return text().indexOf(std::forward<Args>(args)...); }
    template <class... Args>
    int compare(Args &&...args) const { return text().compare(std::forward<Args>(args)...); }
    template <class... Args>
    QStringList split(Args &&...args) const { return text().split(std::forward<Args>(args)...); }
    void clear() { release(); }

    template <class Other>
    friend bool operator==(const SparseText &a, const Other &b) { return a.text() == b; }
    template <class Other>
    friend bool operator!=(const SparseText &a, const Other &b) { return a.text() != b; }
    friend bool operator==(const SparseText &a, const SparseText &b) { return a.text() == b.text(); }
    friend bool operator!=(const SparseText &a, const SparseText &b) { return a.text() != b.text(); }
    friend QString operator+(const SparseText &a, const QString &b) { return a.text() + b; }
    friend QString operator+(const QString &a, const SparseText &b) { return a + b.text(); }
    friend QString operator+(const SparseText &a, const SparseText &b) { return a.text() + b.text(); }

private:
    // The low bit of the pointer marks a pooled text (a QString's address is even).
    static constexpr std::uintptr_t kPooled = 1;

    static const QString &blank()
    {
        static const QString none;
        return none;
    }
    bool isPooled() const { return (m_bits & kPooled) != 0; }
    const QString *held() const { return reinterpret_cast<const QString *>(m_bits & ~kPooled); }
    QString *owned() const { return m_bits && !isPooled() ? reinterpret_cast<QString *>(m_bits) : nullptr; }
    void release()
    {
        delete owned();
        m_bits = 0;
    }
    std::uintptr_t copiedBits() const;
    void assign(const QString &text);

    // 0 when blank; else the address of the text held, its own or (marked) a pooled one.
    std::uintptr_t m_bits = 0;
};

static_assert(sizeof(SparseText) == sizeof(void *), "a SparseText is one pointer");
static_assert(alignof(QString) > 1, "the low bit of a QString's address marks a pooled text");

} // namespace veyanimals
