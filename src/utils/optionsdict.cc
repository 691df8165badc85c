#include "utils/optionsdict.h"

#include <cstdint>

#include "utils/exception.h"
#include "utils/strings.h"

namespace tyxlab {

OptionKey::OptionKey(const OptionId& id) : text(std::to_string(reinterpret_cast<intptr_t>(&id))) {}

const OptionsDict& OptionsDict::GetSubdict(const std::string& name) const {
  const auto found = subdicts_.find(name);
  if (found == subdicts_.end()) throw Exception("Subdictionary not found: " + name);
  return found->second;
}

OptionsDict* OptionsDict::GetMutableSubdict(const std::string& name) {
  return const_cast<OptionsDict*>(&GetSubdict(name));
}

OptionsDict* OptionsDict::AddSubdict(const std::string& name) {
  const auto [entry, is_new] = subdicts_.try_emplace(name, this);
  if (!is_new) throw Exception("Subdictionary already exists: " + name);
  return &entry->second;
}

std::vector<std::string> OptionsDict::ListSubdicts() const {
  std::vector<std::string> names;
  for (const auto& [name, subdict] : subdicts_) names.push_back(name);
  return names;
}

// An insertion keeps the value that is there already, so the order is that of a lookup.
void OptionsDict::CopyVisibleValues(const OptionsDict& source) {
  for (const OptionsDict* dict = &source; dict; dict = dict->parent_) {
    for (const OptionsDict* alias : dict->aliases_) {
      const auto copy = [&]<typename T>(const TypeDict<T>& values) {
        Values<T>().insert(values.begin(), values.end());
      };
      std::apply([&](const auto&... values) { (copy(values), ...); }, alias->values_);
    }
  }
}

void OptionsDict::CheckAllOptionsRead(const std::string& prefix) const {
  const std::string path = prefix.empty() ? "" : prefix + '.';
  const auto check = [&path](const auto& values, const char* kind) {
    for (const auto& [key, slot] : values) {
      if (!slot.used) throw Exception(StrCat("Unknown ", kind, " option: ", path, key));
    }
  };
  check(Values<bool>(), "boolean");
  check(Values<int>(), "integer");
  check(Values<float>(), "floating point");
  check(Values<std::string>(), "string");
  for (const auto& [name, subdict] : subdicts_) subdict.CheckAllOptionsRead(path + name);
}

void OptionsDict::MarkAllRead() const {
  const auto mark = [](const auto& values) {
    for (const auto& [key, slot] : values) slot.used = true;
  };
  std::apply([&](const auto&... values) { (mark(values), ...); }, values_);
  for (const auto& [name, subdict] : subdicts_) subdict.MarkAllRead();
}

void OptionsDict::ThrowMissing(const OptionKey& key) {
  throw Exception("Key [" + key.text + "] was not set in options.");
}

void OptionsDict::ThrowNotGiven(const OptionId& id) {
  throw Exception(StrCat("The flag --", id.long_flag, " must be specified."));
}

}  // namespace tyxlab
