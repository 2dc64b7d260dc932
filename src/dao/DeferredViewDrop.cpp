#include "dao/DeferredViewDrop.h"

namespace dao {

bool DeferredViewDrop::hides(const QString &name) const
{
    return hidesAny() && name.compare(m_name, Qt::CaseInsensitive) == 0;
}

bool DeferredViewDrop::canDefer(const QString &name) const
{
    return !active() || name.compare(m_name, Qt::CaseInsensitive) == 0;
}

void DeferredViewDrop::hide(const QString &name, const QString &createSql, int level)
{
    if (!active()) {
        m_name = name;
        m_nameMatcher = QStringMatcher(name, Qt::CaseInsensitive);
    }
    push({level, true, createSql});
}

void DeferredViewDrop::show(int level) { push({level, false, QString()}); }

// An entry at the level of the top one takes its place; then an entry that says what the one
// below it says (or, at the bottom, that the dataset is as callers see it) goes.
void DeferredViewDrop::push(Entry entry)
{
    if (active() && m_entries.back().level == entry.level)
        m_entries.back() = std::move(entry);
    else
        m_entries.push_back(std::move(entry));
    while (active()) {
        const Entry &top = m_entries.back();
        const Entry *below = m_entries.size() > 1 ? &m_entries[m_entries.size() - 2] : nullptr;
        const bool says = below ? top.hidden == below->hidden && top.createSql == below->createSql : !top.hidden;
        if (!says)
            break;
        m_entries.pop_back();
    }
}

void DeferredViewDrop::released(int level)
{
    if (!active() || m_entries.back().level != level)
        return;
    Entry top = std::move(m_entries.back());
    m_entries.pop_back();
    top.level = level - 1;
    push(std::move(top));
}

void DeferredViewDrop::rolledBack(int level)
{
    while (active() && m_entries.back().level > level)
        m_entries.pop_back();
}

void DeferredViewDrop::clear()
{
    m_entries.clear();
    m_name.clear();
}

} // namespace dao
