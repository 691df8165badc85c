/*
 * Tests the decoding of stored weights into plain float vectors. LayerAdapter expands 16-bit codes
 * over a layer's range, ConvBlock folds batch normalisation into weights and biases, and
 * LegacyWeights records which optional parts are present. NormalisedConv supplies a small block
 * whose results can be worked out by hand, and the folding and length tests modify it.
 */
#include "neural/legacy_weights.h"

#include <gmock/gmock.h>

#include "support/matchers.h"
#include "support/test_networks.h"

namespace tyxlab {
namespace {

using pbtyxlab::Weights;
using testing::ElementsAre;
using testing::IsEmpty;

auto Near(const std::vector<float>& values) {
  return testing::Pointwise(testing::FloatNear(1e-4f), values);
}

// Two outputs of two inputs each, whose standard deviations are 2 and 0.5.
Weights::ConvBlock NormalisedConv() {
  // The variances are short by 1e-5 because decoding adds that much before taking the root:
  // sqrt(4) is 2 and sqrt(0.25) is 0.5.
  Weights::ConvBlock block;
  *block.mutable_weights() = MakeLayer({1, 2, 3, 4});
  *block.mutable_bn_means() = MakeLayer({6, -1});
  *block.mutable_bn_variances() = MakeLayer({4 - 1e-5f, 0.25f - 1e-5f});
  return block;
}

TEST(LayerAdapter, SpreadsLittleEndianCodesOverTheRangeAndDropsAnOddByte) {
  Weights::Layer layer;
  EXPECT_THAT(LayerAdapter(layer).as_vector(), IsEmpty());
  layer.set_min_value(-1.0f);
  layer.set_max_value(1.0f);
  // The length is given because the data contains zero bytes. The codes are 0, 0x8000 and 0xffff;
  // the middle one gives 2 * 32768 / 65535 - 1, which is 2^-16 in single precision.
  layer.set_params({"\x00\x00\x00\x80\xff\xff\x07", 7});
  EXPECT_THAT(LayerAdapter(layer).as_vector(), ElementsAre(-1.0f, 0x1p-16f, 1.0f));
}

TEST(LegacyWeights, FoldsBatchNormalisation) {
  Weights::ConvBlock block = NormalisedConv();
  const LegacyWeights::ConvBlock bare(block);
  EXPECT_THAT(bare.weights, Near({0.5f, 1, 6, 8}));
  EXPECT_THAT(bare.biases, Near({-3, 2}));

  *block.mutable_biases() = MakeLayer({2, 1});
  *block.mutable_bn_gammas() = MakeLayer({3, -1});
  *block.mutable_bn_betas() = MakeLayer({10, 20});
  const LegacyWeights::ConvBlock full(block);
  // A weight becomes w * gamma / deviation, so the first is 1 * 3 / 2. A bias becomes (bias -
  // mean) * gamma / deviation + beta: (2 - 6) * 3 / 2 + 10 is 4, and (1 + 1) * -1 / 0.5 + 20 is
  // 16.
  EXPECT_THAT(full.weights, Near({1.5f, 3, -6, -8}));
  EXPECT_THAT(full.biases, Near({4, 16}));
  EXPECT_THAT((std::array{full.bn_gammas, full.bn_betas, full.bn_means, full.bn_variances}),
              testing::Each(IsEmpty()));

  // Without means nothing is folded, even though variances, gammas and betas are still there.
  block.clear_bn_means();
  const LegacyWeights::ConvBlock unfolded(block);
  EXPECT_THAT(unfolded.weights, Near({1, 2, 3, 4}));
  EXPECT_THAT(unfolded.biases, Near({2, 1}));
}

TEST(LegacyWeights, RefusesANormalisationOfAnotherLength) {
  using Block = Weights::ConvBlock;
  for (const auto tensor :
       {&Block::mutable_biases, &Block::mutable_bn_means, &Block::mutable_bn_variances,
        &Block::mutable_bn_gammas, &Block::mutable_bn_betas}) {
    Block block = NormalisedConv();
    *(block.*tensor)() = MakeLayer({1, 2, 3});
    EXPECT_THROW(LegacyWeights::ConvBlock{block}, Exception);
  }
}

TEST(LegacyWeights, TellsAnEmptyPartFromAnAbsentOne) {
  Weights weights;
  weights.add_residual();
  // Calling a mutable accessor marks a message as present even if nothing is set in it.
  weights.add_residual()->mutable_se();
  weights.add_encoder();
  weights.add_pol_encoder()->mutable_mha()->mutable_smolgen();
  // A smolgen inside an encoder does not count as the network's own, which is smolgen_w.
  EXPECT_FALSE(LegacyWeights(weights).has_smolgen);
  weights.mutable_smolgen_w();

  const LegacyWeights decoded(weights);
  EXPECT_TRUE(decoded.has_smolgen);
  EXPECT_FALSE(decoded.residual.at(0).has_se);
  EXPECT_TRUE(decoded.residual.at(1).has_se);
  EXPECT_FALSE(decoded.encoder.at(0).mha.has_smolgen);
  EXPECT_TRUE(decoded.pol_encoder.at(0).mha.has_smolgen);
}

}  // namespace
}  // namespace tyxlab
