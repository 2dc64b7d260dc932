#pragma once

#include "dao/Database.h"

#include <QString>
#include <memory>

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

private:
    Database &m_db;
    std::unique_ptr<Statement> m_statement;
};

} // namespace dao
