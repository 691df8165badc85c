#include "mcts/node.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "mcts/node_gc.h"

namespace tyxlab {
namespace {

// Equal boards may still castle with different rooks, and so have different moves.
bool IsSameStart(const Position& a, const Position& b) {
  return a.GetBoard() == b.GetBoard() && a.GetRule50Ply() == b.GetRule50Ply() &&
         a.GetBoard().castlings().as_string() == b.GetBoard().castlings().as_string();
}

}  // namespace

// Goes down to a node without children, frees it and resumes at its parent.
Node::~Node() {
  Node* node = this;
  while (child_) {
    if (node->child_) {
      Node* child = node->NextChildToFree();
      child->parent_ = node;
      node = child;
    } else {
      node = node->parent_;
      node->FreeEmptiedChild();
    }
  }
}

// An array is emptied from its end, with the number of edges as the count of what is left.
Node* Node::NextChildToFree() { return solid_children_ ? &child_[num_edges_ - 1] : child_; }

void Node::FreeEmptiedChild() {
  if (!solid_children_) {
    delete std::exchange(child_, child_->sibling_);
    return;
  }
  std::destroy_at(&child_[--num_edges_]);
  if (num_edges_ == 0) FreeTreeBlock(std::exchange(child_, nullptr));
}

float Node::GetVisitedPolicy() const {
  float sum = 0.0f;
  for (const Node& child : VisitedNodes()) sum += edges_[child.index_].GetP();
  return sum;
}

void Node::CreateEdges(std::span<const Move> moves) {
  num_edges_ = static_cast<uint8_t>(std::min<size_t>(moves.size(), kMaxEdges));
  edges_.reset(static_cast<Edge*>(AllocateTreeBlock(num_edges_ * sizeof(Edge))));
  std::uninitialized_copy_n(moves.begin(), num_edges_, edges_.get());
}

// An edge's place is the number of edges that go before it. Counting them takes a few vector
// instructions and no branch, which beats a comparison sort at these sizes.
void Node::SortEdges() {
  constexpr int kKeysAtOnce = 16;
  const int count = num_edges_;
  const int padded_count = (count + kKeysAtOnce - 1) / kKeysAtOnce * kKeysAtOnce;

  std::array<Edge, kMaxEdges> unsorted;
  std::array<int32_t, kMaxEdges + 1> keys;
  for (int i = 0; i < count; ++i) {
    unsorted[i] = edges_[i];
    keys[i] = edges_[i].GetCompressedP() << 8 | (kMaxEdges - i);
  }
  std::fill(keys.begin() + count, keys.begin() + padded_count, 0);

  for (int i = 0; i < count; ++i) {
    int place = 0;
    for (int j = 0; j < padded_count; ++j) place += keys[j] > keys[i];
    edges_[place] = unsorted[i];
  }
}

Node* Node::GetOrSpawnNode(int index) {
  if (solid_children_) return &child_[index];
  Node** link = &child_;
  while (*link && (*link)->index_ < index) link = &(*link)->sibling_;
  if (!*link || (*link)->index_ != index) {
    Node* child = new Node(this, index);
    child->sibling_ = std::exchange(*link, child);
  }
  return *link;
}

void Node::CorrectVisits(float wl_change, float d_change, float m_change, uint32_t visits) {
  const auto share = [&](float change) {
    return change * static_cast<float>(visits) / static_cast<float>(n_);
  };
  wl_ += share(wl_change);
  d_ += share(d_change);
  m_ += share(m_change);
}

void Node::UndoTerminalVisits(float wl, float d, float m, uint32_t visits) {
  if (n_ <= visits) {
    wl_ = 0.0;
    d_ = 1.0f;
    m_ = 0.0f;
    n_ = 0;
    return;
  }
  n_ -= visits;
  wl_ -= visits * (wl - wl_) / n_;
  d_ -= static_cast<float>(visits) * (d - d_) / static_cast<float>(n_);
  m_ -= static_cast<float>(visits) * (m - m_) / static_cast<float>(n_);
}

void Node::SetTerminal(GameResult result, float plies_left, Terminal type) {
  terminal_type_ = type;
  if (type != Terminal::TwoFold) SetBounds(result, result);
  wl_ = result == GameResult::DRAW ? 0.0 : result == GameResult::WHITE_WON ? 1.0 : -1.0;
  d_ = result == GameResult::DRAW ? 1.0f : 0.0f;
  m_ = plies_left;
  if (result == GameResult::BLACK_WON && parent_) parent_->edges_[index_].SetP(0.0f);
}

void Node::SetBounds(GameResult lower, GameResult upper) {
  lower_bound_ = lower;
  upper_bound_ = upper;
}

void Node::MakeNotTerminal() {
  terminal_type_ = Terminal::NonTerminal;
  n_ = 0;
  if (!HasEdges()) return;

  n_ = 1;
  for (const Node* child = child_; child; child = child->sibling_) {
    n_ += child->n_;
    wl_ -= child->GetWL() * static_cast<float>(child->n_);
    d_ += child->d_ * static_cast<float>(child->n_);
  }
  wl_ /= n_;
  d_ /= static_cast<float>(n_);
}

// A batch points at the leaves it evaluates and at the nodes it collided with. A collision counts
// as in flight on the ancestors only, so it shows as a surplus over the children's sum.
bool Node::CanMakeSolid() const {
  if (solid_children_ || !HasEdges() || IsTerminal()) return false;
  uint32_t children_in_flight = 0;
  for (const Node* child = child_; child; child = child->sibling_) {
    const bool may_be_leaf = child->n_ <= 1 || child->IsTerminal();
    if (may_be_leaf && child->n_in_flight_ > 0) return false;
    children_in_flight += child->n_in_flight_;
  }
  return children_in_flight == n_in_flight_;
}

bool Node::MakeSolid() {
  if (!CanMakeSolid()) return false;

  Node* const children = static_cast<Node*>(AllocateTreeBlock(num_edges_ * sizeof(Node)));
  for (int i = 0; i < num_edges_; ++i) {
    std::construct_at(&children[i], this, i);
    if (i > 0) children[i - 1].sibling_ = &children[i];
  }
  while (child_) {
    children[child_->index_].TakeContentsOf(*child_);
    FreeEmptiedChild();
  }
  child_ = children;
  solid_children_ = true;
  return true;
}

Node* Node::ReleaseChildrenExceptOne(Node* keep) {
  // Replaying the moves of a game passes many nodes that have nothing left to release.
  if (keep && !solid_children_ && child_ == keep && !keep->sibling_) return keep;

  std::unique_ptr<Node> survivor;
  if (keep) {
    survivor = std::make_unique<Node>(this, keep->index_);
    survivor->TakeContentsOf(*keep);
  }
  if (child_) {
    // The collector takes whole nodes, so the children leave under a stand-in for their parent.
    auto stand_in = std::make_unique<Node>();
    stand_in->child_ = std::exchange(child_, nullptr);
    stand_in->num_edges_ = num_edges_;
    stand_in->solid_children_ = solid_children_;
    solid_children_ = false;
    gNodeGc.AddToGcQueue(std::move(stand_in));
  }
  if (!survivor) {
    edges_.reset();
    num_edges_ = 0;
  }
  child_ = survivor.release();
  return child_;
}

Node* Node::CreateSingleChildNode(Move move) {
  CreateEdges({&move, 1});
  return GetOrSpawnNode(0);
}

void Node::Reset() {
  ReleaseChildrenExceptOne(nullptr);
  Node blank;
  TakeContentsOf(blank);
}

void Node::TakeContentsOf(Node& other) {
  wl_ = other.wl_;
  d_ = other.d_;
  m_ = other.m_;
  n_ = other.n_;
  n_in_flight_ = other.n_in_flight_;
  terminal_type_ = other.terminal_type_;
  SetBounds(other.lower_bound_, other.upper_bound_);
  edges_ = std::move(other.edges_);
  num_edges_ = std::exchange(other.num_edges_, 0);
  child_ = std::exchange(other.child_, nullptr);
  solid_children_ = other.solid_children_;
  other.solid_children_ = false;
  UpdateChildrenParents();
}

void Node::UpdateChildrenParents() {
  for (Node* child = child_; child; child = child->sibling_) child->parent_ = this;
}

bool NodeTree::ResetToPosition(const std::string& starting_fen, const std::vector<Move>& moves) {
  const Position start = Position::FromFen(starting_fen);
  if (game_begin_node_ && !IsSameStart(history_.Starting(), start)) DeallocateTree();
  if (!game_begin_node_) game_begin_node_ = std::make_unique<Node>();
  history_.Reset(start.GetBoard(), start.GetRule50Ply(), start.GetGamePly());

  const Node* old_head = std::exchange(current_head_, game_begin_node_.get());
  bool seen_old_head = current_head_ == old_head;
  for (const Move move : moves) {
    // Once the line leaves the old one, the old head is freed and a new node may get its address.
    if (!AdvanceHead(move)) old_head = nullptr;
    seen_old_head |= current_head_ == old_head;
  }
  if (!seen_old_head) TrimTreeAtHead();
  return seen_old_head;
}

bool NodeTree::AdvanceHead(Move move) {
  move = HeadPosition().GetBoard().ToRookSquareCastling(move.MirroredIf(IsBlackToMove()));
  history_.Append(move);

  Node* const parent = current_head_;
  for (const EdgeAndNode edge : parent->Edges()) {
    if (edge.GetMove() != move) continue;
    Node* child = parent->GetOrSpawnNode(static_cast<int>(edge.edge - parent->GetEdges().data()));
    if (child->IsTerminal()) child->MakeNotTerminal();
    current_head_ = parent->ReleaseChildrenExceptOne(child);
    return edge.node != nullptr;
  }
  parent->ReleaseChildrenExceptOne(nullptr);
  current_head_ = parent->CreateSingleChildNode(move);
  return false;
}

void NodeTree::DeallocateTree() {
  gNodeGc.AddToGcQueue(std::move(game_begin_node_));
  current_head_ = nullptr;
}

}  // namespace tyxlab
