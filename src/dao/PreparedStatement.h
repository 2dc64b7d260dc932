#pragma once

#include "dao/Database.h"

#include <QString>
#include <memory>
#include <optional>

namespace dao {

class Statement;

// One statement (the text holds one) prepared once and run many times with fresh parameters, for a run of writes
// such as filling a work table row by row. Each run behaves as Database::execute with the same
// text and parameters (records affected included); the text is compiled only once.
//
//   dao::PreparedStatement insert(db, "INSERT INTO T (A, B) VALUES (?, ?)");
//   for (const Row &row : rows)
//       insert.execute({row.a, row.b});
class PreparedStatement {
public:
    PreparedStatement(Database &db, const QString &sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    long execute(const Params &params); // rows changed

    // As execute with the values as Variants, without making the list: numbers, texts, dates,
    // Variants, and optional values whose absence binds Null.
    template <class... Values>
    long executeWith(const Values &...values)
    {
        if (!ready(static_cast<int>(sizeof...(Values))))
            return finish(0);
        int index = 0;
        (bindValue(++index, values), ...);
        return finish(run());
    }

private:
    // False when the text holds no statement; raises as execute does before its first step.
    bool ready(int given);
    long run();
    long finish(long changed);
    void bindValue(int index, const vb::Variant &value);
    template <class T>
    void bindValue(int index, const std::optional<T> &value)
    {
        bindValue(index, value ? vb::Variant(*value) : vb::Variant::null());
    }

    Database &m_db;
    std::unique_ptr<Statement> m_statement;
};

} // namespace dao
