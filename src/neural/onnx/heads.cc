// The policy, value and moves-left heads. Each reads the body's output and ends in an output of the
// graph.

#include <limits>

#include "neural/network.h"
#include "neural/onnx/converter_internal.h"
#include "neural/policy_map.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using Name = OnnxBuilder::Name;

// The end of a slice that takes the rest of its axis.
constexpr int kToTheEnd = std::numeric_limits<int32_t>::max();

}  // namespace

// The layout picks one of three heads, and whatever is neither attention nor convolution falls to
// the classical one. Each of them ends in a node that already bears options_.policy_head_name, so
// nothing has to be renamed before MakeOutput. Because only one is built, they can share the
// initialiser name "/policy_shape".
Name Converter::MakePolicyHead(const Name& body) {
  if (layout_.policy == PolicyHead::kAttention) {
    return MakeOutput(MakeAttentionPolicy(body), kAny, kPolicyOutputs);
  }
  const Name logits = layout_.policy == PolicyHead::kConvolution ? MakeConvolutionPolicy(body)
                                                                 : MakeClassicalPolicy(body);
  return MakeOutput(logits, options_.batch_size, kPolicyOutputs);
}

Name Converter::MakeClassicalPolicy(const Name& body) {
  const int channels = weights_.pol_conv.biases.size();
  Name x = MakeConvBlock(weights_.pol_conv, 1, body, "/policy/conv", {});
  x = builder_.Reshape("/policy/reshape", x,
                       MakeShape("/policy_shape", {kAny, channels * kSquareCount}));
  // Naming the product and the sum separately lets the sum itself carry the name of the policy
  // output.
  return MakeDense(weights_.pol_dense_w, weights_.pol_dense_b, x, "/policy/dense/matmul",
                   options_.policy_head_name);
}

// The planes of the second convolution are flattened to channels * 64 logits, which
// MakePolicyGather then puts in move order. Square s of plane p lands at p * 64 + s, so square 5
// of plane 2 is logit 133, and kConvPolicyMap has to follow that order.
Name Converter::MakeConvolutionPolicy(const Name& body) {
  const int64_t channels = std::ssize(weights_.pol_conv.biases);
  Name x = MakeConvBlock(weights_.pol_conv1, 3, body, "/policy/conv1", {});
  // These planes are logits already. An activation such as ReLU would cut off the negative ones.
  x = MakeConvBlock(weights_.pol_conv, 3, x, "/policy/conv2", {.activation = false});
  x = builder_.Reshape("/policy/flatten", x,
                       MakeShape("/policy_shape", {kAny, channels * kSquareCount}));
  return MakePolicyGather(x, kConvPolicyMap);
}

// The logit of a move is the product of its origin's query and its destination's key.
Name Converter::MakeAttentionPolicy(const Name& body) {
  // The biases have one entry for each output, so their count is the depth. Queries and keys are
  // reshaped to the same shape, hence the key weights must have this depth too.
  const int depth = weights_.pol_q_b.size();
  const Name tokens = MakePolicyTokens(body);
  Name queries = MakeDense(weights_.pol_q_w, weights_.pol_q_b, tokens, "/policy/Q");
  const Name by_square = MakeShape("/QK_shape", {kAny, kSquareCount, depth});
  queries = builder_.Reshape("/policy/Q/reshape", queries, by_square);
  Name keys = MakeDense(weights_.pol_k_w, weights_.pol_k_b, tokens, "/policy/K");
  keys = builder_.Reshape("/policy/K/reshape", keys, by_square);

  // With the keys turned to [B, depth, 64] the product is [B, 64, 64], origins as rows and
  // destinations as columns.
  Name x = builder_.Transpose("/policy/K/transpose", keys, {0, 2, 1});
  x = builder_.MatMul("/policy/matmul", queries, x);
  const Name moves = builder_.Mul("/policy/scale", x, *AttentionScale(depth));
  // This needs the keys as [B, 64, depth], which is why the transposed ones went into another
  // variable. The promotions start from scaled move logits, while the offsets added to them are
  // not scaled.
  const Name promotions = MakePromotionLogits(moves, MakePromotionOffsets(keys));
  // Joining on axis 1 gives [B, 67, 64], which flattens to 4288 logits. The move from square 12 to
  // square 28 is at 12 * 64 + 28 = 796, and the promotions begin at 4096. The reshape takes its
  // width from kAttnPolicyMap, so the map needs an entry for each of these logits.
  x = builder_.Concat("/policy/concat", {moves, promotions}, 1);
  x = builder_.Reshape("/policy/reshape", x,
                       MakeShape("/policy_out_shape", {kAny, std::ssize(kAttnPolicyMap)}));
  return MakePolicyGather(x, kAttnPolicyMap);
}

Name Converter::MakePolicyTokens(const Name& body) {
  Name x = body;
  if (!layout_.has_attention_body) {
    // Channels go last before flattening, so that each row of [B * 64, filters] holds one square.
    // Reshaping [B, filters, 8, 8] directly would mix values of different squares in a row. The
    // output of an attention body enters the dense layer as it is.
    x = builder_.Transpose("/policy/dense1/transpose", x, {0, 2, 3, 1});
    x = builder_.Reshape("/policy/dense1/reshape", x,
                         MakeShape("/policy_shape", {kAny, TowerFilters()}));
  }
  x = MakeDense(weights_.pol_dense_w, weights_.pol_dense_b, x, "/policy/dense1");
  x = MakeActivation(x, "/policy/dense1", layout_.policy_embedding);

  const EncoderSettings settings = {
      .heads = weights_.pol_encoder_heads, .activations = layout_.policy_encoder, .alpha = 1.0f};
  for (size_t i = 0; i < weights_.pol_encoder.size(); ++i) {
    x = MakeEncoderLayer(weights_.pol_encoder[i], settings, x, StrCat("/policy/enc_layer_", i));
  }
  return x;
}

// From the keys [B, 64, depth] to [B, 1, 8 destination files * 3 pieces]. The offset of a piece is
// the sum of its own output and of a last one that all pieces share.
Name Converter::MakePromotionOffsets(const Name& keys) {
  const int depth = weights_.pol_k_b.size();
  // Keeps the keys of the last eight squares, the ones on which a pawn promotes, as [B, 8, depth].
  Name x = builder_.Slice("policy/promotion/slice", keys, {0, kEighthRankStart, 0},
                          {kToTheEnd, kSquareCount, depth});
  x = builder_.MatMul("/policy/promotion/matmul", x,
                      *Matrix(weights_.pol_promotion_w, kPromotionOffsets));
  // With the outputs on axis 1 the split yields [B, 3, 8] and [B, 1, 8], and the addition
  // broadcasts the shared row over the pieces. A file with outputs 1, 2, 3 and 10 gets the offsets
  // 11, 12 and 13.
  x = builder_.Transpose("/policy/promotion/transpose", x, {0, 2, 1});
  const std::vector<Name> own_and_shared =
      builder_.Split("/policy/promotion/split", x, 1, {kPromotionPieces, 1});
  x = builder_.Add("/policy/promotion/add", own_and_shared[0], own_and_shared[1]);
  // Files come before pieces again, so flattening puts an offset at file * 3 + piece.
  // MakePromotionLogits lays out its columns in the same order.
  x = builder_.Transpose("/policy/promotion/transpose2", x, {0, 2, 1});
  return builder_.Reshape(
      "/policy/promotion/reshape", x,
      MakeShape("/policy_promotion_shape", {kAny, 1, kFileCount * kPromotionPieces}));
}

// Runs over origin file, destination file and piece, but is shaped [B, 3, 64] so that it can be
// appended to the moves' [B, 64, 64].
Name Converter::MakePromotionLogits(const Name& move_logits, const Name& offsets) {
  // Cuts out the 8 by 8 block of moves from the seventh rank to the eighth. Ends are exclusive, so
  // the origins stop at the square where the destinations start.
  Name x = builder_.Slice("policy/promotion/slice2", move_logits,
                          {0, kSeventhRankStart, kEighthRankStart},
                          {kToTheEnd, kEighthRankStart, kSquareCount});
  x = builder_.Reshape("/policy/promotion/reshape2", x,
                       MakeShape("/policy_promotion_shape2", {kAny, kFileCount * kFileCount, 1}));
  // Repeats each move's logit once for each piece, giving [B, 64, 3]. The next reshape makes one
  // row of 24 values for each origin file.
  x = builder_.Concat("/policy/promotion/concat", std::vector<Name>(kPromotionPieces, x), 2);
  x = builder_.Reshape(
      "/policy/promotion/reshape3", x,
      MakeShape("/policy_promotion_shape3", {kAny, kFileCount, kFileCount * kPromotionPieces}));
  // The offsets have length 1 on the origin axis, so a piece gets the same offset whichever file
  // the pawn comes from. Origin file 1, destination file 2 and piece 0 end at 1 * 24 + 2 * 3 + 0 =
  // 30, which is entry 4126 of the joined policy.
  x = builder_.Add("/policy/promotion/add2", x, offsets);
  return builder_.Reshape(
      "/policy/promotion/reshape4", x,
      MakeShape("/policy_promotion_shape4", {kAny, kPromotionPieces, kSquareCount}));
}

// A policy map says where each logit goes, whereas Gather asks where each one comes from.
Name Converter::MakePolicyGather(const Name& logits, std::span<const int16_t> policy_map) {
  // Starts as zeros, so an output that the map does not name would read logit 0.
  std::vector<int32_t> sources(kPolicyOutputs);
  for (size_t i = 0; i < policy_map.size(); ++i) {
    // A negative entry marks a logit that belongs to no move. If entry 5 of the map is 2,
    // sources[2] becomes 5 and output 2 reads logit 5. Entries must be below kPolicyOutputs, as
    // they index the table unchecked, and of two logits for one output the later wins.
    if (policy_map[i] >= 0) sources[policy_map[i]] = i;
  }
  const Name table =
      builder_.AddInitializer("/const/mapping_table", Int32OnnxConst(std::move(sources)));
  return builder_.Gather(options_.policy_head_name, logits, table, 1);
}

Name Converter::MakeValueHead(const Name& body) {
  const LegacyWeights& w = weights_;
  Name x = MakeDenseHead({w.value_conv, w.value_embed_w, w.value_embed_b, w.value_dense1_w,
                          w.value_dense1_b, w.value_dense2_w, w.value_dense2_b},
                         body, "/value");
  // The last node takes the configured name: a softmax over the outputs of each sample, or a tanh
  // that brings the value between -1 and 1. The width declared below comes from the last biases
  // and so fits both.
  x = layout_.wdl ? builder_.Softmax(options_.wdl_head_name, x, 1)
                  : builder_.Tanh(options_.value_head_name, x);
  return MakeOutput(x, options_.batch_size, w.value_dense2_b.size());
}

Name Converter::MakeMovesLeftHead(const Name& body) {
  const LegacyWeights& w = weights_;
  Name x = MakeDenseHead({w.mlh_conv, w.mlh_embed_w, w.mlh_embed_b, w.mlh_dense1_w, w.mlh_dense1_b,
                          w.mlh_dense2_w, w.mlh_dense2_b},
                         body, "/mlh");
  x = MakeActivation(x, "/mlh/dense2", default_activation_);
  // MakeActivation makes up its own node name, such as "/mlh/dense2/relu". The Identity is there
  // to give the output its configured name.
  x = builder_.Apply("Identity", options_.mlh_head_name, {x});
  return MakeOutput(x, options_.batch_size, 1);
}

Name Converter::MakeDenseHead(const DenseHead& head, const Name& body, const Name& name) {
  Name x;
  if (layout_.has_attention_body) {
    x = MakeDense(head.embed_w, head.embed_b, body, name + "/embed");
    x = MakeActivation(x, name + "/embed", default_activation_);
  } else {
    x = MakeConvBlock(head.conv, 1, body, name + "/conv", {});
  }
  // The input width of the first dense layer follows from its weights, so one reshape serves both
  // branches. For example, 262144 weights and 128 biases give 2048 features, which is 32 channels
  // on 64 squares. The biases must not be empty, since their count is the divisor.
  const int features = head.dense1_w.size() / head.dense1_b.size();
  x = builder_.Reshape(name + "/reshape", x, MakeShape(name + "_shape", {kAny, features}));
  x = MakeDense(head.dense1_w, head.dense1_b, x, name + "/dense1");
  x = MakeActivation(x, name + "/dense1", default_activation_);
  return MakeDense(head.dense2_w, head.dense2_b, x, name + "/dense2");
}

}  // namespace tyxlab
