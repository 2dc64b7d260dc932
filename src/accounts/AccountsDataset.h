#pragma once

#include "dao/Recordset.h"

#include <QString>
#include <memory>

namespace dao {
class Database;
}
namespace vey {
class Declarations;
class PublicFunctions;
} // namespace vey
namespace veyaccounts {
class CValuation;
}

// What the accounts and stock routines share: the program-wide objects, the open dataset, the
// CONTROL row and the valuation class of the accounts library.
namespace accounts {

vey::Declarations &g();
vey::PublicFunctions &pf();
// The open dataset; error 91 naming the procedure when none is open.
dao::Database &dataset(const char *procedure);
// The CONTROL row, updatable: g.g_rsControl when the program keeps one open, else a fresh one.
dao::Recordset controlRow();
// The program keeps an updatable CONTROL recordset open (controlRow then gives it).
bool programControlRowOpen();
// Cancels an edit or addition the recordset still has pending when the scope ends (after an
// error), so that a shared CONTROL recordset is left usable.
class PendingEditGuard {
public:
    explicit PendingEditGuard(dao::Recordset &rs) : m_rs(rs) {}
    ~PendingEditGuard();
    PendingEditGuard(const PendingEditGuard &) = delete;
    PendingEditGuard &operator=(const PendingEditGuard &) = delete;

private:
    dao::Recordset &m_rs;
};
// Gives each Null column of the row being added or edited (those whose name starts with the
// prefix, every one when it is empty) the neutral value of its kind: "" for text, 0 for numbers
// and amounts, False for Yes/No. Dates stay Null.
void giveNeutralValues(dao::Recordset &rs, const QString &prefix = {});
// A new instance of the accounts library's valuation class (released by the caller's return).
std::shared_ptr<veyaccounts::CValuation> loadValuation();

} // namespace accounts
