#include "vb/Dictionary.h"

#include <QHash>

namespace vb {

namespace {
enum KeyKind { EmptyKey, NullKey, NumberKey, BooleanKey, DateKey, TextKey };
}

DictionaryKey dictionaryKey(const Variant &key, CompareMode mode)
{
    DictionaryKey id;
    switch (key.type()) {
    case VarType::Empty: id.kind = EmptyKey; break;
    case VarType::Null: id.kind = NullKey; break;
    case VarType::Boolean:
        id.kind = BooleanKey;
        id.number = key.toDouble();
        break;
    case VarType::Date:
        id.kind = DateKey;
        id.number = key.toDate().serial;
        break;
    case VarType::String:
        id.kind = TextKey;
        id.text = mode == CompareMode::Text ? key.stringValue().toCaseFolded() : key.stringValue();
        break;
    default:
        id.kind = NumberKey;
        id.number = key.toDouble();
        break;
    }
    if (id.number == 0)
        id.number = 0; // one key for 0 and -0
    return id;
}

std::size_t DictionaryKeyHash::operator()(const DictionaryKey &key) const
{
    return qHashMulti(0, key.kind, key.number, key.text);
}

} // namespace vb
