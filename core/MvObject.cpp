/*
 * Implements name-based type records and the root object class. dtiClass::IsA walks a record's
 * parent chain comparing names. Each object class's SafeCast, IsA and IsAExactly go through its
 * static Type record, so a cast succeeds when some record up that chain carries the requested
 * name. MvObject keeps a name, a destroyed flag and a reserved field, which it copies and
 * archives, and its destructor marks it destroyed. The two subsystem bases get their out-of-line
 * destructors here.
 */
#include "core/MvObject.h"

#include "core/MvBin.h"

// ---- dtiClass ----------------------------------------------------------------

dtiClass& dtiClass::operator=(const dtiClass& other) {
  name = other.name;
  parent = other.parent;
  return *this;
}

dtiClass::~dtiClass() {}

const char* dtiClass::GetName() const { return name; }

bool dtiClass::SetName(const char* className) {
  if (!className) return false;
  name = className;
  return true;
}

dtiClass* dtiClass::GetParent() const { return parent; }

bool dtiClass::SetParent(dtiClass* parentType) {
  parent = parentType;
  return false;
}

bool dtiClass::IsA(const dtiClass* other) const {
  if (!other || !other->name) return false;
  // The comparison of IsEqualTo, made here for the whole chain: most casts
  // fail, and names differ within their first few characters.
  const char* wanted = other->name;
  for (const dtiClass* record = this; record; record = record->GetParent()) {
    const char* a = record->name;
    // A record without a name is passed over, and the walk goes on to its parent instead of
    // ending.
    if (!a) continue;
    // Records made from the same literal share its address, which settles the match without
    // comparing characters.
    if (a == wanted) return true;
    const char* b = wanted;
    while (*a == *b && *a != '\0') {
      ++a;
      ++b;
    }
    // The loop stops at the first difference or at the end of a, so the names match only when both
    // ended together: "MvObject" against "MvObjectX" fails and the walk moves on to the parent.
    if (*a == *b) return true;
  }
  return false;
}

// Unlike IsA, this looks at this record alone and never at its parents.
bool dtiClass::IsAExactly(const dtiClass* other) const { return IsEqualTo(other); }

bool dtiClass::IsEqualTo(const dtiClass* other) const {
  if (!other || !name || !other->name) return false;
  const char* a = name;
  const char* b = other->name;
  while (*a == *b) {
    if (*a == '\0') return true;
    ++a;
    ++b;
  }
  return false;
}

// ---- MvObject ----------------------------------------------------------------

dtiClass MvObject::Type("MvObject", nullptr);

MvObject::MvObject() : reserved(0), destroyed(false), name("Unknown") {}

MvObject::MvObject(const MvObject& other)
    : reserved(other.reserved), destroyed(other.destroyed), name(other.name) {}

MvObject& MvObject::operator=(const MvObject& other) {
  reserved = other.reserved;
  destroyed = other.destroyed;
  name = other.name;
  return *this;
}

MvObject::~MvObject() { MvObject::Destroy(); }

void MvObject::Serialize(MvBin& bin) {
  bin << reserved;
  bin << destroyed;
  name.Serialize(bin);
}

MvBin& operator<<(MvBin& bin, MvObject& object) {
  object.Serialize(bin);
  return bin;
}

// The root's own record is consulted, so on a plain MvObject only a record named "MvObject" casts.
void* MvObject::SafeCast(const dtiClass* type) { return Type.IsA(type) ? this : nullptr; }

bool MvObject::Init() { return true; }

void MvObject::Step(float seconds) {}

void MvObject::Destroy() { destroyed = true; }

bool MvObject::IsValid() const { return !destroyed; }

bool MvObject::IsA(dtiClass type) { return SafeCast(&type) != nullptr; }

bool MvObject::IsAExactly(dtiClass type) { return Type.IsAExactly(&type); }

// A null from c_str is turned into "", so callers can always print the result.
const char* MvObject::GetName() const {
  const char* text = name.c_str();
  return text ? text : "";
}

void MvObject::SetName(const MvStringT<char>& newName) { name = newName; }

// ---- MvSubSystem, MvWindowBase -------------------------------------------------

MvSubSystem::~MvSubSystem() {}

MvWindowBase::~MvWindowBase() {}
