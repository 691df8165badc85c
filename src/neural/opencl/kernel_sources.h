// The device code, which is compiled when the backend is created. The build embeds each text from
// the file of its name in kernels/.

#pragma once

#include <string_view>

namespace tyxlab {

extern const std::string_view sourceCode_config;
extern const std::string_view sourceCode_convolve1;
extern const std::string_view sourceCode_convolve3;
extern const std::string_view sourceCode_se;
extern const std::string_view sourceCode_sgemm;
extern const std::string_view sourceCode_sgemv;
extern const std::string_view sourceCode_policymap;

// The compile options, to which a tuner string is appended.
inline constexpr std::string_view cl_args =
    "-cl-mad-enable -cl-fast-relaxed-math -cl-no-signed-zeros -cl-denorms-are-zero";

}  // namespace tyxlab
