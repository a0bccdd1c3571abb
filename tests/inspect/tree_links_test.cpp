// SPDX-License-Identifier: Apache-2.0
// The ARM64 tools' own linking of std::map and std::set nodes, run here in
// place of libstdc++'s (this program's definitions take precedence): random
// inserts and erases must leave the same ordered contents as a sorted
// vector, walked both ways, down to an empty tree that is used again.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

void expectSame(const std::multiset<int>& tree, const std::vector<int>& sorted) {
  ASSERT_EQ(tree.size(), sorted.size());
  EXPECT_TRUE(std::equal(tree.begin(), tree.end(), sorted.begin()));
  EXPECT_TRUE(std::equal(tree.rbegin(), tree.rend(), sorted.rbegin()));
  if (!sorted.empty()) {
    EXPECT_EQ(*tree.begin(), sorted.front());
    EXPECT_EQ(*std::prev(tree.end()), sorted.back());
  }
}

TEST(TreeLinks, RandomInsertsAndErasesKeepTheOrder) {
  std::mt19937 random(7);
  std::multiset<int> tree;
  std::vector<int> sorted;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 400; ++i) {
      const int value = static_cast<int>(random() % 100);
      if (sorted.empty() || random() % 3 != 0) {
        tree.insert(value);
        sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), value), value);
      } else {
        // Erase one element at a random position: leaf, one child or two.
        const size_t at = random() % sorted.size();
        tree.erase(std::next(tree.begin(), static_cast<long>(at)));
        sorted.erase(sorted.begin() + static_cast<long>(at));
      }
      expectSame(tree, sorted);
    }
    // Emptied from both ends, the tree must be whole again for the next round.
    while (!sorted.empty()) {
      if (sorted.size() % 2) {
        tree.erase(tree.begin());
        sorted.erase(sorted.begin());
      } else {
        tree.erase(std::prev(tree.end()));
        sorted.pop_back();
      }
      expectSame(tree, sorted);
    }
    EXPECT_TRUE(tree.begin() == tree.end());
  }
}

}  // namespace
