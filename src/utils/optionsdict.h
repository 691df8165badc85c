// The dictionary from which every component reads its settings. It keeps bools, ints, floats and
// strings apart and never converts between them. A lookup asks the dictionary's aliases in order,
// the first being the dictionary itself, and then its parent. It marks the value it finds as read,
// so that settings which nobody wanted can be reported.
//
// A copy keeps the alias list of its source, and so is a view: lookups answer from the source and
// mark its values. A dictionary must not outlive its parent, its aliases or its source.
//
// There is no lock. Any number of threads may look values up while none changes a dictionary.

#pragma once

#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "utils/optionid.h"

namespace tyxlab {

template <typename T>
concept OptionValue = std::same_as<T, bool> || std::same_as<T, int> || std::same_as<T, float> ||
    std::same_as<T, std::string>;

// What a value is stored under: a name from an option string, or a declared option's identity.
struct OptionKey {
  OptionKey(const char* name) : text(name) {}
  OptionKey(std::string name) : text(std::move(name)) {}
  OptionKey(const OptionId& id);

  std::string text;
};

class OptionsDict {
 public:
  explicit OptionsDict(const OptionsDict* parent = nullptr) : parent_(parent), aliases_{this} {}

  // Throws an Exception when no dictionary holds the key.
  template <OptionValue T>
  T Get(const OptionKey& key) const {
    const auto* slot = Find<T>(key);
    if (!slot) ThrowMissing(key);
    return slot->Read();
  }

  template <TypedOptionId Id>
  typename Id::ValueType Get(const Id& id) const {
    return Get<typename Id::ValueType>(OptionKey(id));
  }

  template <OptionValue T>
  T GetOrDefault(const OptionKey& key, const T& default_value) const {
    const auto* slot = Find<T>(key);
    return slot ? slot->Read() : default_value;
  }

  // Stores a value in this dictionary, as not yet read.
  template <OptionValue T>
  void Set(const OptionKey& key, const T& value) {
    auto& slot = Values<T>()[key.text];
    slot.value = value;
    slot.used = false;
  }

  template <TypedOptionId Id>
  void Set(const Id& id, const typename Id::ValueType& value) {
    Set<typename Id::ValueType>(OptionKey(id), value);
  }

  // This dictionary's own value, created if need be and marked as read.
  template <OptionValue T>
  T& GetMutable(const OptionKey& key) {
    auto& slot = Values<T>()[key.text];
    slot.used = true;
    return slot.value;
  }

  // True when no dictionary below the root, which holds the defaults, has the key.
  template <OptionValue T>
  bool IsDefault(const OptionKey& key) const {
    for (const OptionsDict* dict = this; dict->parent_; dict = dict->parent_) {
      if (dict->FindInAliases<T>(key)) return false;
    }
    return true;
  }

  // Throws an Exception unless this dictionary itself holds the option, as it does a given flag.
  template <TypedOptionId Id>
  void EnsureExists(const Id& id) const {
    if (!Values<typename Id::ValueType>().contains(OptionKey(id).text)) ThrowNotGiven(id);
  }

  bool HasSubdict(const std::string& name) const { return subdicts_.contains(name); }
  // Both throw an Exception when there is no such sub-dictionary.
  const OptionsDict& GetSubdict(const std::string& name) const;
  OptionsDict* GetMutableSubdict(const std::string& name);
  // Throws an Exception when the name is taken. A sub-dictionary never moves.
  OptionsDict* AddSubdict(const std::string& name);
  // In ascending order of bytes.
  std::vector<std::string> ListSubdicts() const;

  void AddAliasDict(const OptionsDict* dict) { aliases_.push_back(dict); }

  // Adds, as this dictionary's own, every value that a lookup in `source` would find. Unlike a
  // view, they can be read while the source changes.
  void CopyVisibleValues(const OptionsDict& source);

  // Parses settings and groups, such as "threads=2,(backend=blas),gpu(backend=opencl)", into this
  // dictionary. Groups become sub-dictionaries, the unnamed ones "[0]", "[1]" and so on.
  void AddSubdictFromString(std::string_view text);

  // Throws an Exception for the first value, here or in a sub-dictionary, that was never read. The
  // message names it by its path, which starts with the prefix.
  void CheckAllOptionsRead(const std::string& prefix) const;

  // Marks every value, here and in the sub-dictionaries, as read, for settings ignored on purpose.
  void MarkAllRead() const;

 private:
  // Set by lookups, which may run on several threads.
  class ReadMark {
   public:
    ReadMark(bool set = false) : set_(set) {}
    ReadMark(const ReadMark& other) : set_(other) {}
    void operator=(const ReadMark& other) { set_.store(other, std::memory_order_relaxed); }
    operator bool() const { return set_.load(std::memory_order_relaxed); }

   private:
    std::atomic<bool> set_;
  };

  // A value with its read mark.
  template <typename T>
  struct V {
    const T& Read() const {
      used = true;
      return value;
    }

    mutable ReadMark used;
    T value{};
  };

  template <typename T>
  using TypeDict = std::map<std::string, V<T>>;

  template <typename T>
  TypeDict<T>& Values() {
    return std::get<TypeDict<T>>(values_);
  }

  template <typename T>
  const TypeDict<T>& Values() const {
    return std::get<TypeDict<T>>(values_);
  }

  template <typename T>
  const V<T>* FindInAliases(const OptionKey& key) const {
    for (const OptionsDict* alias : aliases_) {
      const TypeDict<T>& values = alias->Values<T>();
      if (const auto found = values.find(key.text); found != values.end()) return &found->second;
    }
    return nullptr;
  }

  template <typename T>
  const V<T>* Find(const OptionKey& key) const {
    for (const OptionsDict* dict = this; dict; dict = dict->parent_) {
      if (const V<T>* slot = dict->FindInAliases<T>(key)) return slot;
    }
    return nullptr;
  }

  [[noreturn]] static void ThrowMissing(const OptionKey& key);
  [[noreturn]] static void ThrowNotGiven(const OptionId& id);

  std::tuple<TypeDict<bool>, TypeDict<int>, TypeDict<float>, TypeDict<std::string>> values_;
  const OptionsDict* parent_;
  std::map<std::string, OptionsDict> subdicts_;
  std::vector<const OptionsDict*> aliases_;
};

}  // namespace tyxlab
