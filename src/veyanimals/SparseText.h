#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

namespace veyanimals {

// A text that most records leave blank: one pointer, the text kept apart only once one is set.
// Reads as the text it holds (a null text when blank; a blank text is never kept, as the
// language's strings know no null); a copy holds a copy of it.
class SparseText {
public:
    SparseText() = default;
    SparseText(const QString &text) { *this = text; }
    SparseText(const char *text) { *this = QString::fromUtf8(text); }
    SparseText(const SparseText &other) : m_text(other.m_text ? std::make_unique<QString>(*other.m_text) : nullptr) {}
    SparseText(SparseText &&) noexcept = default;
    SparseText &operator=(const SparseText &other)
    {
        if (this != &other)
            *this = other.text();
        return *this;
    }
    SparseText &operator=(SparseText &&) noexcept = default;
    SparseText &operator=(const QString &text)
    {
        if (text.isEmpty())
            m_text.reset();
        else if (m_text)
            *m_text = text;
        else
            m_text = std::make_unique<QString>(text);
        return *this;
    }
    SparseText &operator=(const char *text) { return *this = QString::fromUtf8(text); }
    ~SparseText() = default;

    const QString &text() const { return m_text ? *m_text : blank(); }
    operator const QString &() const { return text(); }

    // The reading members of a text that records' fields are read with.
    bool isEmpty() const { return !m_text; }
    bool isNull() const { return !m_text; }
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
    void clear() { m_text.reset(); }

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
    static const QString &blank()
    {
        static const QString none;
        return none;
    }
    std::unique_ptr<QString> m_text;
};

} // namespace veyanimals
