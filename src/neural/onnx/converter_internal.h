// The converter's class, which only this folder names. Each Make function appends the nodes of one
// stage and returns the name of its output. The weights have passed the shape check, so a stage
// reads its sizes from its own tensors.
//
// With B the batch, a tower carries planes [B, channels, 8, 8] and an attention stage carries
// tokens [B * 64, width], one for each square.

#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "chess/square.h"
#include "neural/onnx/builder.h"
#include "neural/onnx/converter.h"
#include "neural/shape_check.h"

namespace tyxlab {

class Converter {
 public:
  // The options must outlive the converter.
  Converter(const pbtyxlab::Net& source, const OnnxConverterOptions& options);

  // Fills in the model and the names of its input and outputs. Call it once.
  void GenerateOnnx(pbtyxlab::OnnxModel* onnx_model);

 private:
  using Name = OnnxBuilder::Name;
  using Ints = OnnxBuilder::Ints;
  using Vec = LegacyWeights::Vec;
  using Constant = std::unique_ptr<OnnxConst>;

  // In a shape, whatever size is left over; in a graph's input or output, any batch size.
  static constexpr int kAny = -1;

  // What follows a convolution, in this order.
  struct ConvExtras {
    const LegacyWeights::SEunit* se = nullptr;
    // A tensor to add, if any.
    Name mixin = "";
    bool activation = true;
  };

  struct EncoderSettings {
    int heads;
    EncoderActivations activations;
    // The weight of the skip connections.
    float alpha;
  };

  // The value head and the moves-left head are built alike.
  struct DenseHead {
    const LegacyWeights::ConvBlock& conv;
    const Vec &embed_w, &embed_b, &dense1_w, &dense1_b, &dense2_w, &dense2_b;
  };

  // In converter.cc.
  Name MakeInput();
  Name MakeOutput(const Name& name, int batch_size, int width);
  void CheckInterfaceNames() const;
  int TowerFilters() const { return weights_.input_conv.biases.size(); }
  Name MakeTower(const Name& planes);
  Name MakeConvBlock(const LegacyWeights::ConvBlock& block, int filter_size, const Name& input,
                     const Name& name, const ConvExtras& extras);
  Name MakeSqueezeExcitation(const LegacyWeights::SEunit& se, const Name& input, const Name& name);

  // In layers.cc.
  Constant GetWeghtsConverter(std::span<const float> weights, const Ints& dims,
                              const Ints& order = {}) const;
  Constant Scalar(float value) const;
  Constant Vector(const Vec& values) const;
  // From the file's [outputs][inputs] to the [inputs][outputs] that MatMul takes.
  Constant Matrix(const Vec& weights, int outputs) const;
  // Adds the initializer "/const<name>".
  Name MakeShape(const Name& name, std::vector<int64_t> shape);
  Name MakeDense(const Vec& weights, const Vec& biases, const Name& input, const Name& product_name,
                 const Name& sum_name);
  // With the nodes "<name>/matmul" and "<name>/add".
  Name MakeDense(const Vec& weights, const Vec& biases, const Name& input, const Name& name);
  Name MakeLayerNorm(const Vec& gammas, const Vec& betas, const Name& input, const Name& name,
                     float epsilon);
  Name MakeActivation(const Name& input, const Name& name, ActivationFunction activation);
  Name MakeMish(const Name& input, const Name& name);
  Name MakeMishFromExp(const Name& input, const Name& name);

  // In attention.cc.
  Name MakeAttentionBody(const Name& planes);
  Name MakePositionalEncoding(const Name& squares);
  Name MakeGates(const Name& tokens);
  Name MakeEncoderLayer(const LegacyWeights::EncoderLayer& layer, const EncoderSettings& settings,
                        const Name& input, const Name& name);
  Name MakeSelfAttention(const LegacyWeights::MHA& mha, const EncoderSettings& settings,
                         const Name& input, const Name& name);
  Name MakeSmolgen(const LegacyWeights::MHA& mha, const EncoderSettings& settings,
                   const Name& input, const Name& name);
  // The initializer that all smolgen layers share, added when it is first asked for.
  Name SmolgenGenerator();
  // With the nodes "<name>/w" and "<name>/b".
  Name MakeEncoderDense(const Vec& weights, const Vec& biases, const Name& input, const Name& name);
  // The factor on the products of queries and keys that have `depth` values each.
  Constant AttentionScale(int depth) const;

  // In heads.cc.
  Name MakePolicyHead(const Name& body);
  Name MakeClassicalPolicy(const Name& body);
  Name MakeConvolutionPolicy(const Name& body);
  Name MakeAttentionPolicy(const Name& body);
  Name MakePolicyTokens(const Name& body);
  Name MakePromotionOffsets(const Name& keys);
  Name MakePromotionLogits(const Name& move_logits, const Name& offsets);
  Name MakePolicyGather(const Name& logits, std::span<const int16_t> policy_map);
  Name MakeValueHead(const Name& body);
  Name MakeMovesLeftHead(const Name& body);
  Name MakeDenseHead(const DenseHead& head, const Name& body, const Name& name);

  const OnnxConverterOptions& options_;
  const CheckedNetwork network_;
  const NetworkLayout& layout_ = network_.layout;
  const LegacyWeights& weights_ = network_.weights;
  const ActivationFunction default_activation_ = layout_.default_activation;
  OnnxBuilder builder_;
  std::vector<Name> interface_names_;
  // Of the initializers that several nodes share.
  bool se_reshape_added_ = false;
  bool smolgen_generator_added_ = false;
};

}  // namespace tyxlab
