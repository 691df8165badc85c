// The `tyx2onnx` mode, which writes a network as a plain ONNX model file. A network that already
// holds a model gives up that model unchanged; any other is converted from its weights.

#pragma once

namespace tyxlab {

// Returns the exit status.
int ConvertTyxToOnnx();

}  // namespace tyxlab
