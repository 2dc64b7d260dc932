/*
 * Settles which shared objects an instance's code works on. The getters ending in Object look in
 * the instance's own set first and in program() second, on every call, so an instance without its
 * own object follows whatever the program holds at that moment. g(), fp() and pf() build on them
 * and raise an error instead of returning null.
 */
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

// The copy gets its own set, so a later hand-over to one leaves the other alone, though both point
// to the same shared objects.
LibraryObject::LibraryObject(const LibraryObject &other)
    : m_handed(other.m_handed ? std::make_unique<HandedOver>(*other.m_handed) : nullptr)
{
}

LibraryObject &LibraryObject::operator=(const LibraryObject &other)
{
    if (this != &other)
        m_handed = other.m_handed ? std::make_unique<HandedOver>(*other.m_handed) : nullptr;
    return *this;
}

LibraryObject::~LibraryObject() = default;

LibraryObject::HandedOver &LibraryObject::handed()
{
    if (!m_handed)
        m_handed = std::make_unique<HandedOver>();
    return *m_handed;
}

const std::shared_ptr<LibraryObject> &LibraryObject::employeeList() const
{
    // Returned by reference, so the empty pointer has to outlive the call.
    static const std::shared_ptr<LibraryObject> none;
    return m_handed ? m_handed->employeeList : none;
}

std::shared_ptr<Declarations> LibraryObject::gObject() const
{
    // The fallback is per object: after Setfp alone, m_handed exists but g still comes from
    // program().
    return m_handed && m_handed->g ? m_handed->g : program().g;
}
std::shared_ptr<FileAndPath> LibraryObject::fpObject() const
{
    return m_handed && m_handed->fp ? m_handed->fp : program().fp;
}
std::shared_ptr<PublicFunctions> LibraryObject::pfObject() const
{
    return m_handed && m_handed->pf ? m_handed->pf : program().pf;
}
std::shared_ptr<clsActiveReportsFunctions> LibraryObject::arFuncsObject() const
{
    return m_handed && m_handed->arFuncs ? m_handed->arFuncs : program().ARFuncs;
}

Declarations &LibraryObject::g() const { return required(gObject(), "g"); }
FileAndPath &LibraryObject::fp() const { return required(fpObject(), "fp"); }
PublicFunctions &LibraryObject::pf() const { return required(pfObject(), "pf"); }


} // namespace vey
