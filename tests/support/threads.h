// Several threads at once, for the tests of what they may share.

#pragma once

#include <thread>
#include <vector>

namespace tyxlab {

// Calls `function` with each number below `count` on a thread of its own, and waits for them all.
template <typename Function>
void RunOnThreads(int count, Function function) {
  std::vector<std::jthread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back(function, i);
}

}  // namespace tyxlab
