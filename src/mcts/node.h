// The search tree. A node keeps its moves as four-byte edges, and a child is made only when the
// search first visits its edge. A node's values are those of the player who moved into it; its
// edges are moves as the player to move there sees the board.
//
// The tree has no lock of its own. While a search runs, that search's tree lock guards it.

#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "chess/position.h"
#include "mcts/tree_memory.h"

namespace tyxlab {

// A result or a bound as the other player sees it.
constexpr GameResult OppositeResult(GameResult result) {
  if (result == GameResult::WHITE_WON) return GameResult::BLACK_WON;
  if (result == GameResult::BLACK_WON) return GameResult::WHITE_WON;
  return result;
}

// A move and its prior. The prior keeps five bits of a float's exponent and eleven of its mantissa,
// which covers [2^-31, 2) and preserves order.
class Edge {
 public:
  Edge() = default;
  explicit Edge(Move move) : move_(move) {}

  // With `mirrored` set, the move as the other player sees the board.
  Move GetMove(bool mirrored = false) const { return move_.MirroredIf(mirrored); }

  float GetP() const { return std::bit_cast<float>(int32_t{p_} << kDroppedBits | kSmallestPrior); }
  void SetP(float p) {
    const int64_t rounded = int64_t{std::bit_cast<int32_t>(p)} + (1 << (kDroppedBits - 1));
    p_ = rounded < kSmallestPrior ? 0 : static_cast<uint16_t>(rounded >> kDroppedBits);
  }
  uint16_t GetCompressedP() const { return p_; }

 private:
  static constexpr int kDroppedBits = 12;
  // The bits of 2^-31, which every stored prior shares.
  static constexpr int32_t kSmallestPrior = 0x30000000;

  Move move_{};
  uint16_t p_ = 0;
};

class Edge_Iterator;
class VisitedNode_Iterator;

template <typename Iterator>
struct IteratorRange {
  Iterator first;
  Iterator last;

  Iterator begin() const { return first; }
  Iterator end() const { return last; }
};

// The children form a list sorted by edge index, all of it owned by the parent. They are either
// allocated one by one or, once the node is solid, as one array with a child for every edge.
class Node {
 public:
  enum class Terminal : uint8_t { NonTerminal, EndOfGame, Tablebase, TwoFold };

  static constexpr int kMaxEdges = std::numeric_limits<uint8_t>::max();

  Node() = default;
  Node(Node* parent, int index) : parent_(parent), index_(static_cast<uint16_t>(index)) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Frees the whole subtree, with a stack that does not grow with its depth.
  ~Node();

  static void* operator new(size_t size) { return AllocateTreeBlock(size); }
  static void operator delete(void* node) { FreeTreeBlock(node); }

  Node* GetParent() const { return parent_; }
  // The place of this node's edge among its parent's.
  int Index() const { return index_; }
  // The edge that leads here. The node must have a parent.
  const Edge& GetOwnEdge() const { return parent_->edges_[index_]; }

  int GetNumEdges() const { return num_edges_; }
  bool HasEdges() const { return num_edges_ > 0; }
  std::span<Edge> GetEdges() { return {edges_.get(), num_edges_}; }
  std::span<const Edge> GetEdges() const { return {edges_.get(), num_edges_}; }
  // Every edge with its child, if it has one, in index order.
  IteratorRange<Edge_Iterator> Edges() const;
  // The children with visits, in index order. The search starts children in that order, so the walk
  // ends at a child, other than the first, that was never started.
  IteratorRange<VisitedNode_Iterator> VisitedNodes() const;
  // The sum of the priors of VisitedNodes().
  float GetVisitedPolicy() const;
  // Starts loading what those walks read, as far as its place is known.
  void WarmUpChildren() const {
    __builtin_prefetch(edges_.get());
    const int known_children = solid_children_ ? num_edges_ : 1;
    for (int i = 0; i < known_children; ++i) __builtin_prefetch(child_ + i);
  }

  uint32_t GetN() const { return n_; }
  uint32_t GetNInFlight() const { return n_in_flight_; }
  uint32_t GetNStarted() const { return n_ + n_in_flight_; }
  uint32_t GetChildrenVisits() const { return n_ > 0 ? n_ - 1 : 0; }
  float GetWL() const { return static_cast<float>(wl_); }
  float GetD() const { return d_; }
  float GetM() const { return m_; }
  // The expected score when a draw is worth `draw_score`.
  float GetQ(float draw_score) const { return static_cast<float>(wl_ + draw_score * d_); }

  Terminal GetTerminalType() const { return terminal_type_; }
  bool IsTerminal() const { return terminal_type_ != Terminal::NonTerminal; }
  bool IsTablebaseTerminal() const { return terminal_type_ == Terminal::Tablebase; }
  // What is proven for the player who moved here: WHITE_WON is a win and BLACK_WON a loss.
  GameResult GetLowerBound() const { return lower_bound_; }
  GameResult GetUpperBound() const { return upper_bound_; }

  // Gives a childless node one edge or more, with no priors. Only a position that no game can reach
  // has more than kMaxEdges moves; the surplus is left out.
  void CreateEdges(std::span<const Move> moves);
  // Puts the highest prior first and keeps the order of equal ones. The node must be childless.
  void SortEdges();
  // The child of that edge, made if need be.
  Node* GetOrSpawnNode(int index);

  // Counts one more visit in flight, unless another visit is about to evaluate this node.
  bool TryStartVisit() {
    if (n_ == 0 && n_in_flight_ > 0) return false;
    ++n_in_flight_;
    return true;
  }
  // A negative number takes visits back.
  void AddVisitsInFlight(int visits) { n_in_flight_ += visits; }
  // Completes visits that were in flight and found these values.
  void FinishVisits(float wl, float d, float m, int visits) {
    n_ += visits;
    n_in_flight_ -= visits;
    wl_ += (wl - wl_) * visits / n_;
    d_ += (d - d_) * static_cast<float>(visits) / static_cast<float>(n_);
    m_ += (m - m_) * static_cast<float>(visits) / static_cast<float>(n_);
  }
  // Shifts the values that some of the completed visits found.
  void CorrectVisits(float wl_change, float d_change, float m_change, uint32_t visits);
  // Takes back completed visits that found these values.
  void UndoTerminalVisits(float wl, float d, float m, uint32_t visits);

  // A move that is proven to lose also loses its prior. A two-fold draw proves no bounds.
  void SetTerminal(GameResult result, float plies_left, Terminal type);
  void SetBounds(GameResult lower, GameResult upper);
  // Makes the node searchable again, with statistics rebuilt from its children.
  void MakeNotTerminal();

  // Moves the children into one array, unless a visit in flight may still point at one of them.
  bool MakeSolid();
  // Hands all children but `keep` to the collector. If `keep` is null, the edges go too. Returns
  // the remaining child, which may have moved.
  Node* ReleaseChildrenExceptOne(Node* keep);
  // Gives a childless node this one edge, and returns its child.
  Node* CreateSingleChildNode(Move move);
  // Hands the children to the collector and forgets all but the node's place in the tree.
  void Reset();

 private:
  friend class Edge_Iterator;
  friend class VisitedNode_Iterator;

  bool CanMakeSolid() const;
  // Takes the other node's statistics, edges and children. Both keep their place in the tree.
  void TakeContentsOf(Node& other);
  void UpdateChildrenParents();
  Node* NextChildToFree();
  void FreeEmptiedChild();

  // Average of win minus loss. Millions of visits would no longer move a float.
  double wl_ = 0.0;
  std::unique_ptr<Edge[], TreeBlockDeleter> edges_;
  Node* parent_ = nullptr;
  Node* child_ = nullptr;
  Node* sibling_ = nullptr;
  // Average probability of a draw.
  float d_ = 0.0f;
  // Average estimate of the plies left in the game.
  float m_ = 0.0f;
  // Visits that were backed up, and visits that were started and have not been yet.
  uint32_t n_ = 0;
  uint32_t n_in_flight_ = 0;
  uint16_t index_ = 0;
  uint8_t num_edges_ = 0;
  Terminal terminal_type_ : 2 = Terminal::NonTerminal;
  GameResult lower_bound_ : 2 = GameResult::BLACK_WON;
  GameResult upper_bound_ : 2 = GameResult::WHITE_WON;
  bool solid_children_ : 1 = false;
};

static_assert(sizeof(Edge) == 4);
static_assert(sizeof(Node) == 64);
static_assert(Node::kMaxEdges * sizeof(Node) <= kMaxTreeBlockSize);

// A move together with what the search knows of it. Empty when it has no edge.
struct EdgeAndNode {
  const Edge* edge = nullptr;
  // Null until the child is made.
  Node* node = nullptr;

  explicit operator bool() const { return edge != nullptr; }

  Move GetMove(bool mirrored = false) const { return edge->GetMove(mirrored); }
  float GetP() const { return edge->GetP(); }
  uint32_t GetN() const { return node ? node->GetN() : 0; }
  uint32_t GetNInFlight() const { return node ? node->GetNInFlight() : 0; }
  uint32_t GetNStarted() const { return node ? node->GetNStarted() : 0; }
  bool IsVisited() const { return GetN() > 0; }
  bool IsTerminal() const { return node && node->IsTerminal(); }
  // Terminal, and backed up as such.
  bool IsProven() const { return IsVisited() && node->IsTerminal(); }

  // A child without visits has no values, so the caller says what stands in for them.
  float GetWL(float unvisited) const { return IsVisited() ? node->GetWL() : unvisited; }
  float GetD(float unvisited) const { return IsVisited() ? node->GetD() : unvisited; }
  float GetM(float unvisited) const { return IsVisited() ? node->GetM() : unvisited; }
  float GetQ(float unvisited, float draw_score) const {
    return IsVisited() ? node->GetQ(draw_score) : unvisited;
  }
};

// It stays valid when a child is made for an edge that it has passed.
class Edge_Iterator {
 public:
  Edge_Iterator() = default;
  Edge_Iterator(const Edge* edge, Node* first_child) : edge_(edge), next_child_(first_child) {}

  EdgeAndNode operator*() const { return {edge_, HasChild() ? next_child_ : nullptr}; }
  Edge_Iterator& operator++() {
    if (HasChild()) next_child_ = next_child_->sibling_;
    ++edge_;
    ++index_;
    return *this;
  }
  bool operator==(const Edge_Iterator& other) const { return edge_ == other.edge_; }

 private:
  bool HasChild() const { return next_child_ && next_child_->index_ == index_; }

  const Edge* edge_ = nullptr;
  // The first child of this edge or a later one.
  Node* next_child_ = nullptr;
  int index_ = 0;
};

class VisitedNode_Iterator {
 public:
  VisitedNode_Iterator() = default;
  explicit VisitedNode_Iterator(const Node* first_child) : child_(first_child) {
    if (child_ && child_->n_ == 0) ++*this;
  }

  const Node& operator*() const { return *child_; }
  VisitedNode_Iterator& operator++() {
    do {
      child_ = child_->sibling_;
    } while (child_ && child_->n_ == 0 && child_->n_in_flight_ > 0);
    if (child_ && child_->n_ == 0) child_ = nullptr;
    return *this;
  }
  bool operator==(const VisitedNode_Iterator&) const = default;

 private:
  const Node* child_ = nullptr;
};

inline IteratorRange<Edge_Iterator> Node::Edges() const {
  return {{edges_.get(), child_}, {edges_.get() + num_edges_, nullptr}};
}

inline IteratorRange<VisitedNode_Iterator> Node::VisitedNodes() const {
  return {VisitedNode_Iterator(child_), {}};
}

// One game: its positions up to the head, where the search starts, and a node for each of them.
// It is empty until ResetToPosition, and must not change while a search runs on it. Moves are as
// White sees the board, and must be legal.
class NodeTree {
 public:
  ~NodeTree() { DeallocateTree(); }

  // Tells whether the moves pass through the previous head. Only then does the new head keep what
  // earlier searches found. A bad FEN throws and changes nothing.
  bool ResetToPosition(const std::string& starting_fen, const std::vector<Move>& moves);
  // Advances the head, and drops what was searched of the other moves.
  void MakeMove(Move move) { AdvanceHead(move); }
  // Forgets what earlier searches found at and below the head.
  void TrimTreeAtHead() { current_head_->Reset(); }
  void DeallocateTree();

  Node* GetCurrentHead() const { return current_head_; }
  Node* GetGameBeginNode() const { return game_begin_node_.get(); }
  const PositionHistory& GetPositionHistory() const { return history_; }
  const Position& HeadPosition() const { return history_.Last(); }
  bool IsBlackToMove() const { return HeadPosition().IsBlackToMove(); }
  int GetPlyCount() const { return HeadPosition().GetGamePly(); }

 private:
  // Tells whether the new head was in the tree before.
  bool AdvanceHead(Move move);

  Node* current_head_ = nullptr;
  std::unique_ptr<Node> game_begin_node_;
  PositionHistory history_;
};

}  // namespace tyxlab
