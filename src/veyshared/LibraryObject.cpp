#include "veyshared/LibraryObject.h"

#include "vb/VbError.h"
#include "veyshared/Declarations.h"
#include "veyshared/FileAndPath.h"
#include "veyshared/ProgramObjects.h"
#include "veyshared/PublicFunctions.h"
#include "veyshared/clsActiveReportsFunctions.h"

namespace vey {

namespace {
template <class T>
T &required(const std::shared_ptr<T> &object, const char *name)
{
    if (!object)
        vb::raiseObjectNotSet(QString::fromLatin1(name));
    return *object;
}
} // namespace

LibraryObject::~LibraryObject() = default;

std::shared_ptr<Declarations> LibraryObject::gObject() const { return m_g ? m_g : program().g; }
std::shared_ptr<FileAndPath> LibraryObject::fpObject() const { return m_fp ? m_fp : program().fp; }
std::shared_ptr<PublicFunctions> LibraryObject::pfObject() const { return m_pf ? m_pf : program().pf; }
std::shared_ptr<clsActiveReportsFunctions> LibraryObject::arFuncsObject() const
{
    return m_arFuncs ? m_arFuncs : program().ARFuncs;
}

Declarations &LibraryObject::g() const { return required(gObject(), "g"); }
FileAndPath &LibraryObject::fp() const { return required(fpObject(), "fp"); }
PublicFunctions &LibraryObject::pf() const { return required(pfObject(), "pf"); }


} // namespace vey
