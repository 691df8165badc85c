/*
 * Tests the way from a weights file to a usable network: finding the file, reading plain, gzipped
 * or appended bytes, parsing them, and upgrading older formats. ParseWeights is tested on strings
 * in memory. The Loader fixture builds real files in a temporary directory and poses as an
 * executable there, because both the appended network and the search depend on the program's own
 * path. One test also checks the network that is built along with the program.
 */
#include "neural/loader.h"

#include <gmock/gmock.h>
#include <utime.h>

#include <filesystem>

#include "neural/shape_check.h"
#include "support/matchers.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_networks.h"
#include "utils/commandline.h"
#include "utils/files.h"
#include "utils/filesystem.h"

namespace tyxlab {
namespace {

using pbtyxlab::Net;
using pbtyxlab::NetworkFormat;

// Has a valid magic number but neither weights nor a format, so callers add just what their case
// needs.
Net NetRequiring(uint32_t major, uint32_t minor, uint32_t patch) {
  Net net;
  net.set_magic(kWeightMagic);
  net.mutable_min_version()->set_major(major);
  net.mutable_min_version()->set_minor(minor);
  net.mutable_min_version()->set_patch(patch);
  return net;
}

TEST(ParseWeights, RefusesWhatThisProgramCannotUse) {
  Net unencoded = NetRequiring(0, 0, 0);
  unencoded.mutable_weights();
  Net too_new = NetRequiring(0, 30, 1);
  too_new.mutable_weights();
  // Some inputs are chosen for how they parse as protobuf. "2 " is byte 0x32, a length-delimited
  // field, followed by 0x20, which promises 32 bytes that are not there. 0x0d opens a 32-bit first
  // field, so that input parses but has the wrong magic. The version that is too new also lacks an
  // encoding, which shows that the version is checked first.
  const struct {
    std::string content;
    const char* message;
  } kCases[] = {
      {"2", "Invalid weight file: too small."},
      {"1\n0.5", "Invalid weight file: no longer supported."},
      {"2\n",
       "Text format weights files are no longer supported. Use a command line tool to convert it "
       "to the new format."},
      {"2 ", "The file is truncated."},
      {"\x0d????", "Invalid weight file: bad header."},
      {too_new.OutputAsString(), "Invalid weight file: tyx version >= 0.30.1 required."},
      {NetRequiring(97, 98, 98).OutputAsString(),
       "Invalid weight file: tyx version >= 97.98.98 required."},
      {unencoded.OutputAsString(), "Invalid weight file: unsupported encoding."},
  };
  for (const auto& test : kCases) {
    EXPECT_THAT([&] { ParseWeights(test.content); }, Raises(test.message));
  }

  // A file without weights needs no encoding. 97.98.99 is let through although the lower 97.98.98
  // is refused, so it is a special value and not an ordinary version.
  EXPECT_NO_THROW(ParseWeights(NetRequiring(0, 30, 0).OutputAsString()));
  EXPECT_NO_THROW(ParseWeights(NetRequiring(97, 98, 99).OutputAsString()));
}

TEST(ParseWeights, UpgradesOldFormats) {
  constexpr int kUndescribed = -1;
  // Described networks all start with the same policy, value and feed-forward activation, so rows
  // differ only through structure, encoder and smolgen. Structure 4 becomes 6 when there is an
  // encoder, and the activations become 7 and 8 when there is a smolgen too. A network that
  // already says 6 keeps its activations.
  const struct {
    int network;
    bool encoder, smolgen;
    // Input, output format, network, policy, value, smolgen and feed-forward activation.
    std::array<int64_t, 7> expected;
  } kCases[] = {
      {kUndescribed, false, false, {1, 1, 3, 1, 1, 0, 0}},
      {1, false, false, {0, 0, 3, 1, 1, 0, 4}},
      {2, true, true, {0, 0, 4, 1, 1, 0, 4}},
      {3, true, true, {0, 0, 3, 3, 2, 0, 4}},
      {4, false, true, {0, 0, 4, 3, 2, 0, 4}},
      {4, true, false, {0, 0, 6, 3, 2, 0, 4}},
      {4, true, true, {0, 0, 6, 3, 2, 7, 8}},
      {6, true, true, {0, 0, 6, 3, 2, 0, 4}},
  };
  for (const auto& test : kCases) {
    Net net = NetRequiring(0, 0, 0);
    // Rows with an encoder or smolgen have weights, which are refused without an encoding.
    net.mutable_format()->set_weights_encoding(pbtyxlab::Format::LINEAR16);
    if (test.network != kUndescribed) {
      NetworkFormat& format = FormatOf(net);
      format.set_network(NetworkFormat::NetworkStructure{test.network});
      format.set_policy(NetworkFormat::POLICY_ATTENTION);
      format.set_value(NetworkFormat::VALUE_WDL);
      format.set_ffn_activation(ACTIVATION_TANH);
    }
    if (test.encoder) net.mutable_weights()->add_encoder();
    if (test.smolgen) net.mutable_weights()->mutable_smolgen_w();

    const NetworkFormat f = ParseWeights(net.OutputAsString()).format().network_format();
    EXPECT_THAT(test.expected,
                testing::ElementsAre(f.input(), f.output_format(), f.network(), f.policy(),
                                     f.value(), f.smolgen_activation(), f.ffn_activation()));
  }
}

TEST(StarterNetwork, IsBesideTheExecutableAndSound) {
  const char* const binary = TYX_BINARY_DIR "/tyx";
  // The search for networks starts from the executable's path, so it must be set before
  // FindLatestWeightsFile is called.
  CommandLine::Init(1, &binary);
  const Net net = LoadWeightsFromFile(TYX_BINARY_DIR "/networks/starter.pb.gz");
  EXPECT_NE(FindLatestWeightsFile(), "");
  const CheckedNetwork checked = CheckAndDecode(net);
  EXPECT_EQ(checked.weights.residual.size(), 6u);
  EXPECT_EQ(checked.weights.input_conv.biases.size(), 64u);
}

class Loader : public testing::Test {
 protected:
  Loader() {
    const char* const argv = binary_.c_str();
    CommandLine::Init(1, &argv);
  }

  // Goes through a file because the gzip writer works on paths. Reading it raw returns the
  // compressed bytes themselves.
  std::string Compress(std::string_view content) const {
    WriteWholeGzFile(dir_.Path("compressed"), content);
    return ReadRawFile(dir_.Path("compressed"));
  }

  std::string Load(std::string_view name, std::string_view bytes) const {
    return LoadWeightsFromFile(dir_.Write(name, bytes)).OutputAsString();
  }

  // The length comes first, lowest byte first, then the four-byte mark: 0x8b1f gives 1f 8b 00 00
  // and "Tyx!".
  static std::string Trailer(uint32_t length) {
    return std::string{char(length), char(length >> 8), char(length >> 16), char(length >> 24)} +
           "Tyx!";
  }

  // Writes a file that is padded to `size` bytes and was last changed at `time`.
  std::string Place(const std::string& name, time_t time, std::string bytes,
                    size_t size = 500000) const {
    // Zeros after a gzip stream are ignored when it is read, so padding does not spoil a network.
    bytes.resize(size);
    const std::string path = dir_.Write(name, bytes);
    const utimbuf times = {time, time};
    // Must follow the write, which would set the time to now.
    utime(path.c_str(), &times);
    return path;
  }

  // The order matters: binary_ and gzip_ are initialised with the help of dir_, and gzip_ also
  // needs content_.
  const TempDir dir_;
  const std::string binary_ = dir_.Path("bin/tyx");
  const std::string content_ = MakeTestNet(kNoBlocksNet).OutputAsString();
  const std::string gzip_ = Compress(content_);
};

TEST_F(Loader, ReadsPlainAndCompressedFiles) {
  EXPECT_EQ(Load("net", content_), content_);
  EXPECT_EQ(Load("net", gzip_), content_);
  EXPECT_EQ(Load("net", gzip_ + "rubbish"), content_);
  EXPECT_THAT([&] { LoadWeightsFromFile(dir_.Path("none")); },
              Raises("Cannot read weights from " + dir_.Path("none")));
}

TEST_F(Loader, RefusesACutOffStreamEvenWhenAllOfItsContentIsThere) {
  // A gzip stream ends with eight bytes of checksum and length, so the first two cuts leave the
  // compressed data whole. The stream must be longer than 3000 bytes, or the subtraction would
  // wrap and nothing would be cut off.
  for (const size_t missing : {1, 8, 3000}) {
    EXPECT_THAT([&] { Load("net", gzip_.substr(0, gzip_.size() - missing)); },
                Raises(testing::EndsWith("unexpected end of file")));
  }
}

TEST_F(Loader, ReadsTheNetworkAppendedToTheExecutable) {
  const std::string body = "program" + gzip_;
  EXPECT_EQ(Load("bin/tyx", body + Trailer(gzip_.size())), content_);
  // The same bytes under another name are not searched for a trailer.
  EXPECT_THROW(Load("bin/copy", body + Trailer(gzip_.size())), Exception);

  for (const std::string& bytes : {body, std::string("Tyx!"), std::string()}) {
    EXPECT_THAT([&] { Load("bin/tyx", bytes); }, Raises("No embedded file detected."));
  }
  // The first length reaches one byte before the start of the file. 0x80000000 is negative if read
  // as signed, and -9 would put the start one byte past the end, because the trailer takes eight.
  for (const uint32_t length : {uint32_t(body.size() + 1), 0x7fffffffu, 0x80000000u, -9u}) {
    EXPECT_THAT([&] { Load("bin/tyx", body + Trailer(length)); },
                Raises("Invalid weight file: too small."))
        << length;
  }
}

TEST_F(Loader, NeverTakesTheTrailerForPartOfTheAppendedNetwork) {
  // A file name in the gzip header stretches the stream until its length starts as gzip does.
  constexpr size_t kFlagsOffset = 3, kHeaderSize = 10;
  constexpr char kHasName = 8;
  // The whole stream must have a length of 0x8b1f modulo 0x10000, counting the name's closing
  // zero. For a gzip of 5000 bytes the name gets 35615 - 5000 - 1 = 30614 letters. The trailer
  // then starts with 1f 8b and looks like a second gzip member.
  const std::string name((0x8b1f - gzip_.size() - 1) % 0x10000, 'n');
  std::string stream = gzip_;
  stream[kFlagsOffset] = kHasName;
  stream.insert(kHeaderSize, name + '\0');
  EXPECT_EQ(Load("bin/tyx", "program" + stream + Trailer(stream.size())), content_);

  // The missing last byte must not be supplied by the trailer that follows.
  stream.pop_back();
  EXPECT_THAT([&] { Load("bin/tyx", "program" + stream + Trailer(stream.size())); },
              Raises(testing::EndsWith("unexpected end of file")));
}

TEST_F(Loader, DiscoversTheNewestLargeNetworkOfTheFirstDirectoryThatHasOne) {
  // Keeps the networks in the real home directory out of the search.
  const ScopedEnv home("HOME", dir_.path().c_str());
  EXPECT_EQ(StderrOf([] { EXPECT_EQ(FindLatestWeightsFile(), ""); }), "");
  const auto expect_found = [](const std::string& path, const std::string& kind = "pb") {
    EXPECT_EQ(StderrOf([&] { EXPECT_EQ(FindLatestWeightsFile(), path); }),
              "Found " + kind + " network file: " + path + "\n");
  };

  // The data directory depends on the platform, so both candidates are created and
  // GetUserDataDirectory picks one.
  for (const char* data : {"Library", ".local/share"}) {
    std::filesystem::create_directories(dir_.Path(data));
  }
  const std::string data = GetUserDataDirectory().substr(dir_.path().size() + 1);
  const std::string in_data = Place(data + "tyx/networks/a", 900, gzip_);
  // None of these four counts as a network: one is a byte too small, one is not a network, one
  // holds three bytes once decompressed, and one is cut after its gzip header. The search
  // therefore moves on to the data directory.
  Place("bin/small", 900, gzip_, 499999);
  Place("bin/other", 900, "23 is no network");
  Place("bin/short", 900, Compress("\x0d\xa7\x03"));
  Place("bin/damaged", 900, gzip_.substr(0, 10));
  expect_found(in_data);

  // The executable's directory wins although its file is older. Among files of equal time the
  // greater path wins, and a networks subdirectory competes on time with the files above it.
  expect_found(Place("bin/b", 100, content_));
  const std::string greater = Place("bin/c", 100, gzip_);
  Place("bin/a", 100, gzip_);
  expect_found(greater);
  expect_found(Place("bin/networks/a", 101, gzip_));
  expect_found(Place("bin/a", 102, " +2\n0.5"), "txt");
}

}  // namespace
}  // namespace tyxlab
