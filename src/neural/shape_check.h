// The one check of a network's tensors, for every backend and the ONNX converter. A file stores no
// sizes, so the check follows the data from the input planes to the heads: a layer is as wide as
// its biases are long, and its other tensors must agree. Any consistent sizes pass.

#pragma once

#include <cstddef>

#include "messages/net.pb.h"
#include "neural/activation.h"
#include "neural/legacy_weights.h"

namespace tyxlab {

enum class PolicyHead { kClassical, kConvolution, kAttention };

struct EncoderActivations {
  ActivationFunction smolgen = ACTIVATION_NONE;
  ActivationFunction ffn = ACTIVATION_NONE;
};

// Which stages a network has and how they are activated. No activation is ACTIVATION_DEFAULT.
struct NetworkLayout {
  // The input convolution and the residual blocks, of which there may be none.
  bool has_tower = false;
  // An embedding and any number of encoder layers. A square's input is the tower's output when
  // there is a tower, otherwise its 112 plane values and 64 values of positional encoding. The
  // policy head is then the attention one, and the other heads start with their embeddings.
  bool has_attention_body = false;
  PolicyHead policy = PolicyHead::kClassical;
  // The value head has three outputs rather than one.
  bool wdl = false;
  bool moves_left = false;

  ActivationFunction default_activation = ACTIVATION_RELU;
  EncoderActivations body_encoder;
  // Of the attention policy head, which on a bare tower has fixed activations of its own.
  ActivationFunction policy_embedding = ACTIVATION_RELU;
  EncoderActivations policy_encoder;
};

struct CheckedNetwork {
  NetworkLayout layout;
  // Every tensor of the layout's stages is finite and has the size that the others imply. Tensors
  // of other stages promise nothing.
  LegacyWeights weights;
};

// Decodes a network as the loader returns it. Throws an Exception that names the tensor or the
// format field at fault. A backend refuses the formats that it cannot run before it calls this.
// The value head must be win/draw/loss if the value format says so or `force_wdl` is set, and must
// have one output otherwise.
CheckedNetwork CheckAndDecode(const pbtyxlab::Net& net, bool force_wdl = false);

}  // namespace tyxlab
