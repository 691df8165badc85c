// The program's entry: it runs the one mode that the first argument names.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "benchmark/backendbench.h"
#include "benchmark/search_benchmark.h"
#include "chess/attacks.h"
#include "engine.h"
#include "selfplay/loop.h"
#include "tyxctl/describenet.h"
#include "tyxctl/onnx2tyx.h"
#include "tyxctl/tyx2onnx.h"
#include "utils/commandline.h"
#include "utils/logging.h"
#include "utils/version.h"

namespace tyxlab {
namespace {

struct Mode {
  const char* word;
  const char* help;
  // Reads its own flags, and returns the exit status.
  int (*run)();
};

// In the order of the help screen.
constexpr Mode kModes[] = {
    {"uci", "(default) Act as UCI engine", RunUciEngine},
    {"selfplay", "Play games with itself", RunSelfPlay},
    {"benchmark", "Quick benchmark", RunBenchmark},
    {"backendbench", "Quick benchmark of backend only", RunBackendBenchmark},
    {"tyx2onnx", "Convert Tyx network to ONNX.", ConvertTyxToOnnx},
    {"onnx2tyx", "Convert ONNX network to Tyx net.", ConvertOnnxToTyx},
    {"describenet", "Shows details about the Tyx network.", DescribeNetwork},
};

// Each move is searched by new threads. Left alone, glibc spreads them over eight heaps for every
// core, and each heap keeps all that it ever needed: hundreds of megabytes in a long session.
void LimitHeapCount() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, static_cast<int>(std::thread::hardware_concurrency()));
#endif
}

void PrintBanner() {
  constexpr char kBoldRed[] = "\033[1m\033[31m";
  constexpr char kPlain[] = "\033[0m";
  LOG_STDERR << kBoldRed << "___";
  LOG_STDERR << " ||_| |_|";
  LOG_STDERR << " | _| | |" << kPlain << " v" << GetVersionStr() << " built " << __DATE__;
}

int RunChosenMode() {
  for (const Mode& mode : kModes) CommandLine::RegisterMode(mode.word, mode.help);
  for (const Mode& mode : kModes) {
    if (CommandLine::ConsumeCommand(mode.word)) return mode.run();
  }
  return RunUciEngine();
}

}  // namespace
}  // namespace tyxlab

int main(int argc, char** argv) {
  tyxlab::LimitHeapCount();
  LOG_FILE << "Tyx started.";
  tyxlab::PrintBanner();
  try {
    tyxlab::SetUpMagicBitboards();
    tyxlab::CommandLine::Init(argc, argv);
    return tyxlab::RunChosenMode();
  } catch (const std::exception& error) {
    std::cerr << "Unhandled exception: " << error.what() << std::endl;
    return EXIT_FAILURE;
  }
}
