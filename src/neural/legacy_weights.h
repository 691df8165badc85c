// A network's tensors as floats, in records that mirror the messages of messages/net.proto. The one
// difference is that batch normalisation is folded in, so a convolution is only weights and biases.
//
// An absent tensor is an empty vector, and nothing here says that the sizes fit together: whoever
// computes with the weights gets them from CheckAndDecode (neural/shape_check.h).

#pragma once

#include <cstddef>
#include <vector>

#include "messages/net.pb.h"

namespace tyxlab {

// The weights in one filter of a convolution.
inline constexpr size_t kTaps1x1 = 1;
inline constexpr size_t kTaps3x3 = 9;

// What the layer normalisations add to a variance. A network file does not store these.
inline constexpr float kEncoderEpsilon = 1e-6f;
inline constexpr float kSmolgenEpsilon = 1e-3f;

// A view of a layer's 16-bit codes as floats. The layer must outlive it.
class LayerAdapter {
 public:
  explicit LayerAdapter(const pbtyxlab::Weights::Layer& layer);

  size_t size() const { return size_; }
  std::vector<float> as_vector() const;

  // Whether every code, used or not, stands for a finite value.
  bool IsFinite() const;

 private:
  // Two bytes for each code, the low one first.
  const char* data_;
  size_t size_;
  float min_;
  float range_;
};

struct LegacyWeights {
  using Vec = std::vector<float>;

  struct ConvBlock {
    // Throws Exception when the batch normalisation does not cover every output.
    explicit ConvBlock(const pbtyxlab::Weights::ConvBlock& block);

    // [outputs][inputs][height][width] and [outputs].
    Vec weights, biases;
    // Empty once they are folded in.
    Vec bn_gammas, bn_betas, bn_means, bn_variances;
  };

  struct SEunit {
    explicit SEunit(const pbtyxlab::Weights::SEunit& se);

    Vec w1, b1;
    // The outputs are a gate for each channel, then a shift for each.
    Vec w2, b2;
  };

  struct Residual {
    explicit Residual(const pbtyxlab::Weights::Residual& residual);

    ConvBlock conv1, conv2;
    SEunit se;
    bool has_se;
  };

  struct Smolgen {
    explicit Smolgen(const pbtyxlab::Weights::Smolgen& smolgen);

    Vec compress;
    Vec dense1_w, dense1_b, ln1_gammas, ln1_betas;
    Vec dense2_w, dense2_b, ln2_gammas, ln2_betas;
  };

  struct MHA {
    explicit MHA(const pbtyxlab::Weights::MHA& mha);

    Vec q_w, q_b, k_w, k_b, v_w, v_b, dense_w, dense_b;
    Smolgen smolgen;
    bool has_smolgen;
  };

  struct FFN {
    explicit FFN(const pbtyxlab::Weights::FFN& ffn);

    Vec dense1_w, dense1_b, dense2_w, dense2_b;
  };

  struct EncoderLayer {
    explicit EncoderLayer(const pbtyxlab::Weights::EncoderLayer& layer);

    MHA mha;
    Vec ln1_gammas, ln1_betas;
    FFN ffn;
    Vec ln2_gammas, ln2_betas;
  };

  explicit LegacyWeights(const pbtyxlab::Weights& weights);

  ConvBlock input_conv;

  Vec attn_body_w, attn_body_b;
  // Each is [width][64 squares], or empty.
  Vec ip_mul_gate, ip_add_gate;
  std::vector<EncoderLayer> encoder;
  int encoder_heads;

  std::vector<Residual> residual;

  ConvBlock pol_conv1, pol_conv;
  Vec pol_dense_w, pol_dense_b;
  Vec pol_q_w, pol_q_b, pol_k_w, pol_k_b, pol_promotion_w;
  int pol_encoder_heads;
  std::vector<EncoderLayer> pol_encoder;

  ConvBlock value_conv;
  Vec value_embed_w, value_embed_b;
  Vec value_dense1_w, value_dense1_b, value_dense2_w, value_dense2_b;

  ConvBlock mlh_conv;
  Vec mlh_embed_w, mlh_embed_b;
  Vec mlh_dense1_w, mlh_dense1_b, mlh_dense2_w, mlh_dense2_b;

  Vec smolgen_w;
  bool has_smolgen;
};

}  // namespace tyxlab
