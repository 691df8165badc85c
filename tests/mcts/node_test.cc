/*
 * Checks the search tree at three levels: the rounded prior in an edge, the children and layout of
 * a node, and the reuse of subtrees when a NodeTree moves to another position. Trees are built by
 * hand with CreateEdges, GetOrSpawnNode and Visit, so no search or network is involved. Tests of
 * NodeTree mostly use ExpandHead, whose visit counts then reveal which node has become the head.
 */
#include "mcts/node.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "support/chess.h"
#include "support/matchers.h"
#include "support/visits.h"

namespace tyxlab {
namespace {

using testing::ElementsAre;

constexpr const char* kStart = ChessBoard::kStartposFen;

// Gives the head its legal moves, and each of them a child with three visits.
void ExpandHead(const NodeTree& tree) {
  Node* head = tree.GetCurrentHead();
  head->CreateEdges(tree.HeadPosition().GetBoard().GenerateLegalMoves());
  for (int i = 0; i < head->GetNumEdges(); ++i) Visit(head->GetOrSpawnNode(i), 3);
  // The head counts one visit of its own besides those of its children. After e2e4 e7e5 there are
  // 29 legal moves, which gives 1 + 3 * 29 = 88.
  Visit(head, 1 + 3 * head->GetNumEdges());
}

// An edge without a node gives -1, which keeps it apart from a node that exists but has 0 visits.
std::vector<int> ChildVisits(const Node& node) {
  std::vector<int> visits;
  for (const EdgeAndNode child : node.Edges()) visits.push_back(child.node ? child.GetN() : -1);
  return visits;
}

// Between 0.5 and 1 the kept values lie 2^-12 apart. An excess of 2^-13 is half a step and rounds
// up, while 2^-14 is a quarter and is dropped. Zero, negative and tiny priors all become 2^-31, so
// a stored prior is never zero.
TEST(Edge, RoundsThePriorToElevenBits) {
  const float smallest = std::ldexp(1.0f, -31);
  const struct {
    float given;
    float kept;
  } kCases[] = {
      {1.0f, 1.0f},
      {0.5f + 0x1p-13f, 0.5f + 0x1p-12f},
      {0.5f + 0x1p-14f, 0.5f},
      {0.0f, smallest},
      {-0.25f, smallest},
      {1e-12f, smallest},
  };
  for (const auto& [given, kept] : kCases) {
    Edge edge;
    edge.SetP(given);
    EXPECT_EQ(edge.GetP(), kept) << given;
  }
}

TEST(Node, SortsEdgesAsAStableSortDoes) {
  std::mt19937 random(1);
  for (const int count : {1, 15, 16, 17, 40, Node::kMaxEdges}) {
    Node node;
    node.CreateEdges(std::span(kIdxToMove).first(count));
    // There are just 20 different priors, so 40 or more edges must contain ties, and ties are
    // where a stable sort differs from others. The fixed seed repeats the same priors on each run.
    for (Edge& edge : node.GetEdges()) edge.SetP(random() % 20 / 20.0f);
    std::vector<Edge> expected(node.GetEdges().begin(), node.GetEdges().end());
    std::stable_sort(expected.begin(), expected.end(),
                     [](Edge a, Edge b) { return a.GetP() > b.GetP(); });

    node.SortEdges();
    // Moves are compared because edges with equal priors can be told apart by nothing else.
    for (int i = 0; i < count; ++i) ASSERT_EQ(node.GetEdges()[i].GetMove(), expected[i].GetMove());
  }
}

TEST(Node, VisitedPolicyEndsAtAChildThatWasNeverStarted) {
  // For each edge: v visited, f in flight, 0 made but never started, - no child.
  const struct {
    std::string children;
    // The sum in sixteenths, from priors of 8, 4, 2 and 1. "vv-v" skips the missing child and
    // gives 8 + 4 + 1 = 13. An unstarted second child ends the sum, as in "v0vv" with 8, but an
    // unstarted first child alone does not: "0vfv" gives 4 + 1 = 5. Children in flight add
    // nothing, yet do not end it.
    float policy;
  } kCases[] = {{"----", 0}, {"vv-v", 13}, {"0vfv", 5}, {"00vv", 0}, {"v0vv", 8}, {"ffvf", 2}};
  for (const auto& [children, policy] : kCases) {
    Node node;
    node.CreateEdges(std::span(kIdxToMove).first(4));
    // Going backwards makes later children exist before earlier ones, so the result must follow
    // the order of edges and not of creation. The priors are powers of two, which rounding keeps
    // exactly.
    for (int i = 3; i >= 0; --i) {
      node.GetEdges()[i].SetP((8 >> i) / 16.0f);
      if (children[i] != '-') node.GetOrSpawnNode(i);
      if (children[i] == 'v') Visit(node.GetOrSpawnNode(i), 1);
      if (children[i] == 'f') node.GetOrSpawnNode(i)->TryStartVisit();
    }
    EXPECT_EQ(node.GetVisitedPolicy(), policy / 16) << children;
  }
}

TEST(Node, BecomesSolidOnlyWhenNoBatchPointsAtAChild) {
  Node node;
  node.CreateEdges(std::span(kIdxToMove).first(3));
  Node* child = node.GetOrSpawnNode(1);
  const Node* grandchild = child->CreateSingleChildNode(kIdxToMove[0]);
  Visit(child, 1);

  // The node has a visit in flight that its child does not share, so that visit belongs to a batch
  // which stopped here.
  node.AddVisitsInFlight(1);
  EXPECT_FALSE(node.MakeSolid()) << "a collision with a child";
  child->AddVisitsInFlight(1);
  EXPECT_FALSE(node.MakeSolid()) << "a child with only one visit";
  EXPECT_THAT(ChildVisits(node), ElementsAre(-1, 1, -1));

  // The second visit lifts the last obstacle: the child's visit in flight now accounts for the
  // node's own, and the child has more than one visit.
  Visit(child, 1);
  ASSERT_TRUE(node.MakeSolid());
  EXPECT_THAT(ChildVisits(node), ElementsAre(0, 2, 0));
  // Becoming solid can move the children, so the child is looked up again instead of using the old
  // pointer. The grandchild's parent link and the count in flight must have followed it.
  EXPECT_EQ(grandchild->GetParent(), node.GetOrSpawnNode(1));
  EXPECT_EQ(grandchild->GetParent()->GetNInFlight(), 1u);
}

// Freeing by plain recursion would need a stack frame for each of the 500,000 plies. Two plies in
// three are made solid and the path alternates between first and second child, so both layouts and
// both positions are freed.
TEST(Node, FreesAVeryDeepTree) {
  auto root = std::make_unique<Node>();
  Node* node = root.get();
  for (int ply = 0; ply < 500'000; ++ply) {
    node->CreateEdges(std::span(kIdxToMove).first(2));
    node->GetOrSpawnNode(0);
    if (ply % 3 != 0) node->MakeSolid();
    node = node->GetOrSpawnNode(ply % 2);
  }
  root.reset();
}

// Playing on from the old head keeps the tree: 88 visits at the same position, 3 one move later,
// and 0 two moves later, where the node is new. Going back, another reply, or a start that differs
// in its fifty-move count or castling rights begins afresh.
TEST(NodeTree, KeepsASubtreeOnlyWhenTheGameWentOn) {
  const struct {
    const char* fen;
    const char* moves;
    bool reused;
    uint32_t visits;
  } kCases[] = {
      {kStart, "e2e4 e7e5", true, 88},
      {kStart, "e2e4 e7e5 g1f3", true, 3},
      {kStart, "e2e4 e7e5 g1f3 b8c6", true, 0},
      {kStart, "e2e4", false, 0},
      {kStart, "e2e4 c7c5", false, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 7 1", "e2e4 e7e5", false, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "e2e4 e7e5", false, 0},
  };
  for (const auto& [fen, moves, reused, visits] : kCases) {
    for (const bool solid : {false, true}) {
      SCOPED_TRACE(testing::Message() << fen << " " << moves << (solid ? ", solid" : ""));
      NodeTree tree;
      EXPECT_FALSE(tree.ResetToPosition(kStart, ParseMoves("e2e4 e7e5")));
      ExpandHead(tree);
      if (solid) tree.GetCurrentHead()->MakeSolid();

      EXPECT_EQ(tree.ResetToPosition(fen, ParseMoves(moves)), reused);
      EXPECT_EQ(tree.GetCurrentHead()->GetN(), visits);
      // ExpandHead gives edges to the old head alone. Its children have 3 visits but no edges,
      // hence the comparison with 3.
      EXPECT_EQ(tree.GetCurrentHead()->HasEdges(), visits > 3);
      EXPECT_EQ(GetFen(tree.HeadPosition()), GetFen(PlayGame(fen, moves).Last()));
    }
  }
}

// The pieces are the same in both positions, and just the file letter of the castling rook
// differs. Comparing piece placement alone would wrongly keep the tree.
TEST(NodeTree, DoesNotReuseMovesThatCastleWithAnotherRook) {
  NodeTree tree;
  tree.ResetToPosition("4k3/8/8/8/8/8/8/RR2K3 w A - 0 1", {});
  EXPECT_FALSE(tree.ResetToPosition("4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", {}));
}

TEST(NodeTree, SurvivesABadFen) {
  NodeTree tree;
  tree.ResetToPosition(kStart, ParseMoves("e2e4"));
  EXPECT_THAT([&] { tree.ResetToPosition("8/8 w", {}); }, Raises(testing::StartsWith("Bad fen")));
  // A true result shows that the failed call left the earlier game in place.
  EXPECT_TRUE(tree.ResetToPosition(kStart, ParseMoves("e2e4")));
}

// Castling may be written with the king's target square or with the rook's square. Three visits
// show that the expanded child was found, as a newly made one would have none.
TEST(NodeTree, FindsCastlingInEitherNotation) {
  for (const char* move : {"e8g8", "e8h8", "e8c8", "e8a8"}) {
    NodeTree tree;
    tree.ResetToPosition("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {});
    ExpandHead(tree);
    tree.MakeMove(Move(move));
    EXPECT_EQ(tree.GetCurrentHead()->GetN(), 3u) << move;
  }
}

TEST(NodeTree, MakesAProvenHeadSearchableAgain) {
  NodeTree tree;
  tree.ResetToPosition(kStart, {});
  Node* proven = tree.GetCurrentHead()->CreateSingleChildNode(Move("e2e4"));
  Visit(proven->CreateSingleChildNode(Move("e2e4")), 3, 0.5f);
  Visit(proven, 50);
  // The proof covers a node that already has 50 visits, of which just 3 went on to its child.
  proven->SetTerminal(GameResult::BLACK_WON, 3.0f, Node::Terminal::EndOfGame);

  tree.MakeMove(Move("e2e4"));
  EXPECT_FALSE(tree.GetCurrentHead()->IsTerminal());
  // The count is rebuilt as one visit for the node plus three for its child. The value takes the
  // proven -1 once and the child's 0.5 three times with its sign turned, as the other side is to
  // move there: (-1 - 1.5) / 4 = -0.625.
  EXPECT_EQ(tree.GetCurrentHead()->GetN(), 4u);
  EXPECT_EQ(tree.GetCurrentHead()->GetWL(), (-1 - 3 * 0.5f) / 4);
}

}  // namespace
}  // namespace tyxlab
