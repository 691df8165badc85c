// One position of a self-play game, as a trainer reads it. A training file is a sequence of these
// records, byte for byte, so the layout must never change. Everything in a record is seen from the
// side to move, and squares and policy indices are under the record's board transform.

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "chess/move.h"

namespace tyxlab {

// The size is no multiple of 8, so the masks may be misaligned: take no pointer or reference to
// one.
#pragma pack(push, 4)
struct V6TrainingData {
  static constexpr uint32_t kVersion = 6;
  // The history slots. The bytes that follow them stand for the remaining planes.
  static constexpr int kStoredPlanes = 104;

  // The bits of `invariance_flags` above the board transform.
  static constexpr uint8_t kBestMoveProven = 8;
  static constexpr uint8_t kAdjudicated = 32;
  // Set in the canonical formats only.
  static constexpr uint8_t kBlackToMove = 128;

  uint32_t version;
  uint32_t input_format;
  // Each legal move's share of the visits, and -1 for every other policy index.
  float move_probabilities[kPolicyMoveCount];
  // Within each rank, the lowest bit is the h-file.
  uint64_t plane_masks[kStoredPlanes];

  // 0 without the right. With it, 1 in the classical format and else the bit of the rook's file.
  uint8_t our_queenside_castling;
  uint8_t our_kingside_castling;
  uint8_t their_queenside_castling;
  uint8_t their_kingside_castling;
  // In the canonical formats the bit of the en-passant file, and else 1 when Black is to move.
  uint8_t side_or_en_passant;
  uint8_t rule50_plies;
  uint8_t invariance_flags;
  uint8_t pad_byte;

  // q is win minus loss, d the probability of a draw, and m the plies left from this position.
  float root_q;
  float best_q;
  float root_d;
  float best_d;
  float root_m;
  float best_m;
  // How the game really went on.
  float plies_remaining;
  float result_q;
  float result_d;
  float played_q;
  float played_d;
  float played_m;
  // What the network said before any search, or NaN if the cache no longer held it.
  float net_q;
  float net_d;
  float net_m;

  uint32_t visits;
  uint16_t played_move_index;
  uint16_t best_move_index;
  // Kullback-Leibler divergence of the visit shares from the network's policy; 0 if unknown.
  float policy_divergence;
  uint32_t reserved_word;
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little && std::numeric_limits<float>::is_iec559,
              "Records are written as they lie in memory.");

// Every field where the trainer looks for it: fields of one type could change places unnoticed.
static_assert(sizeof(V6TrainingData) == 8356);
static_assert(offsetof(V6TrainingData, version) == 0);
static_assert(offsetof(V6TrainingData, input_format) == 4);
static_assert(offsetof(V6TrainingData, move_probabilities) == 8);
static_assert(offsetof(V6TrainingData, plane_masks) == 7440);
static_assert(offsetof(V6TrainingData, our_queenside_castling) == 8272);
static_assert(offsetof(V6TrainingData, our_kingside_castling) == 8273);
static_assert(offsetof(V6TrainingData, their_queenside_castling) == 8274);
static_assert(offsetof(V6TrainingData, their_kingside_castling) == 8275);
static_assert(offsetof(V6TrainingData, side_or_en_passant) == 8276);
static_assert(offsetof(V6TrainingData, rule50_plies) == 8277);
static_assert(offsetof(V6TrainingData, invariance_flags) == 8278);
static_assert(offsetof(V6TrainingData, pad_byte) == 8279);
static_assert(offsetof(V6TrainingData, root_q) == 8280);
static_assert(offsetof(V6TrainingData, best_q) == 8284);
static_assert(offsetof(V6TrainingData, root_d) == 8288);
static_assert(offsetof(V6TrainingData, best_d) == 8292);
static_assert(offsetof(V6TrainingData, root_m) == 8296);
static_assert(offsetof(V6TrainingData, best_m) == 8300);
static_assert(offsetof(V6TrainingData, plies_remaining) == 8304);
static_assert(offsetof(V6TrainingData, result_q) == 8308);
static_assert(offsetof(V6TrainingData, result_d) == 8312);
static_assert(offsetof(V6TrainingData, played_q) == 8316);
static_assert(offsetof(V6TrainingData, played_d) == 8320);
static_assert(offsetof(V6TrainingData, played_m) == 8324);
static_assert(offsetof(V6TrainingData, net_q) == 8328);
static_assert(offsetof(V6TrainingData, net_d) == 8332);
static_assert(offsetof(V6TrainingData, net_m) == 8336);
static_assert(offsetof(V6TrainingData, visits) == 8340);
static_assert(offsetof(V6TrainingData, played_move_index) == 8344);
static_assert(offsetof(V6TrainingData, best_move_index) == 8346);
static_assert(offsetof(V6TrainingData, policy_divergence) == 8348);
static_assert(offsetof(V6TrainingData, reserved_word) == 8352);

}  // namespace tyxlab
