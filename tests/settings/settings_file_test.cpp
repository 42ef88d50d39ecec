/*
 * Tests the settings file reader and writer for WalkState. Text is read by section and key into a
 * record, each field is converted and clamped, and the writer emits one fixed CRLF layout. Most
 * reader tests load text over unusualSettings, so any field the text leaves out shows whether the
 * reader reset it to its default. Writer tests compare against kDefaultFile and feed the written
 * text back through the reader to check round trips. The SettingsFileOnDisk fixture gives each
 * disk test a folder of its own for saveSettings and loadSettings. The final tests cover merging
 * the program's own changes with edits made outside it.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "collected_report.h"
#include "common/utf8_path.h"
#include "file_text.h"
#include "locomotion/walk_state.h"

namespace {

namespace fs = std::filesystem;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Expected bits for "nan" under sameBits; its negation is what the writer must show as "-nan".
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The file the writer produces for the default settings, byte for byte.
constexpr std::string_view kDefaultFile =
    "[param]\r\n"
    "comID=3\r\n"
    "autoCalibration=0\r\n"
    "loadMax0=100.00\r\n"
    "loadMax1=200.00\r\n"
    "loadMax2=200.00\r\n"
    "loadMax3=200.00\r\n"
    "loadMax4=200.00\r\n"
    "loadMax5=200.00\r\n"
    "loadMax6=200.00\r\n"
    "loadMax7=100.00\r\n"
    "walkFThreshold=0.04\r\n"
    "thresholdFL=-45.00\r\n"
    "thresholdFR=45.00\r\n"
    "thresholdL=-120.00\r\n"
    "thresholdR=120.00\r\n"
    "walkSpeedFB=0.25\r\n"
    "walkSpeedLR=0.08\r\n"
    "rotationSpeed=0.05\r\n"
    "numStep=0\r\n"
    "[emulation]\r\n"
    "appMode=1\r\n"
    "moveMode=1\r\n"
    "moveFrontKeyCode=87\r\n"
    "moveBackKeyCode=83\r\n"
    "moveLeftKeyCode=65\r\n"
    "moveRightKeyCode=68\r\n";

// Equal bit for bit: tells 0.0 from -0.0 and compares NaN with NaN.
bool sameBits(float a, float b) {
  // A plain == would call 0.0 and -0.0 equal and NaN unequal to itself, so the clamp and
  // round-trip tests could not see a lost sign or a NaN.
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// A record whose every stored field differs from its default.
WalkState unusualSettings() {
  WalkState state;
  state.comID = 12;
  state.autoCalibration = 1;
  // walkFThreshold, walkSpeedFB, walkSpeedLR and rotationSpeed stay within 0..1, the range the
  // reader clamps them to, so writing and reading back leaves them unchanged.
  state.walkFThreshold = 0.5f;
  state.thresholdFL = -30.25f;
  state.thresholdFR = 30.75f;
  state.thresholdL = -200.0f;
  state.thresholdR = 1000.5f;
  state.walkSpeedFB = 1.0f;
  state.walkSpeedLR = 0.0f;
  state.rotationSpeed = 0.75f;
  state.appMode = 0;
  state.moveMode = 0;
  state.moveFrontKeyCode = 38;
  state.moveBackKeyCode = 40;
  state.moveLeftKeyCode = 37;
  state.moveRightKeyCode = 39;
  // Each value survives two-decimal text: most are exact binary fractions, and 0.01f is the float
  // nearest 0.01, so "0.01" converts straight back to it.
  state.loadMax = {0.0f, 1.5f, 2.25f, 3000.0f, 4.75f, 123456.0f, 6.5f, 0.01f};
  // The int32 minimum tests the writer's integer text and the reader's saturation at the very edge
  // of the range.
  state.numStep = std::numeric_limits<std::int32_t>::min();
  return state;
}

// Compares only the fields the file stores; derived fields such as walking or load are left out,
// so a round trip may differ there.
void expectSameSettings(const WalkState& actual, const WalkState& expected) {
  EXPECT_EQ(actual.comID, expected.comID);
  EXPECT_EQ(actual.autoCalibration, expected.autoCalibration);
  EXPECT_TRUE(sameBits(actual.walkFThreshold, expected.walkFThreshold)) << actual.walkFThreshold;
  EXPECT_TRUE(sameBits(actual.thresholdFL, expected.thresholdFL)) << actual.thresholdFL;
  EXPECT_TRUE(sameBits(actual.thresholdFR, expected.thresholdFR)) << actual.thresholdFR;
  EXPECT_TRUE(sameBits(actual.thresholdL, expected.thresholdL)) << actual.thresholdL;
  EXPECT_TRUE(sameBits(actual.thresholdR, expected.thresholdR)) << actual.thresholdR;
  EXPECT_TRUE(sameBits(actual.walkSpeedFB, expected.walkSpeedFB)) << actual.walkSpeedFB;
  EXPECT_TRUE(sameBits(actual.walkSpeedLR, expected.walkSpeedLR)) << actual.walkSpeedLR;
  EXPECT_TRUE(sameBits(actual.rotationSpeed, expected.rotationSpeed)) << actual.rotationSpeed;
  EXPECT_EQ(actual.appMode, expected.appMode);
  EXPECT_EQ(actual.moveMode, expected.moveMode);
  EXPECT_EQ(actual.moveFrontKeyCode, expected.moveFrontKeyCode);
  EXPECT_EQ(actual.moveBackKeyCode, expected.moveBackKeyCode);
  EXPECT_EQ(actual.moveLeftKeyCode, expected.moveLeftKeyCode);
  EXPECT_EQ(actual.moveRightKeyCode, expected.moveRightKeyCode);
  // Bounded by kSensorCount rather than the array's size, so it checks exactly the loadMax keys
  // the file holds.
  for (int i = 0; i < WalkState::kSensorCount; ++i) {
    EXPECT_TRUE(sameBits(actual.loadMax[i], expected.loadMax[i])) << "loadMax" << i;
  }
  EXPECT_EQ(actual.numStep, expected.numStep);
}

// Plain float == is enough here, because the expected literals are the very values kDefaultFile
// shows.
void expectDefaults(const WalkState& state) {
  EXPECT_EQ(state.comID, 3);
  EXPECT_EQ(state.autoCalibration, 0);
  EXPECT_EQ(state.loadMax,
            (std::array<float, 8>{100.0f, 200.0f, 200.0f, 200.0f, 200.0f, 200.0f, 200.0f, 100.0f}));
  EXPECT_EQ(state.walkFThreshold, 0.04f);
  EXPECT_EQ(state.thresholdFL, -45.0f);
  EXPECT_EQ(state.thresholdFR, 45.0f);
  EXPECT_EQ(state.thresholdL, -120.0f);
  EXPECT_EQ(state.thresholdR, 120.0f);
  EXPECT_EQ(state.walkSpeedFB, 0.25f);
  EXPECT_EQ(state.walkSpeedLR, 0.08f);
  EXPECT_EQ(state.rotationSpeed, 0.05f);
  EXPECT_EQ(state.numStep, 0);
  EXPECT_EQ(state.appMode, 1);
  EXPECT_EQ(state.moveMode, 1);
  EXPECT_EQ(state.moveFrontKeyCode, 87);
  EXPECT_EQ(state.moveBackKeyCode, 83);
  EXPECT_EQ(state.moveLeftKeyCode, 65);
  EXPECT_EQ(state.moveRightKeyCode, 68);
}

// Every field of unusualSettings differs from its default, so a field that ends up at its default
// proves the reader reset it, not just left it alone.
WalkState loadedFrom(std::string_view text) {
  WalkState state = unusualSettings();
  loadSettingsFromText(state, text);
  return state;
}

TEST(SettingsReader, GivesEveryDefaultForEmptyText) {
  // Headers with no keys under them must reset every field just as empty text does.
  expectDefaults(loadedFrom(""));
  expectDefaults(loadedFrom("[param]\n[emulation]\n"));
}

TEST(SettingsReader, FollowsTheLookupRules) {
  struct Case {
    const char* what;
    std::string text;
    std::int32_t comID;
  };
  std::string longNumber(301, '0');
  longNumber.front() = '1';
  // Expected 5 means the key was found. Expected 0 means it was found but its text has no leading
  // digits, for example '"5"' left from '""5""' once one pair of quotes is dropped, or "=5" from
  // "comID==5". Expected 3, the default, means no comID in the first section named param.
  const Case cases[] = {
      {"LF line ends", "[param]\ncomID=5\n", 5},
      {"CR LF line ends", "[param]\r\ncomID=5\r\n", 5},
      {"no final line end", "[param]\ncomID=5", 5},
      {"byte-order mark skipped", "\xEF\xBB\xBF[param]\r\ncomID=5\r\n", 5},
      {"section and key in any case", "[PaRaM]\nCOMID=5\n", 5},
      {"blanks around the header", " \t[param] \t\ncomID=5\n", 5},
      {"blanks around key and value", "[param]\n \t comID \t= \t5 \t\n", 5},
      {"double quotes", "[param]\ncomID=\"5\"\n", 5},
      {"single quotes inside blanks", "[param]\ncomID=  '5'  \n", 5},
      {"one pair of quotes only", "[param]\ncomID=\"\"5\"\"\n", 0},
      {"mismatched quotes kept", "[param]\ncomID=\"5'\n", 0},
      {"value after the first =", "[param]\ncomID==5\n", 0},
      {"later = kept in the value", "[param]\ncomID=5=6\n", 5},
      {"first occurrence counts", "[param]\ncomID=5\ncomID=6\n", 5},
      {"only the first section searched", "[param]\nnumStep=1\n[param]\ncomID=5\n", 3},
      {"key in another section", "[emulation]\ncomID=5\n", 3},
      {"key before any section", "comID=5\n[param]\n", 3},
      {"section ends at the next header", "[param]\n[other]\ncomID=5\n", 3},
      {"empty value reads as empty text", "[param]\ncomID=\n", 0},
      {"blank value reads as empty text", "[param]\ncomID= \t \n", 0},
      {"empty quoted value", "[param]\ncomID=''\n", 0},
      {"junk lines ignored", "junk\n[param]\n; note\n\njunk [x]\ncomID=5\n", 5},
      {"commented-out key is another key", "[param]\n;comID=9\ncomID=5\n", 5},
      {"key name must match whole", "[param]\ncomIDx=5\ncom ID=6\n", 3},
      {"unclosed header is junk", "[param]\n[emulation\ncomID=5\n", 5},
  };
  for (const Case& c : cases) {
    // The case's description is printed with a failure, so one broken rule names itself among the
    // many cases.
    EXPECT_EQ(loadedFrom(c.text).comID, c.comID) << c.what;
  }
}

TEST(SettingsReader, TakesAtMost255CharactersOfValue) {
  // 1e250 * 1e-246: the exponent's last digit is the 256th character.
  const std::string longer = "1" + std::string(250, '0') + "e-246";
  const std::string longest = "1" + std::string(249, '0') + "e-245";
  ASSERT_EQ(longer.size(), 256u);
  ASSERT_EQ(longest.size(), 255u);
  // Cut at 255 characters the text ends in "e-24", so it reads as 1e250 × 1e-24 = 1e226, past
  // float range, hence infinity. The 255-character text is whole and gives 1e249 × 1e-245 = 1e4.
  EXPECT_EQ(loadedFrom("[param]\nthresholdFL=" + longer + "\n").thresholdFL, kInfinity);
  EXPECT_EQ(loadedFrom("[param]\nthresholdFL=" + longest + "\n").thresholdFL, 10000.0f);
}

TEST(SettingsReader, ConvertsAndClampsFloats) {
  struct Case {
    const char* line;
    // A pointer to member lets one table cover fields of the same type, and each row names the
    // field its line sets.
    float WalkState::*field;
    float expected;
  };
  // Only the four fields limited to 0..1 are clamped; NaN passes the clamp unchanged, and -0
  // becomes +0 there but stays -0 in a threshold. Parsing stops at the first character that cannot
  // continue a number, so "12,5" gives 12 and "2.5e2xyz" gives 250. Hex, "inf" and "Infinity" in
  // any case are accepted.
  const Case cases[] = {
      {"walkFThreshold=1.5", &WalkState::walkFThreshold, 1.0f},
      {"walkSpeedLR=-0.3", &WalkState::walkSpeedLR, 0.0f},
      {"walkSpeedFB=0", &WalkState::walkSpeedFB, 0.0f},
      {"walkSpeedFB=-0", &WalkState::walkSpeedFB, 0.0f},  // clamped to +0.0
      {"rotationSpeed=1", &WalkState::rotationSpeed, 1.0f},
      {"rotationSpeed=0.3", &WalkState::rotationSpeed, 0.3f},
      {"walkSpeedFB=inf", &WalkState::walkSpeedFB, 1.0f},
      {"walkFThreshold=-Infinity", &WalkState::walkFThreshold, 0.0f},
      {"walkFThreshold=nan", &WalkState::walkFThreshold, kNaN},
      {"walkSpeedLR=abc", &WalkState::walkSpeedLR, 0.0f},
      {"thresholdL=-200", &WalkState::thresholdL, -200.0f},
      {"thresholdFL=-0", &WalkState::thresholdFL, -0.0f},
      {"thresholdR=0x1p4", &WalkState::thresholdR, 16.0f},
      {"thresholdR=2.5e2xyz", &WalkState::thresholdR, 250.0f},
      {"thresholdFR=INF", &WalkState::thresholdFR, kInfinity},
      {"thresholdFR=1e39", &WalkState::thresholdFR, kInfinity},
      {"thresholdFR='  12.5'", &WalkState::thresholdFR, 12.5f},
      {"thresholdFR=12,5", &WalkState::thresholdFR, 12.0f},
      // Just above the half-way point between 1 and the next float: the
      // double conversion lands exactly on the tie, which then rounds to even.
      {"thresholdFR=1.0000000596046447753906250001", &WalkState::thresholdFR, 1.0f},
  };
  for (const Case& c : cases) {
    const WalkState state = loadedFrom(std::string("[param]\n") + c.line + "\n");
    // Both the source line and the value read are printed, since sameBits alone reports only true
    // or false.
    EXPECT_TRUE(sameBits(state.*c.field, c.expected)) << c.line << " read as " << state.*c.field;
  }
}

TEST(SettingsReader, ReadsLoadMaximaIncludingZero) {
  // Keys appear out of order, and indices not named keep 200. Neither 0 nor -1 is rejected, so
  // load maxima have no clamp.
  const WalkState state = loadedFrom("[param]\nloadMax3=0\nloadMax0=250.5\nloadMax7=-1\n");
  EXPECT_EQ(state.loadMax,
            (std::array<float, 8>{250.5f, 200.0f, 200.0f, 0.0f, 200.0f, 200.0f, 200.0f, -1.0f}));
}

TEST(SettingsReader, ConvertsIntegersLikeAtoi) {
  struct Case {
    const char* text;
    std::int32_t WalkState::*field;
    std::int32_t expected;
  };
  // Leading sign and decimal digits only: "1.9" gives 1 and "0x10" gives 0. Out-of-range text
  // saturates at the int32 limits rather than wrapping, and text with no digits, including empty
  // text, gives 0.
  const Case cases[] = {
      {"[param]\nCOMID=7abc", &WalkState::comID, 7},
      {"[param]\ncomID=-12", &WalkState::comID, -12},
      {"[param]\ncomID=+4", &WalkState::comID, 4},
      {"[param]\ncomID=1.9", &WalkState::comID, 1},
      {"[param]\ncomID=0x10", &WalkState::comID, 0},
      {"[param]\ncomID=99999999999", &WalkState::comID, std::numeric_limits<std::int32_t>::max()},
      {"[param]\ncomID=-99999999999", &WalkState::comID, std::numeric_limits<std::int32_t>::min()},
      {"[param]\nnumStep=", &WalkState::numStep, 0},
      {"[param]\nnumStep=1234", &WalkState::numStep, 1234},
      {"[emulation]\nappMode=abc", &WalkState::appMode, 0},
      {"[emulation]\nmoveFrontKeyCode=38", &WalkState::moveFrontKeyCode, 38},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadedFrom(c.text).*c.field, c.expected) << c.text;
  }
}

// Reading even empty text resets every stored setting, but must not touch fields the program
// computes while running.
TEST(SettingsReader, LeavesDerivedFieldsAlone) {
  WalkState state;
  state.walking = 1;
  state.load[2] = 5.0f;
  state.headingAngle = 90.0f;
  loadSettingsFromText(state, "");
  EXPECT_EQ(state.walking, 1);
  EXPECT_EQ(state.load[2], 5.0f);
  EXPECT_EQ(state.headingAngle, 90.0f);
}

TEST(SettingsWriter, WritesTheDefaultFileExactly) {
  // loadedFrom("") yields the defaults, so this pins the exact bytes, key order, two-decimal
  // floats and CRLF ends of a first-start file.
  EXPECT_EQ(settingsFileText(loadedFrom("")), kDefaultFile);
}

// A value outside its setting's choices gives the default, said in one report line, and the
// file is written with the value the program took.
TEST(SettingsFileGamepadAndInputSections, AreReadByTheUsualRulesAndWrittenOnlyOffTheirDefaults) {
  struct Case {
    const char* what;
    std::string text;
    bool gamepadEnabled;
    InputBackend inputBackend;
    std::string written;  // after the default file
    std::string said;
  };
  // enabled goes through the integer rules, so "1yes" is 1, but only 0 or 1 is then taken. Backend
  // names must match in lower case, while section and key match in any case. Each section is
  // appended after the default file only when off its default, and a rejected value gives one
  // report line and the default.
  const Case cases[] = {
      {"no sections", "", false, InputBackend::kAuto, "", ""},
      {"both at the defaults", "[gamepad]\nenabled=0\n[input]\nbackend=auto\n", false,
       InputBackend::kAuto, "", ""},
      {"the gamepad on", "[GAMEPAD]\n Enabled = 1 \n", true, InputBackend::kAuto,
       "[gamepad]\r\nenabled=1\r\n", ""},
      {"uinput keys", "[input]\nbackend='uinput'\n", false, InputBackend::kUinput,
       "[input]\r\nbackend=uinput\r\n", ""},
      {"x11 keys", "[input]\nbackend=x11\n", false, InputBackend::kX11,
       "[input]\r\nbackend=x11\r\n", ""},
      {"a name of none of the ways", "[input]\nbackend=wayland\n", false, InputBackend::kAuto, "",
       "settings: [input] backend=wayland is none of auto, x11, uinput; using auto\n"},
      {"a name in another case", "[input]\nbackend=UINPUT\n", false, InputBackend::kAuto, "",
       "settings: [input] backend=UINPUT is none of auto, x11, uinput; using auto\n"},
      {"an integer's rules", "[gamepad]\nenabled=1yes\n", true, InputBackend::kAuto,
       "[gamepad]\r\nenabled=1\r\n", ""},
      {"neither off nor on", "[gamepad]\nenabled=2\n", false, InputBackend::kAuto, "",
       "settings: [gamepad] enabled=2 is none of 0, 1; using 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WalkState state;
    CollectedReport report;
    // The sink appends each report as "source: text\n" to report.lines, so an empty string means
    // nothing was said.
    loadSettingsFromText(state, c.text, report.sink);
    EXPECT_EQ(state.gamepadEnabled, c.gamepadEnabled);
    EXPECT_EQ(state.inputBackend, c.inputBackend);
    EXPECT_EQ(settingsFileText(state), std::string(kDefaultFile) + c.written);
    EXPECT_EQ(report.lines, c.said);
  }
}

TEST(SettingsFileMovementSection, TakesSteadyOrFlagAndOtherwiseTheDefault) {
  const std::pair<std::string, MovementModel> cases[] = {
      {"", MovementModel::kSteady},
      {"[movement]\nmodel=flag\n", MovementModel::kFlag},
      {"[movement]\nmodel=steady\n", MovementModel::kSteady},
      {"[movement]\nmodel=jog\n", MovementModel::kSteady},
  };
  for (const auto& [text, model] : cases) {
    SCOPED_TRACE(text);
    WalkState state;
    // Starting at kFlag means an expected kSteady can only come from the reader: a missing section
    // or an unknown name like "jog" resets it.
    state.movementModel = MovementModel::kFlag;
    loadSettingsFromText(state, text);
    EXPECT_EQ(state.movementModel, model);
    const bool offDefault = model != MovementModel::kSteady;
    EXPECT_EQ(settingsFileText(state),
              std::string(kDefaultFile) + (offDefault ? "[movement]\r\nmodel=flag\r\n" : ""));
  }
}

TEST(SettingsFileOscSection, IsReadByTheUsualRulesAndWrittenOnlyWhenNotAtItsDefaults) {
  struct Case {
    const char* what;
    std::string text;
    bool enabled;
    std::string host;
    std::string port;
    bool written;
  };
  // host and port are kept as text, unchecked ("90x" and "a b" stay), and the section is written
  // when any of its three values is off its default.
  const Case cases[] = {
      {"no section", "", false, "127.0.0.1", "9000", false},
      {"all at the defaults", "[osc]\nenabled=0\nhost=127.0.0.1\nport=9000\n", false, "127.0.0.1",
       "9000", false},
      {"switched on", "[osc]\nenabled=1\n", true, "127.0.0.1", "9000", true},
      {"any case, blanks, quotes, first occurrence",
       "[OSC]\n Host = \"quest.local\" \nPORT=9001\nport=9002\n", false, "quest.local", "9001",
       true},
      {"malformed text kept as written", "[osc]\nport=90x\nhost=a b\n", false, "a b", "90x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WalkState state;
    loadSettingsFromText(state, c.text);
    EXPECT_EQ(state.oscEnabled, c.enabled);
    EXPECT_EQ(state.oscHost, c.host);
    EXPECT_EQ(state.oscPort, c.port);
    const std::string written = settingsFileText(state);
    EXPECT_TRUE(written.starts_with(kDefaultFile));
    if (c.written) {
      EXPECT_EQ(written.substr(kDefaultFile.size()),
                "[osc]\r\nenabled=" + std::string(c.enabled ? "1" : "0") + "\r\nhost=" + c.host +
                    "\r\nport=" + c.port + "\r\n");
      WalkState readBack;
      // Reading the written file and writing again must give the same bytes, so a saved osc
      // section is stable across runs.
      loadSettingsFromText(readBack, written);
      EXPECT_EQ(settingsFileText(readBack), written);
    } else {
      EXPECT_EQ(written, kDefaultFile);
    }
  }
}

TEST(SettingsWriter, RoundsTheSinglePrecisionValueToTwoDecimals) {
  struct Case {
    float value;
    const char* text;
  };
  // The float's own value is rounded, not the decimal it came from; the output looks like printf
  // "%.2f". The float nearest 1e20 is written in full with no exponent, and infinity and NaN keep
  // their sign.
  const Case cases[] = {
      {0.255f, "0.25"},    // stored as 0.25499999..., though the double 0.255 rounds up
      {-0.055f, "-0.05"},  // the same below zero
      {0.125f, "0.12"},    // an exact tie rounds to even
      {0.375f, "0.38"},   {-0.0f, "-0.00"}, {1e20f, "100000002004087734272.00"},
      {kInfinity, "inf"}, {-kNaN, "-nan"},
  };
  for (const Case& c : cases) {
    WalkState state = loadedFrom("");
    state.thresholdFL = c.value;
    const std::string text = settingsFileText(state);
    // The surrounding CRLFs make the match hit the whole thresholdFL line and not a prefix of
    // another value.
    EXPECT_NE(text.find("\r\nthresholdFL=" + std::string(c.text) + "\r\n"), std::string::npos)
        << c.text;
  }
}

TEST(SettingsWriter, WritesTheCanonicalLayoutWhateverTheInput) {
  const std::string messy =
      "; my settings\n"
      "[EMULATION]\n"
      "moveRightKeyCode = 39\n"
      "MOVEMODE=0\n"
      "  [param]  \n"
      "numStep = \"42\"\n"
      "walkFThreshold=\t0.1\n"
      "loadMax5 = 150\n"
      "thresholdL=-200\n"
      "comID=4\n"
      "[extra]\n"
      "kept=no\n";
  // Each edit's expected outcome is applied to the default text. A comment, an unknown section,
  // odd case, blanks and quotes in the input must all vanish into the canonical layout.
  std::string expected(kDefaultFile);
  const auto replace = [&expected](std::string_view from, std::string_view to) {
    // Replaces only the first occurrence; each search string occurs once in kDefaultFile, and a
    // missing one would make find return npos and break the replace.
    expected.replace(expected.find(from), from.size(), to);
  };
  replace("comID=3", "comID=4");
  replace("loadMax5=200.00", "loadMax5=150.00");
  replace("walkFThreshold=0.04", "walkFThreshold=0.10");
  replace("thresholdL=-120.00", "thresholdL=-200.00");
  replace("numStep=0", "numStep=42");
  replace("moveMode=1", "moveMode=0");
  replace("moveRightKeyCode=68", "moveRightKeyCode=39");
  EXPECT_EQ(settingsFileText(loadedFrom(messy)), expected);
}

// Texts the reader would change (it drops one pair of enclosing quotes and the blanks at the
// ends) are written so that they read back as they were, and the file text is then stable.
TEST(SettingsWriter, TextValuesSurviveTheRoundTrip) {
  // Includes texts with outer quotes, outer blanks, a lone quote and mismatched quotes, each of
  // which the reader would alter if written bare.
  for (const std::string host : {"\"x\"", "'x'", " x ", "\"\"", "\"", "\"x'", "a \"b\" c"}) {
    SCOPED_TRACE(host);
    WalkState state;
    state.oscHost = host;
    const std::string written = settingsFileText(state);
    const WalkState readBack = loadedFrom(written);
    EXPECT_EQ(readBack.oscHost, host);
    EXPECT_EQ(settingsFileText(readBack), written);
  }
  // One pair of quotes is dropped on reading, so the stored host keeps an inner pair, and writing
  // it must still be stable.
  const WalkState fromFile = loadedFrom("[osc]\r\nhost=\"\"x\"\"\r\n");
  EXPECT_EQ(fromFile.oscHost, "\"x\"");
  EXPECT_EQ(settingsFileText(loadedFrom(settingsFileText(fromFile))), settingsFileText(fromFile));
}

TEST(SettingsWriter, WrittenTextReadsBackToTheSameFields) {
  const WalkState original = unusualSettings();
  // Uses unusualSettings so that every stored field goes through both the writer and the reader
  // away from its default.
  expectSameSettings(loadedFrom(settingsFileText(original)), original);
}

// Each test works in a folder of its own under the system's temporary folder.
class SettingsFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name plus a random number keep parallel or repeated runs from sharing a folder.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = fs::temp_directory_path() /
              ("veltrad-settings-" + name + "-" + std::to_string(std::random_device{}()));
    // create_directory returns false if the folder already exists, so a name clash stops the test
    // rather than reusing old files.
    ASSERT_TRUE(fs::create_directory(folder_));
  }
  // Removes the folder and everything the test left in it, including links and subfolders.
  void TearDown() override { fs::remove_all(folder_); }

  // Names of the folder's entries, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // directory_iterator's order is unspecified, so the names are sorted before tests compare them
    // with fixed lists.
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The UTF-8 path of a file in the folder (std::string paths are in the ANSI code page on
  // Windows, so the conversion goes through u8string).
  std::string path(const std::string& name) const {
    const std::u8string full = (folder_ / std::u8string(name.begin(), name.end())).u8string();
    return std::string(full.begin(), full.end());
  }

  // fileText gives empty text for a file that cannot be read, so a missing file compares as "".
  static std::string contents(const std::string& file) { return fileText(pathFromUtf8(file)); }

  static void write(const std::string& file, std::string_view text) {
    // Binary mode keeps each byte, so CR LF and byte-order marks reach the file exactly as given.
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  fs::path folder_;
};

TEST_F(SettingsFileOnDisk, SavesTheExactTextAndLoadsItBack) {
  const WalkState original = unusualSettings();
  saveSettings(original, path("veltrad.ini"));
  EXPECT_EQ(contents(path("veltrad.ini")), settingsFileText(original));
  // A single entry shows no temporary file was left beside the saved one.
  EXPECT_EQ(entries(), std::vector<std::string>{"veltrad.ini"});

  WalkState loaded;
  loadSettings(loaded, path("veltrad.ini"));
  expectSameSettings(loaded, original);
}

TEST_F(SettingsFileOnDisk, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  write(path("veltrad.ini"), "[param]\ncomID=9\nold junk that must go\n");
  // The old file's junk line must be gone, so saving rewrites the whole file rather than patching
  // it.
  saveSettings(loadedFrom(""), path("veltrad.ini"));
  EXPECT_EQ(contents(path("veltrad.ini")), kDefaultFile);
  EXPECT_EQ(entries(), std::vector<std::string>{"veltrad.ini"});
}

TEST_F(SettingsFileOnDisk, WritesNothingIntoAFolderThatDoesNotExist) {
  // The missing subfolder is not created, and nothing else appears in the test folder.
  saveSettings(loadedFrom(""), path("missing/veltrad.ini"));
  EXPECT_TRUE(entries().empty());
}

TEST_F(SettingsFileOnDisk, LeavesNoTemporaryFileWhenTheTargetCannotBeReplaced) {
  // A folder in the target's place: the text is written, but the rename fails.
  fs::create_directory(path("veltrad.ini"));
  write(path("veltrad.ini/keep"), "x");
  // The folder and its file must come through untouched, and only the folder remains in the test
  // folder.
  saveSettings(loadedFrom(""), path("veltrad.ini"));
  EXPECT_TRUE(fs::is_directory(path("veltrad.ini")));
  EXPECT_EQ(contents(path("veltrad.ini/keep")), "x");
  EXPECT_EQ(entries(), std::vector<std::string>{"veltrad.ini"});
}

TEST_F(SettingsFileOnDisk, LoadingAMissingFileResetsEverySettingToItsDefault) {
  WalkState state = unusualSettings();
  // A missing file acts like empty text: every field set by unusualSettings goes back to its
  // default.
  loadSettings(state, path("nothing-here.ini"));
  expectDefaults(state);
}

TEST_F(SettingsFileOnDisk, LoadsAFileWithByteOrderMarkAndCrLf) {
  write(path("veltrad.ini"), "\xEF\xBB\xBF[param]\r\ncomID=6\r\nwalkSpeedFB=1.5\r\n");
  WalkState state;
  // No emulation section is given, so moveFrontKeyCode checks those fields still get their
  // defaults, and walkSpeedFB shows the clamp to 1.
  loadSettings(state, path("veltrad.ini"));
  EXPECT_EQ(state.comID, 6);
  EXPECT_EQ(state.walkSpeedFB, 1.0f);
  EXPECT_EQ(state.moveFrontKeyCode, 87);
}

TEST_F(SettingsFileOnDisk, TakesPathsAsUtf8) {
  const std::string name = "\xE8\xA8\xAD\xE5\xAE\x9A.ini";  // "設定.ini"
  saveSettings(unusualSettings(), path(name));
  // The folder holds just this file, so its first entry is the saved file, whose name must be
  // those characters and not their bytes read in another code page.
  EXPECT_TRUE(fs::directory_iterator(folder_)->path().filename() == fs::path(u8"\u8A2D\u5B9A.ini"));
  WalkState state;
  loadSettings(state, path(name));
  expectSameSettings(state, unusualSettings());
}

TEST_F(SettingsFileOnDisk, WritesThroughALinkAndTheLinkStays) {
  // Kept with the user's other settings, reached through a link (a relative one, as a
  // dotfiles folder makes them).
  fs::create_directory(folder_ / "dotfiles");
  write(path("dotfiles/veltrad.ini"), "old");
  std::error_code error;
  // The link's relative target is resolved from the link's own folder, so it reaches
  // dotfiles/veltrad.ini inside the test folder.
  fs::create_symlink(fs::path("dotfiles") / "veltrad.ini", folder_ / "veltrad.ini", error);
  if (error) {
    GTEST_SKIP() << "this system does not let us make links: " << error.message();
  }
  saveSettings(unusualSettings(), path("veltrad.ini"));
  // Saving must write into the linked file and keep veltrad.ini a link, not replace the link with
  // a plain file.
  EXPECT_TRUE(fs::is_symlink(folder_ / "veltrad.ini"));
  EXPECT_EQ(contents(path("dotfiles/veltrad.ini")), settingsFileText(unusualSettings()));
  EXPECT_EQ(entries(), (std::vector<std::string>{"dotfiles", "veltrad.ini"}));
}

TEST_F(SettingsFileOnDisk, NeverWritesThroughOrRemovesALinkUnderATemporaryLookingName) {
  write(path("elsewhere"), "not ours to write");
  std::error_code error;
  fs::create_symlink(folder_ / "elsewhere", folder_ / "veltrad.ini.tmp", error);
  if (error) {
    GTEST_SKIP() << "this system does not let us make links: " << error.message();
  }
  // A link already stands under the name a temporary file might take; the save must neither write
  // through it into "elsewhere" nor delete it.
  saveSettings(unusualSettings(), path("veltrad.ini"));
  EXPECT_EQ(contents(path("elsewhere")), "not ours to write");
  EXPECT_EQ(contents(path("veltrad.ini")), settingsFileText(unusualSettings()));
  EXPECT_EQ(entries(), (std::vector<std::string>{"elsewhere", "veltrad.ini", "veltrad.ini.tmp"}));
}

TEST_F(SettingsFileOnDisk, KeepsThePermissionsOfTheFileItReplaces) {
  write(path("veltrad.ini"), "old");
  const fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(folder_ / "veltrad.ini", privateFile);
  // Compared with the permissions read back rather than privateFile, so the check holds for
  // whatever bits the file system actually stored.
  const fs::perms before = fs::status(folder_ / "veltrad.ini").permissions();
  saveSettings(unusualSettings(), path("veltrad.ini"));
  EXPECT_EQ(contents(path("veltrad.ini")), settingsFileText(unusualSettings()));
  EXPECT_EQ(fs::status(folder_ / "veltrad.ini").permissions(), before);
}

TEST_F(SettingsFileOnDisk, LeavesAReadOnlyFileAloneAndSaysSo) {
  write(path("veltrad.ini"), "kept");
  fs::permissions(folder_ / "veltrad.ini",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  ::testing::internal::CaptureStderr();
  // The file has no write bits, and stderr is captured so the test can count the lines of the
  // message.
  saveSettings(unusualSettings(), path("veltrad.ini"));
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(contents(path("veltrad.ini")), "kept");
  EXPECT_EQ(entries(), std::vector<std::string>{"veltrad.ini"});
  EXPECT_NE(told.find("settings: cannot save"), std::string::npos) << told;
  // Exactly one newline: the failure is told once, in one line.
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  // Gives owner write back, so the file is ordinary again when TearDown removes the folder.
  fs::permissions(folder_ / "veltrad.ini", fs::perms::owner_write, fs::perm_options::add);
}

// A full disk: a small file system of its own, which only root may mount.
TEST_F(SettingsFileOnDisk, OnAFullDiskTheOldFileSurvivesAndTheFailureIsTold) {
  const fs::path disk = folder_ / "disk";
  fs::create_directory(disk);
  // A 16 KiB tmpfs gives a disk that fills quickly; mounting needs root, and errors are silenced
  // so the skip is the only sign.
  const std::string mount = "mount -t tmpfs -o size=16k tmpfs '" + disk.string() + "' 2>/dev/null";
  if (std::system(mount.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  }
  const std::string settings = (disk / "veltrad.ini").string();
  write(settings, "[param]\r\ncomID=5\r\n");
  // Fill what is left, so the new text cannot be written.
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    // Each 1 KiB block is flushed, so the loop ends at the first block the file system refuses
    // rather than leaving data in the stream's buffer.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
           filler.flush()) {
    }
  }
  ::testing::internal::CaptureStderr();
  saveSettings(unusualSettings(), settings);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(contents(settings), "[param]\r\ncomID=5\r\n");
  // The failed save must clean up its temporary file as well as keep the old text.
  EXPECT_FALSE(fs::exists(disk / "veltrad.ini.tmp"));
  EXPECT_NE(told.find("settings: cannot save " + settings), std::string::npos) << told;
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  // Unmounting must succeed, or TearDown could not remove the mounted folder.
  EXPECT_EQ(std::system(("umount '" + disk.string() + "'").c_str()), 0);
}

}  // namespace

namespace {

// What the program changed since it last read or wrote the file survives an edit made outside;
// everything else comes from the file as it is now.
TEST(OutsideEdits, MainSettingsKeepWhatTheProgramChangedAndTakeTheRest) {
  WalkState base;
  // base is the file as the program last saw it. mine is base plus the program's own edits, and
  // outside is the file as it is now.
  loadSettingsFromText(base, "[param]\nwalkFThreshold=0.04\nthresholdFL=-45\nnumStep=10\n");
  WalkState mine = base;
  mine.thresholdFL = -40.0f;  // a click on the panel
  mine.numStep = 25;          // steps walked meanwhile
  WalkState outside;
  loadSettingsFromText(outside,
                       "[param]\nwalkFThreshold=0.12\nthresholdFL=-10\nnumStep=10\n"
                       "[osc]\nenabled=1\nport=9100\n");
  // Fields where mine differs from base are copied into outside, so thresholdFL and numStep are
  // the program's, while walkFThreshold and the osc values stay as edited outside.
  keepOwnChanges(base, mine, outside);
  EXPECT_EQ(outside.walkFThreshold, 0.12f);
  EXPECT_TRUE(outside.oscEnabled);
  EXPECT_EQ(outside.oscPort, "9100");
  EXPECT_EQ(outside.thresholdFL, -40.0f);
  EXPECT_EQ(outside.numStep, 25);
}

TEST(OutsideEdits, ProfileSettingsKeepWhatTheProgramChangedAndTakeTheRest) {
  struct Case {
    const char* what;
    const char* base;
    const char* mine;
    const char* outside;
    const char* kept;
  };
  // Values are compared, not texts: in the first case mine's "0.80" equals base's "0.8", so it is
  // no change of ours and the outside 0.6 wins. comID and numStep are never kept in a profile, so
  // that case gives empty text.
  const Case cases[] = {
      {"an outside change comes in", "[param]\nwalkSpeedFB=0.8\n", "[param]\nwalkSpeedFB=0.80\n",
       "[param]\nwalkSpeedFB=0.6\n", "[param]\r\nwalkSpeedFB=0.60\r\n"},
      {"our change wins over theirs", "[param]\nwalkSpeedFB=0.8\n", "[param]\nwalkSpeedFB=0.70\n",
       "[param]\nwalkSpeedFB=0.6\n", "[param]\r\nwalkSpeedFB=0.70\r\n"},
      {"keys added outside join ours", "[param]\nwalkSpeedFB=0.8\n",
       "[param]\nwalkSpeedFB=0.8\nthresholdFL=-20.00\n",
       "[param]\nwalkSpeedFB=0.8\n[emulation]\nappMode=0\n",
       "[param]\r\nthresholdFL=-20.00\r\nwalkSpeedFB=0.80\r\n[emulation]\r\nappMode=0\r\n"},
      {"a key removed outside goes", "[param]\nwalkSpeedFB=0.8\nwalkSpeedLR=0.1\n",
       "[param]\nwalkSpeedFB=0.8\nwalkSpeedLR=0.1\n", "[param]\nwalkSpeedLR=0.1\n",
       "[param]\r\nwalkSpeedLR=0.10\r\n"},
      {"device settings never", "[param]\n", "[param]\n", "[param]\ncomID=7\nnumStep=3\n", ""},
  };
  for (const Case& c : cases) {
    // The result is written in the writer's CRLF layout, whatever line ends the three inputs use.
    EXPECT_EQ(keepOwnProfileChanges(c.base, c.mine, c.outside), c.kept) << c.what;
  }
}

}  // namespace
