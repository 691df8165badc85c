// A thread-safe cache of immutable values under keys that are hashes already. When it is full, the
// oldest entry goes. A lookup returns a pin, which keeps the value readable without the lock: a
// value that is evicted while pinned waits on a side list for its last pin to go.

#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "utils/mutex.h"
#include "utils/zeroed_array.h"

namespace tyxlab {

template <typename V>
class HashKeyedCache;

// Empty when the lookup found nothing. It must not outlive its cache.
template <typename V>
class HashKeyedCachePin {
 public:
  HashKeyedCachePin() = default;
  HashKeyedCachePin(HashKeyedCachePin&& other) noexcept
      : cache_(other.cache_), key_(other.key_), value_(std::exchange(other.value_, nullptr)) {}
  HashKeyedCachePin& operator=(HashKeyedCachePin&& other) noexcept {
    HashKeyedCachePin taken(std::move(other));
    std::swap(cache_, taken.cache_);
    std::swap(key_, taken.key_);
    std::swap(value_, taken.value_);
    return *this;
  }
  ~HashKeyedCachePin() {
    if (value_) cache_->Unpin(key_, value_);
  }

  explicit operator bool() const { return value_ != nullptr; }
  const V& operator*() const { return *value_; }
  const V* operator->() const { return value_; }

 private:
  friend class HashKeyedCache<V>;

  HashKeyedCachePin(HashKeyedCache<V>* cache, uint64_t key, const V* value)
      : cache_(cache), key_(key), value_(value) {}

  HashKeyedCache<V>* cache_ = nullptr;
  uint64_t key_ = 0;
  const V* value_ = nullptr;
};

// A capacity of 0 or less turns the cache off.
template <typename V>
class HashKeyedCache {
 public:
  using Pin = HashKeyedCachePin<V>;

  explicit HashKeyedCache(int capacity = 128)
      : capacity_(std::max(capacity, 0)), table_(TableLength(capacity_)) {}

  ~HashKeyedCache() {
    for (const uint64_t key : insertion_order_) delete Find(table_, key).value;
    for (const Entry& entry : evicted_) delete entry.value;
  }

  // A key that is cached already keeps its value and its age.
  void Insert(uint64_t key, std::unique_ptr<V> value) {
    if (GetCapacity() == 0) return;
    // Declared ahead of the guard, so that it is freed when the lock is no longer held.
    std::unique_ptr<V> oldest;
    const std::lock_guard guard(lock_);
    Entry& entry = Find(table_, key);
    if (entry.in_use) return;
    insertion_order_.push_back(key);
    entry = {.key = key, .value = value.release(), .in_use = true};
    if (++size_ > GetCapacity()) oldest = EvictItem();
  }

  Pin Lookup(uint64_t key) {
    if (GetCapacity() == 0) return {this, key, nullptr};
    const std::lock_guard guard(lock_);
    Entry& entry = Find(table_, key);
    if (entry.in_use) ++entry.pins;
    return {this, key, entry.value};
  }

  bool ContainsKey(uint64_t key) const {
    if (GetCapacity() == 0) return false;
    const std::lock_guard guard(lock_);
    return Find(table_, key).in_use;
  }

  // What a pin calls when it is released. The key alone would not do: it may have been evicted and
  // inserted again since.
  void Unpin(uint64_t key, const V* value) {
    const std::lock_guard guard(lock_);
    const auto holds_value = [&](const Entry& entry) {
      return entry.key == key && entry.value == value;
    };
    const auto evicted = std::find_if(evicted_.begin(), evicted_.end(), holds_value);
    if (evicted != evicted_.end()) {
      if (--evicted->pins > 0) return;
      delete evicted->value;
      evicted_.erase(evicted);
    } else if (Entry& entry = Find(table_, key); entry.in_use && holds_value(entry)) {
      --entry.pins;
    }
  }

  void Clear() {
    const std::lock_guard guard(lock_);
    while (size_ > 0) EvictItem();
  }

  // Keeps the newest entries that fit. Without memory for the new table, it throws and changes
  // nothing.
  void SetCapacity(int capacity) {
    capacity = std::max(capacity, 0);
    const std::lock_guard guard(lock_);
    if (capacity == GetCapacity()) return;
    Table new_table(TableLength(capacity));
    while (size_ > capacity) EvictItem();
    capacity_ = capacity;
    for (const uint64_t key : insertion_order_) Find(new_table, key) = Find(table_, key);
    table_ = std::move(new_table);
  }

  int GetSize() const {
    const std::lock_guard guard(lock_);
    return size_;
  }

  int GetCapacity() const { return capacity_.load(std::memory_order_relaxed); }

 private:
  struct Entry {
    uint64_t key = 0;
    // Owned. It is a bare pointer so that a free slot is all zeros, and a table of millions costs
    // no time on the clock of the first move.
    V* value = nullptr;
    uint32_t pins = 0;
    bool in_use = false;
  };

  // Open addressing with linear probing.
  using Table = ZeroedArray<Entry>;

  // About half of the slots stay free, and always at least one, which ends every probe.
  static size_t TableLength(int capacity) { return static_cast<size_t>(capacity * 1.9 + 1.0); }

  static size_t HomeSlot(const Table& table, uint64_t key) { return key % table.size(); }
  static size_t NextSlot(const Table& table, size_t slot) {
    return slot + 1 == table.size() ? 0 : slot + 1;
  }

  // The slot that holds the key, or else the free one where it would go.
  static size_t Probe(const Table& table, uint64_t key) {
    size_t slot = HomeSlot(table, key);
    while (table[slot].in_use && table[slot].key != key) slot = NextSlot(table, slot);
    return slot;
  }
  static Entry& Find(const Table& table, uint64_t key) { return table[Probe(table, key)]; }

  // The remaining functions run under the lock.

  // Takes the oldest entry out of the table, and returns its value unless that is pinned.
  std::unique_ptr<V> EvictItem() {
    const size_t slot = Probe(table_, insertion_order_.front());
    const Entry entry = table_[slot];
    if (entry.pins > 0) evicted_.push_back(entry);
    FreeSlot(slot);
    insertion_order_.pop_front();
    --size_;
    return std::unique_ptr<V>(entry.pins > 0 ? nullptr : entry.value);
  }

  // A probe stops at a free slot, so the entries whose probes pass through the hole move back.
  void FreeSlot(size_t hole) {
    table_[hole] = {};
    for (size_t slot = NextSlot(table_, hole); table_[slot].in_use; slot = NextSlot(table_, slot)) {
      const size_t home = HomeSlot(table_, table_[slot].key);
      const bool home_is_past_hole =
          hole < slot ? hole < home && home <= slot : hole < home || home <= slot;
      if (home_is_past_hole) continue;
      std::swap(table_[hole], table_[slot]);
      hole = slot;
    }
  }

  // Written under the lock, read without it.
  std::atomic<int> capacity_;
  // Entries in the table; those in evicted_ don't count.
  int size_ = 0;
  // The table's keys, oldest first.
  std::deque<uint64_t> insertion_order_;
  std::vector<Entry> evicted_;
  Table table_;
  mutable SpinMutex lock_;
};

}  // namespace tyxlab
