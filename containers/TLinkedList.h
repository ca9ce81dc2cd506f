// A doubly linked list of value nodes, each node allocated on its own and
// owned by the list.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "containers/TStorage.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"

class MvBin;

template <class T>
class TDLinkedListNode {
public:
  // A value-initialised value (zero for plain types) and null links.
  TDLinkedListNode() : value(), next(nullptr), prev(nullptr) {}
  explicit TDLinkedListNode(const T& v) : value(v), next(nullptr), prev(nullptr) {}
  virtual ~TDLinkedListNode() {}

  TDLinkedListNode(const TDLinkedListNode&) = delete;
  TDLinkedListNode& operator=(const TDLinkedListNode&) = delete;

  T value;
  TDLinkedListNode* next;
  TDLinkedListNode* prev;
};

template <class T>
class TDLinkedList {
public:
  typedef TDLinkedListNode<T> Node;

  TDLinkedList() : head(nullptr), tail(nullptr), count(0) {}

  TDLinkedList(const TDLinkedList& source) : head(nullptr), tail(nullptr), count(0) {
    CopyFrom(source);
  }

  TDLinkedList(TDLinkedList&& source) noexcept
      : head(source.head), tail(source.tail), count(source.count) {
    source.head = nullptr;
    source.tail = nullptr;
    source.count = 0;
  }

  TDLinkedList& operator=(const TDLinkedList& source) {
    if (this == &source) return *this;
    RemoveAll();
    CopyFrom(source);
    return *this;
  }

  TDLinkedList& operator=(TDLinkedList&& source) noexcept {
    if (this == &source) return *this;
    RemoveAll();
    head = source.head;
    tail = source.tail;
    count = source.count;
    source.head = nullptr;
    source.tail = nullptr;
    source.count = 0;
    return *this;
  }

  virtual ~TDLinkedList() { RemoveAll(); }

  // Appends a node holding a copy of value.
  void AddTail(const T& value) { Link(NewNode(&value)); }

  // The value of node i counted from the head. A bad index logs a warning;
  // a negative one then yields the head's value, any other (and any index
  // of an empty list) a reset scratch value.
  T& operator[](int i) {
    if (i < 0 || i >= count) {
      mvLogPrintf("WARNING: Accessed TDLinkedList out of bounds %i/%i", i, count);
      if (i < 0 && head) return head->value;
      return mvScratchElement<T>();
    }
    Node* node = head;
    while (i-- > 0) node = node->next;
    return node->value;
  }

  // Unlinks and destroys a node of this list.
  void Remove(Node* node) {
    if (!node) return;
    if (node->prev) {
      node->prev->next = node->next;
    } else {
      head = node->next;
    }
    if (node->next) {
      node->next->prev = node->prev;
    } else {
      tail = node->prev;
    }
    DeleteNode(node);
    --count;
  }

  // Removes the first node whose value equals value.
  void Remove(const T& value) {
    for (Node* node = head; node; node = node->next) {
      if (node->value == value) {
        Remove(node);
        return;
      }
    }
  }

  bool Contains(const T& value) const {
    for (const Node* node = head; node; node = node->next) {
      if (node->value == value) return true;
    }
    return false;
  }

  void RemoveAll() {
    while (head) Remove(head);
  }

  int GetCount() const { return count; }
  Node* GetHead() const { return head; }
  Node* GetTail() const { return tail; }

  // Saves or loads the archive form; include core/MvBin.h to use it.
  void Serialize(MvBin& bin);

private:
  // A node from mvMalloc holding a copy of value (or a value-initialised
  // one); the process ends when memory is exhausted.
  static Node* NewNode(const T* value) {
    void* memory = mvMalloc(sizeof(Node));
    if (!memory) {
      mvLogPrintf("WARNING: Failed to allocate %i bytes for new node in doubly linked list",
                  static_cast<int>(sizeof(Node)));
      mvLogFatalExit();
    }
    return value ? new (memory) Node(*value) : new (memory) Node();
  }

  static void DeleteNode(Node* node) {
    node->~Node();
    mvFree(node);
  }

  void Link(Node* node) {
    node->prev = tail;
    if (tail) {
      tail->next = node;
    } else {
      head = node;
    }
    tail = node;
    ++count;
  }

  void CopyFrom(const TDLinkedList& source) {
    for (const Node* node = source.head; node; node = node->next) AddTail(node->value);
  }

  Node* head;
  Node* tail;
  int32_t count;
};
