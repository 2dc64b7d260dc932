#pragma once

#include "veyanimals/KeyedCollection.h"

#include <QString>
#include <QStringList>
#include <utility>

namespace veyanimals {

// The key an animal carries as its Identifier (a line key such as "000725ID3", an ear tag's
// key): a text of up to 23 plain ASCII characters is kept in place, as the collections keep
// their keys, instead of a string of its own beside the animal (a Merge makes an animal per
// event line, each with a key of its own). Reads by value; a blank text reads as a null text.
class KeyText {
public:
    KeyText() = default;
    KeyText(const QString &text) : m_key(text) {}
    KeyText(const char *text) : m_key(QString::fromUtf8(text)) {}
    KeyText &operator=(const QString &text)
    {
        m_key = FiledKey(text);
        return *this;
    }
    KeyText &operator=(const char *text) { return *this = QString::fromUtf8(text); }

    QString text() const
    {
        QString held = m_key.text();
        return held.isEmpty() ? QString() : held;
    }
    operator QString() const { return text(); }

    // The reading members of a text that an animal's key is read with.
    bool isEmpty() const { return text().isEmpty(); }
    bool isNull() const { return isEmpty(); }
    qsizetype size() const { return text().size(); }
    QString trimmed() const { return text().trimmed(); }
    QString toUpper() const { return text().toUpper(); }
    QString toLower() const { return text().toLower(); }
    QString left(qsizetype n) const { return text().left(n); }
    QString right(qsizetype n) const { return text().right(n); }
    QString mid(qsizetype position, qsizetype n = -1) const { return text().mid(position, n); }
    template <class... Args>
    bool startsWith(Args &&...args) const { return text().startsWith(std::forward<Args>(args)...); }
    template <class... Args>
    QStringList split(Args &&...args) const { return text().split(std::forward<Args>(args)...); }
    void clear() { m_key = FiledKey(QString()); }

    template <class Other>
    friend bool operator==(const KeyText &a, const Other &b) { return a.text() == b; }
    template <class Other>
    friend bool operator!=(const KeyText &a, const Other &b) { return a.text() != b; }
    friend bool operator==(const KeyText &a, const KeyText &b) { return a.text() == b.text(); }
    friend bool operator!=(const KeyText &a, const KeyText &b) { return a.text() != b.text(); }
    friend QString operator+(const KeyText &a, const QString &b) { return a.text() + b; }
    friend QString operator+(const QString &a, const KeyText &b) { return a + b.text(); }

private:
    FiledKey m_key{QString()};
};

} // namespace veyanimals
