/*
 * Checks buildTelemetryRecord, which writes the state as one line of eighteen comma-separated %f
 * fields into a fixed datagram. It returns the text length, with a NUL after the text and zeros to
 * the end of the datagram. It returns nothing when the text would exceed 255 bytes.
 * fieldsOverflowingTheRecord names the fields to blame.
 */
#include "output/telemetry_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "default_settings.h"
#include "locomotion/walk_state.h"
#include "settings/settings_file.h"

namespace {

// The start-up defaults with every load 0 over a maximum of 100.
WalkState defaultState() {
  WalkState state = defaultSettings();
  state.loadMax.fill(100.0f);
  return state;
}

// Prefilling with '#' makes any byte the builder leaves unwritten fail the zero-filler check.
std::string recordText(const WalkState& state) {
  TelemetryDatagram datagram;
  datagram.fill('#');
  const auto length = buildTelemetryRecord(state, datagram);
  if (!length) {
    return "<not sent>";
  }
  EXPECT_EQ(datagram[*length], '\0');
  EXPECT_TRUE(std::all_of(datagram.begin() + *length, datagram.end(), [](char c) {
    return c == 0;
  })) << "filler must be zero";
  return std::string(datagram.data(), *length);
}

// The fields are eight load/maximum ratios, then the heading and threshold fields, with
// walkSpeedLR last.
TEST(TelemetryRecord, DefaultRecordIs170BytesOfFixedPointFields) {
  const std::string expected =
      "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
      "0.040000,0.000000,0.000000,0.000000,-45.000000,45.000000,-120.000000,120.000000,"
      "0.250000,0.080000\n";
  ASSERT_EQ(expected.size(), 170u);
  EXPECT_EQ(recordText(defaultState()), expected);
}

TEST(TelemetryRecord, FieldsComeFromTheirSources) {
  WalkState state = defaultState();
  state.load[2] = 50.0f;
  state.loadMax[2] = 200.0f;
  state.load[7] = 1.0f;
  // 1/3 in single precision prints as 0.333333, and 50/200 prints as 0.250000 in the third field.
  state.loadMax[7] = 3.0f;  // the ratio is rounded to single precision first
  state.headingX = 0.5f;
  state.headingY = -0.125f;
  state.headingAngle = -75.5f;
  state.walkSpeedLR = 1.0f;
  state.rotationSpeed = 0.7f;  // not part of the record
  // numStep does not appear in the expected text either.
  state.numStep = 12;
  EXPECT_EQ(recordText(state),
            "0.000000,0.000000,0.250000,0.000000,0.000000,0.000000,0.000000,0.333333,"
            "0.040000,0.500000,-0.125000,-75.500000,-45.000000,45.000000,-120.000000,120.000000,"
            "0.250000,1.000000\n");
}

// 5/0 gives inf and 0/0 gives -nan in the first two fields. A NaN heading prints as nan just
// before the first threshold.
TEST(TelemetryRecord, ZeroMaximaGiveTheNonFiniteTexts) {
  WalkState state = defaultState();
  state.loadMax[0] = 0.0f;
  state.load[0] = 5.0f;
  state.loadMax[1] = 0.0f;
  state.headingAngle = std::numeric_limits<float>::quiet_NaN();
  const std::string text = recordText(state);
  EXPECT_EQ(text.substr(0, text.find(",0.000000,")), "inf,-nan");
  EXPECT_NE(text.find(",nan,-45.000000"), std::string::npos) << text;
}

TEST(TelemetryRecord, TextThatDoesNotFitIsNotSent) {
  WalkState state = defaultState();
  // One threshold of -1e30 prints roughly 40 digits and still fits. All four together push the
  // line past 255 bytes.
  state.thresholdFL = -1e30f;
  EXPECT_NE(recordText(state), "<not sent>");  // long, but still fits
  EXPECT_TRUE(fieldsOverflowingTheRecord(state).empty());
  state.thresholdFR = 1e30f;
  state.thresholdL = -1e30f;
  state.thresholdR = 1e30f;
  EXPECT_EQ(recordText(state), "<not sent>");
  const std::vector<TelemetryField> named = fieldsOverflowingTheRecord(state);
  ASSERT_EQ(named.size(), 4u);
  EXPECT_EQ(named[0].name, "thresholdFL");
  EXPECT_EQ(named[3].name, "thresholdR");
}

TEST(TelemetryRecord, MatchesPrintfAndRefusesExactlyTheTextsOver255Bytes) {
  WalkState state = defaultState();
  bool sawLongestFit = false;
  bool sawShortestMiss = false;
  // Powers of two step the three equal thresholds by 2^3 and sweep the fourth finely. This moves
  // the printf length across 255 one digit at a time.
  for (int a = 0; a < 128; a += 3) {
    for (int b = 0; b < 128; ++b) {
      state.thresholdFL = -std::ldexp(1.0f, a);
      state.thresholdFR = std::ldexp(1.0f, a);
      state.thresholdL = -std::ldexp(1.0f, a);
      state.thresholdR = std::ldexp(1.0f, b);
      char expected[1024];
      // Adding 0.0 promotes each float to double exactly as a variadic call does, so 0.04f prints
      // as 0.040000.
      const int length = std::snprintf(
          expected, sizeof expected, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f\n", 0.0,
          0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.04f + 0.0, 0.0, 0.0, 0.0, state.thresholdFL + 0.0,
          state.thresholdFR + 0.0, state.thresholdL + 0.0, state.thresholdR + 0.0, 0.25,
          0.08f + 0.0);
      const std::string text = recordText(state);
      if (length <= 255) {
        ASSERT_EQ(text, expected);
      } else {
        ASSERT_EQ(text, "<not sent>") << length;
      }
      sawLongestFit |= length == 255;
      sawShortestMiss |= length == 256;
    }
  }
  // Both the 255-byte and the 256-byte lengths must have been reached, or the boundary went
  // untested.
  EXPECT_TRUE(sawLongestFit && sawShortestMiss);
}

}  // namespace
