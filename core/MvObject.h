// The run-time type records of the system (dtiClass), the root object class
// (MvObject) and the two abstract bases of the pluggable subsystems
// (MvSubSystem, MvWindowBase).
//
// The order of the virtual operations in these classes is a binary contract:
// the engine, the game libraries and the plug-ins are built from these
// headers and call each other through the virtual tables. Never reorder,
// insert or remove a virtual operation here.
//
// Types are identified by name, not by record address: two records with the
// same name stand for the same class, also across separately loaded
// libraries.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "platform/win32/win32_types.h"

class MvBin;

// The run-time type record of one class: its name and its parent's record.
// The name is stored as a pointer and never copied or owned; it must live as
// long as the record (class records use string literals).
class dtiClass {
public:
  // No name, no parent. A record without a name matches no record.
  constexpr dtiClass() : name(nullptr), parent(nullptr) {}
  // constexpr so that the static records of every library are constant-
  // initialised: they are complete before any code of the library runs, in
  // whatever order the libraries and their translation units initialise.
  constexpr dtiClass(const char* className, dtiClass* parentType) : name(className), parent(parentType) {}
  constexpr dtiClass(const dtiClass& other) : name(other.name), parent(other.parent) {}
  dtiClass& operator=(const dtiClass& other);

  virtual ~dtiClass();
  virtual const char* GetName() const;
  // Stores the pointer; false, with nothing stored, for null.
  virtual bool SetName(const char* className);
  virtual dtiClass* GetParent() const;
  // Stores the pointer; the result is always false.
  virtual bool SetParent(dtiClass* parentType);
  // True when this record or a record up its parent chain has other's name;
  // false for null.
  virtual bool IsA(const dtiClass* other) const;
  // True when other has this record's name; false for null.
  virtual bool IsAExactly(const dtiClass* other) const;

  // Byte-wise comparison of the two names, terminator included; false when
  // either record has no name or other is null.
  bool IsEqualTo(const dtiClass* other) const;

private:
  const char* name;
  dtiClass* parent;
};

// Declares the type-record members of a class derived (directly or not)
// from MvObject. Put it first in the class body; it leaves the following
// declarations public.
//   Class  - the class being declared
//   Parent - its C++ base class, available as Super so that Init, Destroy
//            and Serialize can call the parent's version
//
//   class MvStateMachine : public MvObject {
//     MV_DECLARE_CLASS(MvStateMachine, MvObject)
//     ...
//   };
#define MV_DECLARE_CLASS(Class, Parent)            \
public:                                            \
  typedef Parent Super;                            \
  static dtiClass Type;                            \
  void* SafeCast(const dtiClass* type) override;   \
  bool IsA(dtiClass type) override;                \
  bool IsAExactly(dtiClass type) override;

// Defines the members declared by MV_DECLARE_CLASS, in one source file of
// the class's library:
//   Class      - the class; its record is named after it
//   ParentType - the class whose record is the parent record; usually the
//                C++ base, except where a class's record deliberately names
//                another ancestor
//
//   MV_IMPLEMENT_CLASS(MvStateMachine, MvObject)
#define MV_IMPLEMENT_CLASS(Class, ParentType)                                          \
  dtiClass Class::Type(#Class, &ParentType::Type);                                     \
  void* Class::SafeCast(const dtiClass* type) { return Type.IsA(type) ? this : nullptr; } \
  bool Class::IsA(dtiClass type) { return SafeCast(&type) != nullptr; }                \
  bool Class::IsAExactly(dtiClass type) { return Type.IsAExactly(&type); }

// The root of the object classes: a name, a destroyed flag and a reserved
// field, with the life-cycle and archive operations every object has.
class MvObject {
public:
  // The record "MvObject", without parent.
  static dtiClass Type;

  // Valid, named "Unknown", reserved 0.
  MvObject();
  // Copy reserved, destroyed and name.
  MvObject(const MvObject& other);
  MvObject& operator=(const MvObject& other);

  // Runs MvObject::Destroy, then releases the name. Every derived class's
  // destructor likewise calls its own class's Destroy explicitly: from a
  // base destructor a virtual call no longer reaches the derived class.
  virtual ~MvObject();
  // reserved (4 bytes), destroyed (1 byte), then the name.
  virtual void Serialize(MvBin& bin);
  // This object when its class's record IsA type, else null.
  virtual void* SafeCast(const dtiClass* type);
  // Returns true.
  virtual bool Init();
  // Does nothing.
  virtual void Step(float seconds);
  // Marks the object destroyed. Every Destroy of the system must be safe to
  // run more than once: it releases, sets the pointer to null, empties the
  // list, and ends with Super::Destroy().
  virtual void Destroy();
  // True until Destroy has run.
  virtual bool IsValid() const;
  // Record operations taking the record by value: IsA is true when SafeCast
  // of the record gives an object; IsAExactly when the object's own class
  // record has the record's name. Every class redefines both (see
  // MV_DECLARE_CLASS).
  virtual bool IsA(dtiClass type);
  virtual bool IsAExactly(dtiClass type);

  // The name as a terminated text; "" when the name is empty.
  const char* GetName() const;
  void SetName(const MvStringT<char>& newName);

protected:
  int32_t reserved;
  bool destroyed;
  MvStringT<char> name;
};

// The archive form of every object: its virtual Serialize, so
// that a derived class's own form is used. Returns the stream so that calls
// chain; arrays and lists of objects stream their elements through it.
MvBin& operator<<(MvBin& bin, MvObject& object);

// Abstract base of the pluggable devices (render, audio, format parser,
// network) and of the window base.
class MvSubSystem {
public:
  MvSubSystem() : exited(false) {}
  MvSubSystem(const MvSubSystem& other) = default;
  MvSubSystem& operator=(const MvSubSystem& other) = default;

  virtual ~MvSubSystem();
  virtual bool Init() = 0;
  // Implementations set exited and do nothing when it is already set, so
  // that the exit runs once.
  virtual bool Exit() = 0;

protected:
  bool exited;
};

// The main-window interface, implemented by the window manager. All
// operations are pure; the order is that of the window manager's table.
class MvWindowBase : public MvSubSystem {
public:
  // No window, no focus.
  MvWindowBase() : handle(nullptr), hasFocus(false) {}
  MvWindowBase(const MvWindowBase& other) = default;
  MvWindowBase& operator=(const MvWindowBase& other) = default;

  ~MvWindowBase() override;
  // The first two operations are MvSubSystem's Init and Exit.
  bool Init() override = 0;
  bool Exit() override = 0;
  virtual bool MaximiseWindow() = 0;
  virtual bool RefreshWindow() = 0;
  virtual void SetPosition(HWND window, RECT* area) = 0;
  virtual RECT GetClientArea() = 0;
  virtual RECT GetDesktopArea() = 0;
  virtual uint32_t& WindowStyle() = 0;
  virtual uint32_t& Icon() = 0;
  virtual uint32_t& Menu() = 0;
  virtual uint32_t& ExitCode() = 0;
  virtual void GetMousePos(int& x, int& y) = 0;
  virtual void SetMousePos(int x, int y) = 0;
  virtual void CentreMouse() = 0;
  virtual char ScanCodeToASCII(int code) = 0;
  virtual MvStringT<char> GetOpenFileName(const char* filter) = 0;
  virtual void DoDialog(int resource, void* procedure) = 0;

  HWND GetHandle() const { return handle; }
  void SetHandle(HWND window) { handle = window; }
  void SetFocus(bool focus) { hasFocus = focus; }

protected:
  HWND handle;
  bool hasFocus;
};
