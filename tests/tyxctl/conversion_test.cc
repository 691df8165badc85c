// The two conversion modes, from their flags to the files that they leave.

#include <gmock/gmock.h>

#include <filesystem>

#include "messages/onnx.pb.h"
#include "neural/loader.h"
#include "support/full_disk.h"
#include "support/test_networks.h"
#include "support/tyx_process.h"
#include "utils/files.h"
#include "utils/filesystem.h"
#include "utils/strings.h"

namespace tyxlab {
namespace {

using pbtyxlab::Net;
using pbtyxlab::NetworkFormat;
using testing::Contains;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// A graph with the input "in" and the outputs "p", "v" and "w".
std::string SmallModel() {
  // The version has to be set: a model without one is refused as not being ONNX.
  pbtyxlab::ModelProto model;
  model.set_ir_version(4);
  model.mutable_graph()->add_input()->set_name("in");
  // The graph's order is w, p, v, while the warnings about unused outputs name v before w.
  for (const char* name : {"w", "p", "v"}) model.mutable_graph()->add_output()->set_name(name);
  return model.OutputAsString();
}

// Runs the real program on a scratch input and keeps its status and output. Each test has fresh
// folders, but the runs within one test share the output path, so a later run replaces what an
// earlier one left.
class Conversion : public testing::Test {
 protected:
  // The flags are separated by spaces.
  Outcome Run(const std::string& mode, std::string_view input, std::string_view flags = "") {
    return RunOnFile(mode, input_dir_.Write("input", input), flags);
  }

  Outcome RunOnFile(const std::string& mode, const std::string& path, std::string_view flags = "") {
    // The flags are split at spaces, so a value cannot contain one. An empty value, as in
    // "--onnx-input=", still counts as given.
    Lines arguments = {mode, "--input=" + path, "--output=" + output_};
    for (const std::string& flag : StrSplitAtWhitespace(flags)) arguments.push_back(flag);
    return RunTyx(arguments);
  }

  void ExpectFailure(const Outcome& outcome) {
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.out, Not(Contains("Done.")));
    // The whole folder must be empty, which rules out a leftover under another name as well. A
    // test that had a successful run before must remove its output first.
    EXPECT_THAT(GetFileList(output_dir_.path()), IsEmpty());
  }

  const TempDir input_dir_;
  const TempDir output_dir_;
  // This is built from output_dir_ and so has to be declared after it.
  const std::string output_ = output_dir_.Path("output");
};

// The network has a WDL head, so --value-head-name goes unused and the report lists no value
// output. The policy keeps its default name, which the import then has to be given.
TEST_F(Conversion, AModelSurvivesExportImportAndExport) {
  const Outcome exported =
      Run("tyx2onnx", MakeTestNet(kSeConvNet).OutputAsString(),
          "--input-planes-name=in --wdl-head-name=w --value-head-name=v --mlh-head-name=m");
  ASSERT_EQ(exported.status, 0);
  EXPECT_THAT(StrJoin(exported.out, "\n"), EndsWith(R"(MLH: Present
Converting Tyx network to the ONNX.

ONNX interface
~~~~~~~~~~~~~~
                Input planes: in
                  Output WDL: w
               Output Policy: /output/policy
                  Output MLH: m
Done.)"));
  const std::string model = ReadRawFile(output_);

  const Outcome imported = Run("onnx2tyx", model,
                               "--onnx-input=in --onnx-output-policy=/output/policy "
                               "--onnx-output-wdl=w --onnx-output-mlh=m");
  ASSERT_EQ(imported.status, 0);
  // The import names each input and output of the graph, so there is nothing left to warn of.
  EXPECT_THAT(imported.err, Not(HasSubstr("Warning")));
  EXPECT_THAT(imported.out, Contains(EndsWith(" MLH: MOVES_LEFT_V1")));
  EXPECT_THAT(imported.out, Contains(EndsWith(" Opset: 17")));

  // The imported network is read before the program starts, so the run can write to the same path.
  // The embedded model is copied out as it is, and the new head name has no effect: the output is
  // still w.
  const Outcome extracted = Run("tyx2onnx", ReadRawFile(output_), "--wdl-head-name=ignored");
  EXPECT_THAT(extracted.out,
              Contains("The tyx network already has ONNX network embedded, extracting."));
  EXPECT_THAT(extracted.out, Contains(EndsWith(" Output WDL: w")));
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both models.
  EXPECT_TRUE(ReadRawFile(output_) == model);
}

TEST_F(Conversion, ImportRecordsTheFlagsAndWarnsOfUnusedNodes) {
  const std::string compressed = input_dir_.Path("model.gz");
  // A gzipped model is accepted and is embedded unpacked, as the plain bytes expected below show.
  WriteWholeGzFile(compressed, SmallModel());
  const Outcome outcome =
      RunOnFile("onnx2tyx", compressed,
                "--onnx-input=in --onnx-output-policy=p --onnx-output-value=v "
                "--onnx-data-type=BFLOAT16 --input-format=INPUT_112_WITH_CANONICALIZATION_V2 "
                "--policy-format=POLICY_ATTENTION --value-format=VALUE_CLASSICAL");
  ASSERT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.err, EndsWith("\nWarning: ONNX output node 'w' not used.\n"));

  // The expected network is spelled out in full and compared as bytes, so a field that the import
  // sets beyond these fails the test too.
  Net expected;
  expected.set_magic(kWeightMagic);
  expected.mutable_min_version()->set_major(0);
  expected.mutable_min_version()->set_minor(28);
  NetworkFormat& format = FormatOf(expected);
  format.set_input(NetworkFormat::INPUT_112_WITH_CANONICALIZATION_V2);
  format.set_network(NetworkFormat::NETWORK_ONNX);
  format.set_policy(NetworkFormat::POLICY_ATTENTION);
  format.set_value(NetworkFormat::VALUE_CLASSICAL);
  pbtyxlab::OnnxModel& onnx = *expected.mutable_onnx_model();
  onnx.set_model(SmallModel());
  onnx.set_data_type(pbtyxlab::OnnxModel::BFLOAT16);
  onnx.set_input_planes("in");
  onnx.set_output_policy("p");
  onnx.set_output_value("v");
  EXPECT_EQ(ReadWholeFile(output_), expected.OutputAsString());
  // These two bytes open a gzip file: the network is compressed on disk, and ReadWholeFile
  // unpacked it above.
  EXPECT_THAT(ReadRawFile(output_), testing::StartsWith("\x1f\x8b"));
}

TEST_F(Conversion, ImportRefusesABadModelOrInterface) {
  const std::string model = SmallModel();
  const struct {
    std::string model;
    const char* flags;
    const char* complaint;
  } kCases[] = {
      {"", "--onnx-input=x",
       "ONNX file doesn't appear to have version specified. Likely not an ONNX file."},
      {model.substr(0, model.size() - 1), "", "The file is truncated."},
      {model, "--onnx-input=", "Node '' doesn't exist in ONNX."},
      {model, "--onnx-input=p", "Node 'p' doesn't exist in ONNX."},
      {model, "--onnx-output-policy=v --onnx-output-value=v", "Node 'v' doesn't exist in ONNX."},
      {model, "--onnx-output-mlh=m", "Node 'm' doesn't exist in ONNX."},
      {model, "--onnx-output-policy=p",
       "Warning: ONNX input node 'in' not used.\n"
       "Warning: ONNX output node 'v' not used.\n"
       "Warning: ONNX output node 'w' not used.\n"
       "The --onnx-input must be defined. Typical value for the ONNX networks exported from Tyx "
       "is /input/planes."},
      {model, "--onnx-input=in",
       "The --onnx-output-policy must be defined. Typical value for the ONNX networks exported "
       "from Tyx is /output/policy."},
      {model, "--onnx-input=in --onnx-output-policy=p --onnx-output-value=v --onnx-output-wdl=w",
       "Both --onnx-output-value and --onnx-output-wdl are set. Only one of them has to be set."},
      {model, "--onnx-input=in --onnx-output-policy=p",
       "Either --onnx-output-value or --onnx-output-wdl must be defined. Typical values for the "
       "ONNX networks exported from Tyx are /output/value and /output/wdl."},
  };
  for (const auto& [bytes, flags, complaint] : kCases) {
    SCOPED_TRACE(flags);
    const Outcome outcome = Run("onnx2tyx", bytes, flags);
    ExpectFailure(outcome);
    // Only the end is compared, as warnings may come before the complaint.
    EXPECT_THAT(outcome.err, EndsWith(StrCat(complaint, '\n')));
  }
}

TEST_F(Conversion, AnEmptyModelIsImportedWithoutValidationButNeverExported) {
  // Without validation the model is not parsed, so an empty one gets through and its section is
  // missing from the report.
  const Outcome imported = Run("onnx2tyx", "", "--no-validate-weights");
  ASSERT_EQ(imported.status, 0);
  EXPECT_THAT(imported.out, Not(Contains("ONNX model")));
  const std::string net = ReadRawFile(output_);
  // ExpectFailure wants an empty folder, so this output must go before the export is tried.
  std::filesystem::remove(output_);

  const Outcome exported = Run("tyx2onnx", net);
  ExpectFailure(exported);
  EXPECT_THAT(exported.err, HasSubstr("The embedded ONNX model is empty."));
}

TEST_F(Conversion, AFailedWriteLeavesNoFile) {
  // The input is written while there is still room, hence RunOnFile below and not Run. The same
  // file serves both modes, because an import without validation takes bytes that are no ONNX
  // model.
  const std::string net = input_dir_.Write("net", MakeTestNet(kNoBlocksNet).OutputAsString());
  for (const auto& [mode, flags] :
       {std::pair("tyx2onnx", ""), {"onnx2tyx", "--no-validate-weights"}}) {
    Outcome outcome;
    {
      // The disk has room again at the end of this block, before the folder is examined.
      const FullDisk full_disk;
      outcome = RunOnFile(mode, net, flags);
    }
    ExpectFailure(outcome);
  }
}

}  // namespace
}  // namespace tyxlab
