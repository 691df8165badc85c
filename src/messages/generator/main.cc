// The build runs this program to turn NAME.proto into NAME.pb.h and NAME.pb.cc. It uses nothing
// else of Tyx, so that a change elsewhere never regenerates the classes.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "messages/generator/emitter.h"
#include "messages/generator/schema.h"

namespace tyxlab::generator {
namespace {

std::string Read(const std::filesystem::path& path) {
  std::ostringstream text;
  if (!(text << std::ifstream(path).rdbuf())) throw std::runtime_error(" cannot be read");
  return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path);
  if (!(file << text << std::flush)) throw std::runtime_error(" cannot write " + path.string());
}

void Generate(const std::filesystem::path& schema_path, const std::filesystem::path& folder) {
  const Schema schema = ParseSchema(Read(schema_path));
  const std::string stem = schema_path.stem();
  std::filesystem::create_directories(folder);
  Write(folder / (stem + ".pb.h"), EmitHeader(schema, stem));
  Write(folder / (stem + ".pb.cc"), EmitSource(schema, stem));
}

}  // namespace
}  // namespace tyxlab::generator

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: " << argv[0] << " SCHEMA OUTPUT_FOLDER\n";
    return 1;
  }
  try {
    tyxlab::generator::Generate(argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::cerr << argv[1] << ":" << error.what() << "\n";
    return 1;
  }
}
