/*
 * Evaluates one position through a whole network by chaining the naive layers. Body turns the
 * input planes into a board of features, through a residual tower, an attention body or both, as
 * the layout says. The policy, value and moves-left heads then read that same board independently
 * of each other. Encoder layers serve both the attention body and the attention policy, with
 * different head counts, activations and scaling. Weights and layout come from a CheckedNetwork,
 * and sizes are not checked again here.
 */
#include "neural/blas/naive_network.h"

#include <cmath>
#include <numeric>
#include <span>

#include "neural/blas/naive_layers.h"
#include "neural/policy_map.h"

namespace tyxlab::naive {
namespace {

using W = LegacyWeights;

Row Flatten(const Board& board) {
  Row flat;
  for (const Row& row : board) flat.insert(flat.end(), row.begin(), row.end());
  return flat;
}

Board Convolve(const Board& input, const W::ConvBlock& conv, int side) {
  return naive::Convolve(input, conv.weights, conv.biases, side);
}

Board ResidualBlock(const Board& input, const W::Residual& block, ActivationFunction activation) {
  Board output = Convolve(Activate(Convolve(input, block.conv1, 3), activation), block.conv2, 3);
  const size_t channels = input[0].size();
  // The second convolution is not activated yet: the channel gates, if there are any, work on its
  // raw output, and the input is added after them. Activation comes last, over the sum.
  if (block.has_se) {
    Row means(channels);
    for (const Row& row : output) {
      for (size_t c = 0; c < channels; ++c) means[c] += row[c] / 64;
    }
    const Row hidden = Activate(Dense(means, block.se.w1, block.se.b1), activation);
    const Row gates = Dense(hidden, block.se.w2, block.se.b2);
    for (Row& row : output) {
      for (size_t c = 0; c < channels; ++c) {
        // The gates hold two values per channel. The first half goes through a sigmoid and scales
        // the channel, the second half is added as it is. With 32 channels, channel 3 uses gates 3
        // and 35.
        row[c] = row[c] * Activate(gates[c], ACTIVATION_SIGMOID) + gates[channels + c];
      }
    }
  }
  for (size_t i = 0; i < 64 * channels; ++i) output[i % 64][i / 64] += input[i % 64][i / 64];
  return Activate(output, activation);
}

// The 64 x 64 attention biases of one head.
Row Smolgen(const Board& input, const W& w, const W::Smolgen& s, int head, int heads,
            ActivationFunction activation) {
  // The squares are compressed one by one and then joined, so the layers after this mix
  // information from the whole board.
  Row x = Flatten(Dense(input, s.compress, {}));
  x = Activate(Dense(x, s.dense1_w, s.dense1_b), activation);
  x = Normalize(x, s.ln1_gammas, s.ln1_betas, 1e-3);
  x = Activate(Dense(x, s.dense2_w, s.dense2_b), activation);
  x = Normalize(x, s.ln2_gammas, s.ln2_betas, 1e-3);
  const size_t share = x.size() / heads;
  // Each head takes its own slice of the last row, but the final weights come from the network and
  // not from the layer, so layers and heads share them. They must yield 64 * 64 values, since
  // Attention cuts the result into 64 rows.
  return Dense(Row(x.begin() + head * share, x.begin() + (head + 1) * share), w.smolgen_w, {});
}

Board Attention(const Board& input, const W& w, const W::MHA& mha, int heads,
                ActivationFunction smolgen) {
  const Board q = Dense(input, mha.q_w, mha.q_b);
  const Board k = Dense(input, mha.k_w, mha.k_b);
  const Board v = Dense(input, mha.v_w, mha.v_b);
  // The heads split the features evenly: 256 features and 8 heads give a depth of 32, and head 2
  // owns features 64 to 95.
  const int depth = mha.q_b.size() / heads;
  Board mixed(64, Row(mha.q_b.size()));
  for (int head = 0; head < heads; ++head) {
    const Row biases =
        mha.has_smolgen ? Smolgen(input, w, mha.smolgen, head, heads, smolgen) : Row(64 * 64);
    const int first = head * depth;
    for (int a = 0; a < 64; ++a) {
      // Row a holds the biases of square a towards the 64 squares b. They are added before the
      // softmax, and a layer without smolgen starts from zeros.
      Row logits(biases.begin() + a * 64, biases.begin() + (a + 1) * 64);
      for (int b = 0; b < 64; ++b) {
        for (int i = first; i < first + depth; ++i) logits[b] += q[a][i] * k[b][i] / sqrt(depth);
      }
      const Row shares = Softmax(logits);
      for (int b = 0; b < 64; ++b) {
        for (int i = first; i < first + depth; ++i) mixed[a][i] += shares[b] * v[b][i];
      }
    }
  }
  return Dense(mixed, mha.dense_w, mha.dense_b);
}

Board Encoder(Board x, const W& w, const W::EncoderLayer& layer, int heads,
              EncoderActivations activations, double alpha) {
  const auto add_and_normalize = [&](const Board& term, const Floats& gammas, const Floats& betas) {
    for (int square = 0; square < 64; ++square) {
      // The term is divided by alpha before it is added, and normalization follows the sum. This
      // changes x in place, so the second call below builds on the result of the first.
      for (size_t i = 0; i < gammas.size(); ++i) x[square][i] += term[square][i] / alpha;
      x[square] = Normalize(x[square], gammas, betas, 1e-6);
    }
  };
  add_and_normalize(Attention(x, w, layer.mha, heads, activations.smolgen), layer.ln1_gammas,
                    layer.ln1_betas);
  const Board hidden = Activate(Dense(x, layer.ffn.dense1_w, layer.ffn.dense1_b), activations.ffn);
  add_and_normalize(Dense(hidden, layer.ffn.dense2_w, layer.ffn.dense2_b), layer.ln2_gammas,
                    layer.ln2_betas);
  return x;
}

Board AttentionBody(Board x, const W& w, const NetworkLayout& layout) {
  if (!layout.has_tower) {
    // Without a tower, every square gets 64 more features that tell the squares apart, appended
    // after the input planes. The embedding weights below must count them.
    for (int i = 0; i < 64 * 64; ++i) x[i / 64].push_back(kPosEncoding[i]);
  }
  x = Activate(Dense(x, w.attn_body_w, w.attn_body_b), layout.default_activation);
  // The gates take effect as a pair; if either is empty, both are skipped. They are stored as
  // [feature][square], unlike the board.
  if (!w.ip_mul_gate.empty() && !w.ip_add_gate.empty()) {
    for (size_t i = 0; i < w.ip_mul_gate.size(); ++i) {
      x[i % 64][i / 64] = x[i % 64][i / 64] * w.ip_mul_gate[i] + w.ip_add_gate[i];
    }
  }
  // The scale depends on the number of layers: 8 encoders give 16 to the power 0.25, which is 2.
  const double alpha = std::pow(2.0 * w.encoder.size(), 0.25);
  for (const auto& layer : w.encoder) {
    x = Encoder(x, w, layer, w.encoder_heads, layout.body_encoder, alpha);
  }
  return x;
}

Board Body(const InputPlanes& input, const W& w, const NetworkLayout& layout) {
  Board x(64);
  for (int square = 0; square < 64; ++square) {
    for (const auto& [mask, value] : input) x[square].push_back((mask >> square & 1) * value);
  }
  if (layout.has_tower) {
    x = Activate(Convolve(x, w.input_conv, 3), layout.default_activation);
    for (const auto& block : w.residual) x = ResidualBlock(x, block, layout.default_activation);
  }
  return layout.has_attention_body ? AttentionBody(x, w, layout) : x;
}

Row Map(const Row& outputs, std::span<const int16_t> map) {
  Row policy(kPolicyOutputs);
  for (size_t i = 0; i < map.size(); ++i) {
    // An output mapped to -1 stands for no move and is dropped. Policy entries that no output maps
    // to stay 0.
    if (map[i] != -1) policy[map[i]] = outputs[i];
  }
  return policy;
}

Row AttentionPolicy(const Board& body, const W& w, const NetworkLayout& layout) {
  Board x = Activate(Dense(body, w.pol_dense_w, w.pol_dense_b), layout.policy_embedding);
  for (const auto& layer : w.pol_encoder) {
    x = Encoder(x, w, layer, w.pol_encoder_heads, layout.policy_encoder, 1.0);
  }
  const Board keys = Dense(x, w.pol_k_w, w.pol_k_b);
  Row logits;
  for (const Row& query : Dense(x, w.pol_q_w, w.pol_q_b)) {
    for (const Row& key : keys) {
      logits.push_back(std::inner_product(key.begin(), key.end(), query.begin(), 0.0) /
                       std::sqrt(key.size()));
    }
  }
  // Promotions are scored from the keys, so the offsets depend on the target square. Columns 0 to
  // 2 belong to the three pieces and column 3 is common to them.
  const Board offsets = Dense(keys, w.pol_promotion_w, {});
  for (int from = 48; from < 56; ++from) {
    for (int to = 56; to < 64; ++to) {
      for (int piece = 0; piece < 3; ++piece) {
        // These scores follow the 4096 plain from-to scores, and kAttnPolicyMap relies on this
        // order. From 49 to 58 with piece 1 lands at 4096 + (1 * 8 + 2) * 3 + 1 = 4127.
        logits.push_back(logits[from * 64 + to] + offsets[to][piece] + offsets[to][3]);
      }
    }
  }
  return Map(logits, kAttnPolicyMap);
}

Row Policy(const Board& body, const W& w, const NetworkLayout& layout) {
  if (layout.policy == PolicyHead::kAttention) return AttentionPolicy(body, w, layout);
  if (layout.policy == PolicyHead::kConvolution) {
    const Board hidden = Activate(Convolve(body, w.pol_conv1, 3), layout.default_activation);
    return Map(ToPlanes(Convolve(hidden, w.pol_conv, 3)), kConvPolicyMap);
  }
  const Row planes = Activate(ToPlanes(Convolve(body, w.pol_conv, 1)), layout.default_activation);
  return Dense(planes, w.pol_dense_w, w.pol_dense_b);
}

}  // namespace

Evaluation Evaluate(const CheckedNetwork& network, const InputPlanes& input) {
  const W& w = network.weights;
  const NetworkLayout& layout = network.layout;
  const Board body = Body(input, w, layout);
  const auto hidden = [&](const W::ConvBlock& conv, const Floats& embed_w, const Floats& embed_b,
                          const Floats& dense_w, const Floats& dense_b) {
    // The two branches order their values differently: Flatten keeps the features of a square
    // together, ToPlanes keeps the squares of a feature together. The dense weights that follow
    // depend on it.
    const Row squares = layout.has_attention_body ? Flatten(Dense(body, embed_w, embed_b))
                                                  : ToPlanes(Convolve(body, conv, 1));
    return Activate(Dense(Activate(squares, layout.default_activation), dense_w, dense_b),
                    layout.default_activation);
  };

  // The policy is left as raw scores, with no softmax. The fields not set here keep their zeros,
  // so d is 0 without a WDL head and m is 0 without a moves-left head.
  Evaluation result{.policy = Policy(body, w, layout)};
  const Row value = Dense(
      hidden(w.value_conv, w.value_embed_w, w.value_embed_b, w.value_dense1_w, w.value_dense1_b),
      w.value_dense2_w, w.value_dense2_b);
  if (layout.wdl) {
    const Row wdl = Softmax(value);
    // Shares of 0.5, 0.3 and 0.2 give q = 0.3 and d = 0.3.
    result.q = wdl[0] - wdl[2];
    result.d = wdl[1];
  } else {
    result.q = std::tanh(value[0]);
  }
  if (layout.moves_left) {
    const Row x = hidden(w.mlh_conv, w.mlh_embed_w, w.mlh_embed_b, w.mlh_dense1_w, w.mlh_dense1_b);
    result.m = Activate(Dense(x, w.mlh_dense2_w, w.mlh_dense2_b)[0], ACTIVATION_RELU);
  }
  return result;
}

}  // namespace tyxlab::naive
