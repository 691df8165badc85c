/*
 * Builds a standard distribution for each call and has Draw sample it from the shared generator
 * under the lock.
 */
#include "utils/random.h"

namespace tyxlab {

Random& Random::Get() {
  static Random random;
  return random;
}

int Random::GetInt(int min, int max) { return Draw(std::uniform_int_distribution(min, max)); }

float Random::GetFloat(float max) { return static_cast<float>(GetDouble(max)); }

double Random::GetDouble(double max) { return Draw(std::uniform_real_distribution()) * max; }

double Random::GetGamma(double alpha, double beta) {
  return Draw(std::gamma_distribution(alpha, beta));
}

std::string Random::GetLetters(int count) {
  std::string word(count, ' ');
  // Each letter is a draw of its own, so other threads may draw in between.
  for (char& letter : word) letter = static_cast<char>(GetInt('a', 'z'));
  return word;
}

}  // namespace tyxlab
