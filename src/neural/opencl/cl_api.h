// The Khronos C++ wrapper, set to OpenCL 1.2 and to report a failing call by throwing cl::Error.
// The rest of the backend includes this header and never the wrapper itself.

#pragma once

#define CL_HPP_ENABLE_EXCEPTIONS
#define CL_HPP_MINIMUM_OPENCL_VERSION 120
#define CL_HPP_TARGET_OPENCL_VERSION 120
#define CL_SILENCE_DEPRECATION

#include <CL/opencl.hpp>
#include <span>
#include <string>

#include "utils/strings.h"

namespace tyxlab {

// The name of the failing call and its error code.
inline std::string Describe(const cl::Error& error) {
  return StrCat(error.what(), ": ", error.err());
}

// Sets all arguments of a kernel. An empty cl::Buffer becomes a null pointer.
template <typename... Arguments>
void SetArguments(cl::Kernel& kernel, const Arguments&... arguments) {
  cl_uint index = 0;
  (kernel.setArg(index++, arguments), ...);
}

// A device buffer that starts as a copy of `values`.
template <typename T>
cl::Buffer Upload(const cl::Context& context, cl_mem_flags flags, std::span<const T> values) {
  // The call only reads, but takes a pointer to mutable memory.
  return cl::Buffer(context, flags | CL_MEM_COPY_HOST_PTR, values.size_bytes(),
                    const_cast<T*>(values.data()));
}

}  // namespace tyxlab
