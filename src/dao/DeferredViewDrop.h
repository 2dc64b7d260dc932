#pragma once

#include <QString>
#include <QStringMatcher>
#include <vector>

namespace dao {

// A stored query dropped inside a transaction stays in the dataset, hidden, until something
// could tell: a statement naming it or reading the schema, or the commit. When it is made again
// with the same text before that, nothing has changed. Some queries are dropped and made again
// for every animal a run writes, and each real change of the schema makes every compiled
// statement of the connection compile again.
//
// What callers see follows the transaction levels (savepoints): each entry says, from its level
// on, whether the view is hidden (dropped to callers, still in the dataset with that text) or
// shown (the dataset is as callers see it: made again, or dropped for real). Levels released
// into their outer one hand it their entry; levels rolled back are forgotten with theirs. One
// view at a time. Internal to the dataset layer (Database).
class DeferredViewDrop {
public:
    bool active() const { return !m_entries.empty(); }
    const QString &name() const { return m_name; }
    const QStringMatcher &nameMatcher() const { return m_nameMatcher; } // without regard to case
    bool hidesAny() const { return active() && m_entries.back().hidden; }
    bool hides(const QString &name) const;
    // The text the hidden view has in the dataset.
    const QString &hiddenSql() const { return m_entries.back().createSql; }
    // Whether a drop of the view can wait (else it is done at once).
    bool canDefer(const QString &name) const;

    void hide(const QString &name, const QString &createSql, int level); // dropped at level
    void show(int level);       // made again as it was, or dropped for real, at level
    void released(int level);   // level is merged into level - 1
    void rolledBack(int level); // the levels above level are undone
    void clear();

private:
    struct Entry {
        int level;
        bool hidden;
        QString createSql;
    };
    void push(Entry entry);

    QString m_name;
    QStringMatcher m_nameMatcher;
    std::vector<Entry> m_entries;
};

} // namespace dao
