/*
 * Tests the cache against a simple model, then its pinning rules, then both under concurrent use.
 * The model is a deque of key and value pairs in order of insertion, cut from the front to the
 * cache's capacity. Pins returned by Lookup keep a value alive after eviction, which is shown by
 * use counts and by threads that hold pins while others evict.
 */
#include "neural/hash_keyed_cache.h"

#include <gtest/gtest.h>

#include <random>

#include "support/threads.h"

namespace tyxlab {
namespace {

using Cache = HashKeyedCache<uint64_t>;

std::unique_ptr<uint64_t> Value(uint64_t value) { return std::make_unique<uint64_t>(value); }

// Tiny tables and few keys make every kind of collision, also across the table's end.
TEST(HashKeyedCache, BehavesLikeAQueueOfItsNewestKeys) {
  constexpr uint64_t kKeys = 40;
  std::mt19937 random(1);
  Cache cache(3);
  std::deque<std::pair<uint64_t, uint64_t>> model;
  const auto find = [&](uint64_t key) {
    return std::find_if(model.begin(), model.end(), [&](auto entry) { return entry.first == key; });
  };

  for (uint64_t step = 0; step < 5000; ++step) {
    if (step % 50 == 49) {
      // The capacity ranges from -1 to 10. GetCapacity must not return the -1, or the trimming
      // loop below would pop from an empty deque.
      cache.SetCapacity(static_cast<int>(random() % 12) - 1);
    } else if (step % 333 == 0) {
      cache.Clear();
      model.clear();
    } else {
      const uint64_t key = random() % kKeys;
      cache.Insert(key, Value(step));
      // Inserting a key that is present changes neither its value nor its place in the queue.
      if (find(key) == model.end()) model.emplace_back(key, step);
    }
    while (std::ssize(model) > cache.GetCapacity()) model.pop_front();

    ASSERT_EQ(cache.GetSize(), std::ssize(model));
    for (uint64_t key = 0; key < kKeys; ++key) {
      const Cache::Pin pin = cache.Lookup(key);
      const bool expected = find(key) != model.end();
      ASSERT_EQ(cache.ContainsKey(key), expected) << step;
      // Stored values are step numbers below 5000, so UINT64_MAX can stand for an absent key.
      ASSERT_EQ(pin ? *pin : UINT64_MAX, expected ? find(key)->second : UINT64_MAX) << step;
    }
  }
}

TEST(HashKeyedCache, AValueLivesUntilItIsEvictedAndUnpinned) {
  // The use count tells whether the cache still holds its copy.
  using Token = std::shared_ptr<int>;
  const Token older = std::make_shared<int>(1);
  const Token newer = std::make_shared<int>(2);
  HashKeyedCache<Token> cache(2);
  cache.Insert(7, std::make_unique<Token>(older));
  auto first_pin = cache.Lookup(7);
  auto second_pin = cache.Lookup(7);
  cache.SetCapacity(100);
  cache.Clear();
  cache.Insert(7, std::make_unique<Token>(newer));
  auto newer_pin = cache.Lookup(7);
  // This address is the local token's, not that of a copy in the cache, so the call must release
  // nothing. The counts below would drop early if it did.
  cache.Unpin(7, &older);

  first_pin = std::move(second_pin);
  EXPECT_EQ(*first_pin, older);
  EXPECT_EQ(older.use_count(), 2);
  first_pin = {};
  EXPECT_EQ(older.use_count(), 1);

  EXPECT_EQ(*newer_pin, newer);
  newer_pin = {};
  EXPECT_EQ(newer.use_count(), 2);
  cache.Clear();
  EXPECT_EQ(newer.use_count(), 1);
}

TEST(HashKeyedCache, PinnedValuesSurviveWhateverOtherThreadsDo) {
  Cache cache(16);
  const auto hammer = [&](int seed) {
    std::mt19937 random(seed);
    std::pair<uint64_t, Cache::Pin> held[4];
    for (int step = 0; step < 10000; ++step) {
      const uint64_t key = random() % 64;
      cache.Insert(key, Value(key));
      auto& [held_key, pin] = held[step % 4];
      // The pin was taken four steps ago and its key may have been evicted since. Values equal
      // their keys, so a reused or freed entry would show up here.
      ASSERT_TRUE(!pin || *pin == held_key);
      held_key = key;
      pin = cache.Lookup(key);
      if (step % 100 == 0) cache.SetCapacity(static_cast<int>(random() % 32));
      if (step % 1000 == 0) cache.Clear();
      ASSERT_LT(cache.GetSize(), 32);
    }
  };
  RunOnThreads(8, hammer);
}

}  // namespace
}  // namespace tyxlab
